// The checker's driver: the passes over all programs, the console entry,
// the scope stack and diagnostic recording.
#include <algorithm>

#include "tesvo_sema/sema_internal.hpp"

namespace tesvo {

namespace sema {

// depth_ counts the open scopes, while frames_ only grows. A closed scope leaves its slot behind
// for reuse: push, push, pop, push uses two slots, and the second is empty again because pop
// cleared it.
void Scopes::push() {
    if (frames_.size() == depth_) frames_.emplace_back();
    ++depth_;
}

// Each frame lists the stacks into which its scope put an entry, so closing a scope touches just
// those names. Scopes close from the inside out, which makes the top of each listed stack the
// entry of this scope. The frames hold raw pointers to these stacks, so names_ must keep its
// values in place as it grows. With no scope open, this does nothing.
void Scopes::pop() {
    if (depth_ == 0) return;
    --depth_;
    for (EntryStack* s : frames_[depth_]) s->pop_back();
    frames_[depth_].clear();
}

// Popping leaves empty stacks in names_, which is why the lookups test for an empty stack as well
// as a missing name. The fallback setting is not touched.
void Scopes::clear() {
    while (depth_ > 0) pop();
}

// The top of a name's stack is its innermost declaration. The fallback is asked only when no scope
// declares the name, and only while a scope is open. The pointer may lead into the fallback map
// itself, so a change through it would reach the shared entry; find_for_update exists for changes.
// Don't hold the pointer across later scope changes.
VarInfo* Scopes::find(std::string_view name) {
    auto it = names_.find(name);
    if (it != names_.end() && !it->second.empty()) return &it->second.back().info;
    if (fallback_ && depth_ > 0) {
        auto g = fallback_->find(name);
        if (g != fallback_->end()) return &g->second;
    }
    return nullptr;
}

// Finds a name only if the current scope declares it, which is what the redeclaration check needs.
// Stored depths start at 0, so the current scope is depth_ - 1: with two scopes open, an entry of
// depth 0 is an outer variable and gives null. Fallback names count as belonging to the outermost
// scope, hence the test for depth_ == 1.
VarInfo* Scopes::find_innermost(std::string_view name) {
    if (depth_ == 0) return nullptr;
    auto it = names_.find(name);
    if (it != names_.end() && !it->second.empty()) {
        Entry& top = it->second.back();
        return top.depth == depth_ - 1 ? &top.info : nullptr;
    }
    if (fallback_ && depth_ == 1) {
        auto g = fallback_->find(name);
        if (g != fallback_->end()) return &g->second;
    }
    return nullptr;
}

// Works like find, but a fallback entry is first copied into the outermost scope and the copy is
// returned. A flag set inside one function thus stays out of the shared globals, and the next
// function starts from their unchanged state.
VarInfo* Scopes::find_for_update(std::string_view name) {
    auto it = names_.find(name);
    if (it != names_.end() && !it->second.empty()) return &it->second.back().info;
    if (!fallback_ || depth_ == 0) return nullptr;
    auto g = fallback_->find(name);
    if (g == fallback_->end()) return nullptr;
    // Reuses the empty stack that an earlier scope may have left for this name, and creates one
    // otherwise.
    EntryStack& stack = it != names_.end() ? it->second : names_[name];
    stack.push_back(Entry{0, g->second});
    // Registering the copy with frame 0 makes it vanish when the outermost scope closes. Depth 0
    // fits because the stack was empty, so no inner entry can lie beneath it.
    frames_[0].push_back(&stack);
    return &stack.back().info;
}

// Entering a name twice in one scope overwrites its entry and adds no second pointer to the frame;
// with two pointers, pop would remove one entry too many. check_function relies on this
// overwriting. With no scope open, the name is dropped.
void Scopes::enter(std::string_view name, VarInfo info) {
    if (depth_ == 0) return;
    EntryStack& stack = names_[name];
    if (!stack.empty() && stack.back().depth == depth_ - 1) {
        stack.back().info = std::move(info);
        return;
    }
    stack.push_back(Entry{depth_ - 1, std::move(info)});
    frames_[depth_ - 1].push_back(&stack);
}

void Sema::report(ErrorCode code, std::string message, Span span, Severity severity) {
    Diagnostic d;
    d.message = std::move(message);
    d.span = span;
    d.severity = severity;
    d.code = code;
    report(std::move(d));
}

// Both forms of report end here, where the current program's index is stamped over whatever the
// diagnostic carried. program_index_ must therefore be set before a check that can report.
void Sema::report(Diagnostic d) {
    d.program = program_index_;
    out_.diagnostics.push_back(std::move(d));
}

// Outside functions a global is held twice, as a scope entry and in globals_, and both must learn
// of the value because functions later read globals_. Inside a function only its own entry
// changes, by way of the copy made in find_for_update.
void Sema::mark_initialized(std::string_view name) {
    if (VarInfo* v = scopes_.find_for_update(name)) v->initialized = true;
    if (!in_function_) {
        auto it = globals_.find(name);
        if (it != globals_.end()) it->second.initialized = true;
    }
}

const StructDecl* Sema::find_struct(std::string_view name) const {
    auto it = structs_.find(name);
    return it == structs_.end() ? nullptr : it->second;
}

const FunctionDecl* Sema::find_function(std::string_view name) const {
    auto it = functions_.find(name);
    return it == functions_.end() ? nullptr : it->second;
}

// Registers all declarations first, then takes each program in turn: top-level statements,
// functions, and last the structs with their methods. structs_ and functions_ hold pointers into
// `programs` and `context`, so neither may have its declaration lists resized during the run.
void Sema::run(std::vector<Program>& programs, const ReplContext* context) {
    // All structs and functions of every file are known before any body is
    // checked; the first declaration of a name wins. A console line's own
    // declarations go first so they replace those of earlier lines.
    for (Program& p : programs) {
        for (StructDecl& s : p.structs) structs_.emplace(s.name, &s);
    }
    if (context) {
        for (const StructDecl& s : context->structs) structs_.emplace(s.name, &s);
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        // Set in this pass too, so a repeated function is reported against the program that
        // repeats it, while the message quotes the line of the first declaration.
        program_index_ = static_cast<int>(i);
        for (FunctionDecl& f : programs[i].functions) {
            auto [it, inserted] = functions_.emplace(f.name, &f);
            if (!inserted) {
                report(ErrorCode::TQ34,
                       cat("la función '", f.name, "' ya está definida (primera vez en la línea ",
                           it->second->span.line, ")"),
                       f.span);
            }
        }
    }
    // Emplacing after the line's own functions leaves a redeclared name as it is. The result is
    // ignored on purpose, so replacing an earlier line's function gives no TQ34.
    if (context) {
        for (const FunctionDecl& f : context->functions) functions_.emplace(f.name, &f);
    }

    for (size_t i = 0; i < programs.size(); ++i) {
        Program& p = programs[i];
        program_index_ = static_cast<int>(i);
        // Imports, globals and scopes belong to a single program and start empty for each one; the
        // struct and function tables stay shared.
        imports_.clear();
        for (const std::string& name : p.imports) imports_.insert(name);
        globals_.clear();
        scopes_.clear();
        top_level_depth_ = 1;
        // Variables of earlier lines go into an extra outer scope, which moves the line's own top
        // level from depth 1 to depth 2. Redeclaring `x` then finds no `x` in the innermost scope
        // and gives no TQ04. They are put in globals_ as well, since that is where functions look.
        if (context) {
            for (const std::string& name : context->imports) imports_.insert(name);
            scopes_.push();
            for (const auto& [name, info] : context->variables) {
                globals_[name] = info;
                scopes_.enter(name, info);
            }
            top_level_depth_ = 2;
        }

        OptType saved_return = std::move(return_ty_);
        bool saved_in_function = in_function_;
        uint64_t saved_loops = loop_depth_;
        uint64_t saved_switches = switch_depth_;
        // A moved-from optional still counts as holding a value, so it has to be reset explicitly
        // for top-level code to have no return type.
        return_ty_.reset();
        in_function_ = false;
        loop_depth_ = 0;
        switch_depth_ = 0;
        check_block(p.statements);
        return_ty_ = std::move(saved_return);
        in_function_ = saved_in_function;
        loop_depth_ = saved_loops;
        switch_depth_ = saved_switches;

        // Must follow the statements: check_function falls back on globals_, which check_block has
        // just filled. A function thus sees the globals as they stand after all top-level
        // statements, wherever it was written.
        for (FunctionDecl& f : p.functions) check_function(f, nullptr, nullptr);

        scopes_.clear();
        scopes_.push();
        for (StructDecl& s : p.structs) {
            // Fields and initial values are paired by position, and the shorter list sets the
            // limit. A null entry marks a field without an initial value.
            size_t pairs = std::min(s.fields.size(), s.field_inits.size());
            for (size_t j = 0; j < pairs; ++j) {
                if (!s.field_inits[j]) continue;
                const Expr& init = *s.field_inits[j];
                OptType t = infer_expr_type(init, false);
                if (t && !types_compatible(s.fields[j].ty, *t)) {
                    report(ErrorCode::TQ07,
                           cat("el valor inicial del campo '", s.fields[j].name, "' debe ser '",
                               type_name_text(s.fields[j].ty), "', no '", type_name_text(*t), "'"),
                           init.span());
                }
            }
            std::unordered_set<std::string_view> method_names;
            const SemaType self_placeholder = SemaType::structure("Self");
            for (FunctionDecl& m : s.methods) {
                for (Param& param : m.params) {
                    // Swaps the `Self` placeholder for the real struct in the tree itself, before
                    // check_function enters the parameter into scope. A `self` parameter with
                    // another written type is left alone.
                    if (param.name == "self" && param.ty == self_placeholder) {
                        param.ty = SemaType::structure(s.name);
                    }
                }
                // The set holds views of the names in s.methods, so that list must not change
                // during the loop. A repeated method is reported and its body is checked all the
                // same.
                if (!method_names.insert(m.name).second) {
                    report(ErrorCode::TQ34,
                           cat("el método '", m.name, "' está repetido en '", s.name, "'"), m.span);
                }
                check_function(m, &s.fields, &s.name);
            }
        }
        scopes_.clear();

        // Only a console check fills last_globals. Since globals_ began with the context's
        // variables, the result also carries those of earlier lines, with flags this line may have
        // changed.
        if (context && i + 1 == programs.size()) {
            out_.last_globals.clear();
            for (const auto& [name, info] : globals_) out_.last_globals.emplace_back(name, info);
        }
    }
}

}  // namespace sema

void check_programs(Checker& checker, std::vector<Program>& programs) {
    sema::Sema(checker).run(programs, nullptr);
}

void check_repl_program(Checker& checker, Program& program) {
    // Passing an empty context rather than none keeps the console path, so last_globals is filled
    // for the first line too.
    check_repl_program(checker, program, ReplContext{});
}

void check_repl_program(Checker& checker, Program& program, const ReplContext& context) {
    // Checking a list of one in place leaves the rewritten tree where the
    // caller expects it; no copy is needed.
    std::vector<Program> list;
    list.push_back(std::move(program));
    // The Sema object is a temporary that is gone after this statement, and with it the tables
    // pointing into `list`. Only then is the program moved back out.
    sema::Sema(checker).run(list, &context);
    program = std::move(list.front());
}

namespace {

// Replaces or appends by name; the first declaration of a name on one line
// wins, as it does in the check.
template <class Item, class NameOf>
void merge_by_name(std::vector<Item>& into, const std::vector<Item>& line, NameOf name_of) {
    // Maps a name to its position in `into`, with the name copied because push_back may move the
    // items. Merging a line of b, c, c into a, b replaces b where it stands, appends the first c
    // and skips the second.
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < into.size(); ++i) index.emplace(name_of(into[i]), i);
    // These views point into `line`, so `line` and `into` must be different lists.
    std::unordered_set<std::string_view> seen;
    for (const Item& item : line) {
        const std::string& name = name_of(item);
        if (!seen.insert(name).second) continue;
        auto it = index.find(name);
        if (it != index.end()) {
            into[it->second] = item;
        } else {
            index.emplace(name, into.size());
            into.push_back(item);
        }
    }
}

}  // namespace

