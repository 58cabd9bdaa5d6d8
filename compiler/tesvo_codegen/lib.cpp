// Executor state: construction, declarations, the run with its report line,
// scopes with call boundaries, variables and errors.
#include <iostream>

#include "tesvo_codegen/executor.hpp"
#include "tesvo_codegen/executor_internal.hpp"
#include "tesvo_ast/symbol_binding.hpp"

namespace tesvo {

// Binds the executor to the process's own streams. The console methods compare addresses with
// std::cout and std::cin, so only an executor on those streams clears or pauses the real terminal.
Executor::Executor() : Executor(std::cout, std::cin) {}

// Only the addresses of the streams are kept, so both must outlive the executor. The start instant
// taken here is the one module functions receive through the library state.
Executor::Executor(std::ostream& o, std::istream& i)
    : start_time(std::chrono::steady_clock::now()), out(&o), in(&i) {
    sym_self_ = symbols.intern("self");
    sym_init_ = symbols.intern("init");
    sym_math_ = symbols.intern("math");  // the shared walker's names
    sym_E_ = symbols.intern("E");
    sym_PI_ = symbols.intern("PI");
}

Executor::Executor(Executor&&) noexcept = default;
Executor& Executor::operator=(Executor&&) noexcept = default;
Executor::~Executor() = default;

// ---- declarations and run ------------------------------------------------------------

template <class Programs>
void Executor::fill_declarations(Programs& programs) {
    // Names are interned first, so the declarations carry this executor's
    // ids whatever ran the trees before.
    bind_symbols(symbols, std::as_const(programs));
    // The index tables, last_struct_ and methods_ hold pointers into the two maps, so they are
    // emptied together with them. A kept entry would point at a destroyed declaration.
    functions.clear();
    structs.clear();
    function_index_.clear();
    struct_index_.clear();
    indexed_.clear();
    body_scopes_.clear();
    methods_.clear();
    last_struct_ = nullptr;
    functions.reserve(programs.empty() ? 0 : programs.front().functions.size());
    for (auto& p : programs) {
        // A const list is copied from, any other moved from; the
        // first declaration of a name wins either way.
        for (auto& s : p.structs) {
            // The count test comes first because emplace may consume its argument even when the
            // key exists. If programs 0 and 1 both declare a struct P, program 0's is stored and
            // program 1's stays untouched in its list.
            if (!structs.count(s.name)) structs.emplace(s.name, std::move(s));
        }
        for (auto& f : p.functions) {
            if (!functions.count(f.name)) functions.emplace(f.name, std::move(f));
        }
    }
}

void Executor::register_declarations(const std::vector<Program>& programs) {
    fill_declarations(programs);
}

// Leaves moved-from functions and structs in the caller's list but does not touch the statements,
// so the same list can still be passed to run.
void Executor::take_declarations(std::vector<Program>& programs) {
    fill_declarations(programs);
}


// Executes the top-level statements of the first program only; later programs contribute just what
// was registered from them. An empty list returns before any state changes.
void Executor::run(const std::vector<Program>& programs) {
    if (programs.empty()) return;
    bind_symbols(symbols, programs.front().statements);
    running_ = true;
    push_scope();
    std::optional<RuntimeError> failure;
    for (const Stmt& s : programs.front().statements) {
        const Done d = exec(s, 0);
        if (d == Done::Fail) {
            // Taken out of error_ at once, so the cleanup below runs the same way for success and
            // failure and the report is made last.
            failure = std::move(error_);
            break;
        }
        // Any other outcome that is not Normal also ends the run, but without a report line.
        if (d != Done::Normal) break;
    }
    // Drops a value left by a top-level statement, so it does not outlive the run.
    ret_ = Value();
    pop_scope();
    running_ = false;
    literals_.clear();
    if (failure) errors.push_back(uncaught_report_line(*failure));
}

// ---- variables ---------------------------------------------------------------------------

TESVO_NOINLINE Binding* Executor::find_top_level(Symbol s) const { return scopes.find_first_scope(s); }

// Without an open scope the value is silently dropped.
void Executor::declare_variable(Symbol name, Value value, const SemaType& declared) {
    if (scopes.empty()) return;
    declare(name, std::move(value), &keep_type(declared));
}

void Executor::declare_variable(std::string_view name, Value value, const SemaType& declared) {
    declare_variable(symbols.intern(name), std::move(value), declared);
}

// Uses find, not intern, so asking about an unknown name does not add it to the symbol table.
const Binding* Executor::find_binding(std::string_view name) const {
    const Symbol s = symbols.find(name);
    return s == kNoSymbol ? nullptr : lookup(s);
}

// An unbound name reads as a default Value, so callers that must tell the two apart need
// find_binding.
Value Executor::read_variable(std::string_view name) const {
    const Binding* b = find_binding(name);
    return b ? b->value : Value();
}

// An existing binding keeps its own declared type and the value is stored unconverted; `declared`
// matters only when the name is new.
void Executor::assign_variable(Symbol name, Value value, const SemaType& declared) {
    if (Binding* b = lookup(name)) {
        b->value = std::move(value);
        return;
    }
    if (scopes.empty()) return;
    declare(name, std::move(value), &keep_type(declared));
}

void Executor::assign_variable(std::string_view name, Value value, const SemaType& declared) {
    assign_variable(symbols.intern(name), std::move(value), declared);
}

// A new name is declared Unknown, a kind that fits_kind accepts for every value.
void Executor::assign_keeping_type(Symbol name, Value value) {
    if (Binding* b = lookup(name)) {
        b->value = std::move(value);
        return;
    }
    if (scopes.empty()) return;
    declare(name, std::move(value), &plain_type(TypeKind::Unknown));
}

void Executor::assign_keeping_type(std::string_view name, Value value) {
    assign_keeping_type(symbols.intern(name), std::move(value));
}

// Empty both for an unbound name and for a depth the type does not reach.
std::optional<SemaType> Executor::declared_element_type(Symbol name, unsigned depth) const {
    const Binding* b = lookup(name);
    if (!b) return std::nullopt;
    const SemaType* t = element_type_at(b->declared.type(), depth);
    if (!t) return std::nullopt;
    return *t;
}

std::optional<SemaType> Executor::declared_element_type(std::string_view name, unsigned depth) const {
    const Binding* b = find_binding(name);
    if (!b) return std::nullopt;
    const SemaType* t = element_type_at(b->declared.type(), depth);
    if (!t) return std::nullopt;
    return *t;
}

// For an Array of String, depth 0 gives the array type itself, 1 String, 2 Char, and 3 null since
// Char has no elements. The result may point into `declared`, so it must not outlive it.
const SemaType* element_type_at(const SemaType& declared, size_t depth) {
    const SemaType* t = &declared;
    for (size_t k = 0; k < depth; ++k) {
        switch (t->kind) {
            case TypeKind::String: t = &plain_type(TypeKind::Char); break;
            case TypeKind::Array: case TypeKind::Vector: case TypeKind::Stack: case TypeKind::Queue:
            case TypeKind::SetType: case TypeKind::LinkedList: case TypeKind::Tree: case TypeKind::Graph:
                t = &t->element();
                break;
            case TypeKind::MapType: t = &t->map_value(); break;
            default: return nullptr;
        }
    }
    return t;
}

// ---- errors ------------------------------------------------------------------------------

RuntimeError Executor::make_error(std::string_view code, std::string_view kind, std::string message,
                                  uint64_t line) {
    return RuntimeError::with_message(code, kind, std::move(message), line);
}

RuntimeError Executor::make_thrown_error(std::string_view kind, std::string message, uint64_t line) {
    return tesvo::make_thrown_error(kind, std::move(message), line);
}

// ---- lookups for the dispatch ---------------------------------------------------------------

const FunctionDecl* Executor::look_up_function(Symbol name) {
    // The three tables grow together, so the size of indexed_ vouches for all of them. Id 7 needs
    // size 8, and widening before the addition keeps the largest id from wrapping.
    if (name >= indexed_.size()) {
        indexed_.resize(size_t(name) + 1, 0);
        function_index_.resize(size_t(name) + 1, nullptr);
        struct_index_.resize(size_t(name) + 1, nullptr);
    }
    auto it = functions.find(symbols.name(name));
    function_index_[name] = it == functions.end() ? nullptr : &it->second;
    // Bit 1 marks the function slot as looked up and bit 2 the struct slot, so 3 means both. It is
    // set for a missing name too, which tells a known null from a slot never filled.
    indexed_[name] |= 1;
    return function_index_[name];
}

const StructDecl* Executor::look_up_struct(Symbol name) {
    if (name >= indexed_.size()) {
        indexed_.resize(size_t(name) + 1, 0);
        function_index_.resize(size_t(name) + 1, nullptr);
        struct_index_.resize(size_t(name) + 1, nullptr);
    }
    auto it = structs.find(symbols.name(name));
    struct_index_[name] = it == structs.end() ? nullptr : &it->second;
    indexed_[name] |= 2;
    return struct_index_[name];
}

// Remembers the last hit only; a miss leaves last_struct_ as it was.
const StructDecl* Executor::find_struct(const std::string& name) {
    if (last_struct_ && last_struct_->name == name) return last_struct_;
    auto it = structs.find(name);
    if (it == structs.end()) return nullptr;
    last_struct_ = &it->second;
    return last_struct_;
}

const FunctionDecl* Executor::find_method(const StructDecl& decl, Symbol name) {
    return method_entry(decl, name).method;
}

// Entries are keyed by the declaration's address and the name, so two structs with a method of the
// same name get separate entries.
const Executor::MethodEntry& Executor::find_method_entry(const StructDecl& decl, Symbol name) {
    for (size_t k = 0; k < methods_.size(); ++k)
        if (methods_[k].owner == &decl && methods_[k].name == name) {
            last_method_ = k;
            return methods_[k];
        }
    const FunctionDecl* m = nullptr;
    const std::string& text = symbols.name(name);
    for (const FunctionDecl& f : decl.methods)
        if (f.name == text) {
            m = &f;
            break;
        }
    // A name the struct lacks is recorded as well, with a null method passed on, so asking again
    // does not rescan the declaration.
    methods_.push_back(method_facts(&decl, name, m));
    // Kept as an index, which still names the same entry after methods_ grows.
    last_method_ = methods_.size() - 1;
    return methods_.back();
}

}  // namespace tesvo