// Expects a checker that has been through check_repl_program with this program, since variables
// come from last_globals and the rest from the tree. The declarations are copied, so the context
// doesn't depend on `program` afterwards.
void remember_repl_line(ReplContext& context, const Checker& checker, const Program& program) {
    merge_by_name(context.variables, checker.last_globals,
                  [](const std::pair<std::string, VarInfo>& v) -> const std::string& { return v.first; });
    auto decl_name = [](const auto& d) -> const std::string& { return d.name; };
    merge_by_name(context.functions, program.functions, decl_name);
    merge_by_name(context.structs, program.structs, decl_name);
    std::unordered_set<std::string_view> known(context.imports.begin(), context.imports.end());
    // New names wait here because `known` holds views into context.imports; appending during the
    // loop could move those strings and leave the views dangling. Inserting into `known` also
    // drops a module imported twice on one line.
    std::vector<std::string> added;
    for (const std::string& name : program.imports) {
        if (known.insert(name).second) added.push_back(name);
    }
    for (std::string& name : added) context.imports.push_back(std::move(name));
}

size_t count_errors(const std::vector<Diagnostic>& diagnostics) {
    return static_cast<size_t>(std::count_if(diagnostics.begin(), diagnostics.end(),
                                             [](const Diagnostic& d) {
                                                 return d.severity == Severity::Error;
                                             }));
}

}  // namespace tesvo
