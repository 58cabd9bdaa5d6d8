// The bytecode compiler: programs, functions, structs and statements. One
// pass per body appends instructions and patches forward jumps once their
// destination is known.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <unordered_map>

#include "tesvo_ast/builtin_names.hpp"
#include "tesvo_ast/module.hpp"
#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_vm/bytecode.hpp"
#include "tesvo_ast/node_kinds.hpp"
#include "tesvo_vm/vm_values.hpp"

namespace tesvo {

namespace {

// For broken compiler invariants, not for errors in the user's source: it prints the message and
// ends the process, so callers need no failure path after it. The explicit flush comes first
// because abort() need not flush open streams.
[[noreturn]] void internal_failure(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// An empty interner for the failure messages of the patch functions, which receive a code body but
// no Interner. It is built on first use and shared from then on.
const Interner& no_names() {
    static const Interner names;
    return names;
}

// Narrows a 64-bit distance to the signed 32 bits an operand word can hold. Callers subtract in
// int64_t first, so a distance out of range arrives here intact and stops the compiler instead of
// wrapping into a jump to some other instruction.
int32_t checked_offset(const CompiledCode& code, uint32_t index, int64_t offset) {
    if (offset < std::numeric_limits<int32_t>::min() || offset > std::numeric_limits<int32_t>::max())
        internal_failure("salto fuera de alcance en la instrucción " + std::to_string(index) + " de " +
                         std::to_string(code.size()));
    return static_cast<int32_t>(offset);
}

uint32_t clamp_line(uint64_t line) {
    return static_cast<uint32_t>(std::min<uint64_t>(line, std::numeric_limits<uint32_t>::max()));
}

// The machine writes a parameter back by its declared type (see ByReference).
bool is_by_ref_type(const SemaType& t) { return is_collection(t.kind) || t.is(TypeKind::Struct); }

// Turns statements into instructions of the body that CompileState points to. It holds just a
// reference to that state, so the open loops, the loop counter and the side tables outlive the
// object, and a new StmtCompiler on the same state carries on where the last one stopped.
// Expressions go to compile_expr with the same state, which lets both append to one instruction
// stream in evaluation order.
class StmtCompiler {
public:
    explicit StmtCompiler(CompileState& s) : s_(s) {}

    void body(const StmtList& stmts) {
        for (const Stmt& st : stmts) stmt(st);
    }

    // Emits the code of one statement at the current end of the body. The line is looked up once
    // and handed to the helpers; if_chain, switch_stmt and try_stmt choose their own lines
    // instead.
    void stmt(const Stmt& st) {
        const uint64_t line = statement_span(st).line;
        switch (st.index()) {
            case kStmtKind<Stmt::VarDecl>: var_decl(st.as<Stmt::VarDecl>(), line); return;
            case kStmtKind<Stmt::Assign>: assign(st.as<Stmt::Assign>(), line); return;
            case kStmtKind<Stmt::Console>: {
                const auto& c = st.as<Stmt::Console>();
                // Arguments are pushed from left to right and Out carries their count, so it can
                // tell how many values belong to it.
                for (const Expr& a : c.args) compile_expr(s_, a);
                s_.emit(Opcode::Out, line, count(c.args.size()), 0, 0, static_cast<uint8_t>(c.op));
                return;
            }
            case kStmtKind<Stmt::ExprStmt>:
                compile_expr(s_, st.as<Stmt::ExprStmt>().expr);
                // The value of an expression statement is unused, so it is popped here; otherwise
                // a call statement in a loop would leave one more value on the stack at each turn.
                s_.emit(Opcode::Pop, line);
                return;
            case kStmtKind<Stmt::If>: if_chain(st); return;
            case kStmtKind<Stmt::Switch>: switch_stmt(st.as<Stmt::Switch>()); return;
            case kStmtKind<Stmt::While>: while_loop(st.as<Stmt::While>(), line); return;
            case kStmtKind<Stmt::DoWhile>: do_while_loop(st.as<Stmt::DoWhile>(), line); return;
            case kStmtKind<Stmt::For>: for_loop(st.as<Stmt::For>(), line); return;
            case kStmtKind<Stmt::ForEach>: for_each(st.as<Stmt::ForEach>(), line); return;
            case kStmtKind<Stmt::Break>: break_stmt(line); return;
            case kStmtKind<Stmt::Continue>: continue_stmt(line); return;
            case kStmtKind<Stmt::Emit>: {
                const auto& e = st.as<Stmt::Emit>();
                // Return needs a value to take, so an emit without one pushes a Void constant
                // first.
                if (e.value) compile_expr(s_, *e.value);
                else s_.emit(Opcode::Push, line, s_.constant(Value()));
                s_.emit(Opcode::Return, line);
                return;
            }
            case kStmtKind<Stmt::Try>: try_stmt(st.as<Stmt::Try>()); return;
            case kStmtKind<Stmt::Throw>:
                compile_expr(s_, st.as<Stmt::Throw>().value);
                s_.emit(Opcode::Throw, line);
                return;
            // A statement kind without a case above produces no code and no error, so a new kind
            // has to be added to this switch to have any effect.
            default: return;
        }
    }

private:
    static uint32_t count(size_t n) { return static_cast<uint32_t>(n); }

    // Converts an absolute destination into the relative distance the instruction stores. A jump
    // at 10 to destination 4 is stored as -6, and one at 4 to destination 10 as 6. The site must
    // already be emitted, since patch_jump checks its opcode.
    void patch_to(uint32_t site, uint32_t destination) {
        patch_jump(*s_.code, site, static_cast<int64_t>(destination) - static_cast<int64_t>(site));
    }
    // Targets the next instruction to be emitted, which need not exist yet. Call it just before
    // emitting the code the jump should reach.
    void patch_here(uint32_t site) { patch_to(site, s_.here()); }
    // A backward jump: emitted, then patched at once.
    void jump_back(Opcode op, uint64_t line, uint32_t destination) { patch_to(s_.emit(op, line), destination); }

    void var_decl(const Stmt::VarDecl& d, uint64_t line) {
        if (d.init) compile_expr(s_, *d.init);
        uint32_t sized = kNone;
        if (d.size_arg) {
            // The length expression is not emitted inline: it becomes a block of its own, and
            // Store gets its index. The index is the table's size before the push, so the third
            // sized declaration of a body gets 2. Without a length, `sized` stays kNone.
            sized = count(s_.code->blocks.size());
            // Built apart and moved in: compiling may grow `blocks` of this body.
            CompiledCode block = compile_value_block(*d.size_arg, *s_.names);
            s_.code->blocks.push_back(std::move(block));
        }
        s_.emit(Opcode::Store, line, s_.name(d.name), sized, s_.type(d.ty));
    }

    void assign(const Stmt::Assign& a, uint64_t line) {
        if (a.member) {
            compile_expr(s_, a.value);
            // When the object is a plain variable its name travels in the instruction; for any
            // other object expression the operand is kNoSymbol.
            const auto* obj = a.member->object.get_if<Expr::Var>();
            s_.emit(Opcode::MemberSet, line, s_.name(a.member->name), obj ? s_.name(obj->name) : kNoSymbol);
            return;
        }
        // An empty index list counts as no index at all and falls through to the plain assignment
        // below.
        if (a.indices && !a.indices->empty()) {
            const Symbol target = s_.name(a.target);
            // The stack order is the container, the indexes from left to right, then the value.
            // For `m[i][j] = v` that is m, i, j, v followed by IndexSetNested with count 2, while
            // a single index uses IndexSet, which needs no count. The Load takes the line of the
            // target, which may differ from the statement's.
            s_.emit(Opcode::Load, a.target_span.line, target);
            for (const Expr& i : *a.indices) compile_expr(s_, i);
            compile_expr(s_, a.value);
            if (a.indices->size() == 1) s_.emit(Opcode::IndexSet, line, target);
            else s_.emit(Opcode::IndexSetNested, line, target, 0, count(a.indices->size()));
            s_.emit(Opcode::Pop, line);
            return;
        }
        compile_expr(s_, a.value);
        // No type index marks this Store as an assignment, which is how it differs from the Store
        // of a declaration.
        s_.emit(Opcode::Store, line, s_.name(a.target), kNone, kNone);
    }

    // An else-if chain is a run of ifs, each the only statement of the one
    // before's else-body; it is compiled in one loop, so its length costs no
    // host stack.
    void if_chain(const Stmt& first) {
        // Holds the Jump that closes each taken branch. All of them go to the end of the whole
        // chain, which is known only after the last branch, so they are patched together below.
        std::vector<uint32_t> to_end;
        const Stmt* st = &first;
        for (;;) {
            const auto& s = st->as<Stmt::If>();
            const uint64_t line = statement_span(*st).line;
            compile_expr(s_, s.cond);
            const uint32_t to_else = s_.emit(Opcode::JumpIfFalse, line);
            body(s.then_body);
            if (!s.else_body) {
                patch_here(to_else);
                break;
            }
            // The Jump has to be emitted before to_else is patched: the false path must land just
            // after it, at the start of the next condition or else-body. Patched earlier, a false
            // condition would land on the Jump and skip the rest of the chain.
            to_end.push_back(s_.emit(Opcode::Jump, line));
            patch_here(to_else);
            const StmtList& els = *s.else_body;
            // An else-body with exactly one statement that is an if continues the loop. An
            // else-body that holds an if and something more is compiled as an ordinary body, with
            // a nested if_chain call.
            if (els.size() == 1 && els[0].is<Stmt::If>()) {
                st = &els[0];
                continue;
            }
            body(els);
            break;
        }
        for (uint32_t site : to_end) patch_here(site);
    }

    // All label tests come first, in source order, and the case bodies follow. Each test compares
    // a copy of the scrutinee and jumps to its case on a match, so the first matching label wins
    // and the label expressions after it are not evaluated.
    void switch_stmt(const Stmt::Switch& s) {
        const uint64_t line = s.scrutinee.span().line;
        compile_expr(s_, s.scrutinee);
        // Several labels can lead to one case, so each case keeps a list of jump sites. For `case
        // 1, 2` the list holds two sites, both patched to the start of the same body.
        std::vector<std::vector<uint32_t>> to_case(s.cases.size());
        for (size_t k = 0; k < s.cases.size(); ++k) {
            for (const CaseLabel& label : s.cases[k].labels) {
                s_.emit(Opcode::Dup, line);
                compile_expr(s_, label.value);
                if (label.is_range) {
                    compile_expr(s_, label.high);
                    s_.emit(Opcode::ValueInRange, line);
                } else {
                    s_.emit(Opcode::ValuesEq, line);
                }
                to_case[k].push_back(s_.emit(Opcode::JumpIfTrue, line));
            }
        }
        s_.emit(Opcode::Pop, line);
        const uint32_t to_default = s_.emit(Opcode::Jump, line);
        // Opened after the label tests and closed before the end jumps are patched, so a break in
        // any of the bodies is collected here. Its continue list stays empty, because
        // continue_stmt passes over switch contexts.
        s_.loops.push_back(LoopContext{{}, {}, true});
        std::vector<uint32_t> to_end;
        for (size_t k = 0; k < s.cases.size(); ++k) {
            for (uint32_t site : to_case[k]) patch_here(site);
            // A matching label jumps here with the scrutinee still on the stack. It is removed
            // before the body runs, so a break or continue in the body does not leave it behind.
            s_.emit(Opcode::Pop, line);
            body(s.cases[k].body);
            // Ends the case, so control does not fall through into the next body.
            to_end.push_back(s_.emit(Opcode::Jump, line));
        }
        if (s.default_body) {
            patch_here(to_default);
            s_.emit(Opcode::Pop, line);
            body(*s.default_body);
        }
        LoopContext ctx = pop_context();
        if (!s.default_body) patch_here(to_default);
        for (uint32_t site : to_end) patch_here(site);
        for (uint32_t site : ctx.break_sites) patch_here(site);
    }

    // Ids start at 1 and grow within one body. A nested loop gets a higher id than the loop around
    // it, because the outer loop takes its id before its body is compiled.
    uint32_t next_loop_id() { return ++s_.loop_counter; }

    // Must pair with an earlier push onto `loops`. The context is moved out before the pop, since
    // its site lists are still needed for patching afterwards.
    LoopContext pop_context() {
        if (s_.loops.empty()) internal_failure("no hay contexto de bucle que cerrar");
        LoopContext ctx = std::move(s_.loops.back());
        s_.loops.pop_back();
        return ctx;
    }

    // The body of a loop with its context; breaks and continues go to the
    // destinations given once they are known.
    LoopContext loop_body(const StmtList& stmts) {
        s_.loops.push_back(LoopContext{});
        body(stmts);
        return pop_context();
    }
    // Both destinations are absolute indexes. Call it after the LoopEnd is emitted, because breaks
    // go to that instruction and not past it, so that leaving by break also runs LoopEnd.
    void close_loop(const LoopContext& ctx, uint32_t exit, uint32_t continue_at) {
        for (uint32_t site : ctx.break_sites) patch_to(site, exit);
        for (uint32_t site : ctx.continue_sites) patch_to(site, continue_at);
    }

    // The condition is tested at the top and a Jump returns to it. With a one-instruction
    // condition at 0 and an empty body, JumpIfFalse is at 1 with offset 2, Jump at 2 with offset
    // -2 and LoopEnd at 3. A continue goes to the closing Jump, which leads back to the condition.
    void while_loop(const Stmt::While& w, uint64_t line) {
        const uint32_t id = next_loop_id();
        const uint32_t top = s_.here();
        compile_expr(s_, w.cond);
        const uint32_t to_exit = s_.emit(Opcode::JumpIfFalse, line);
        const LoopContext ctx = loop_body(w.body);
        const uint32_t back = s_.here();
        jump_back(Opcode::Jump, line, top);
        const uint32_t exit = s_.emit(Opcode::LoopEnd, line, 0, 0, id);
        patch_to(to_exit, exit);
        close_loop(ctx, exit, back);
    }

    // The body comes first, so it runs at least once. A continue goes to the condition, not to the
    // top, so the loop can still end after it.
    void do_while_loop(const Stmt::DoWhile& w, uint64_t line) {
        const uint32_t id = next_loop_id();
        const uint32_t top = s_.here();
        const LoopContext ctx = loop_body(w.body);
        const uint32_t cond = s_.here();
        compile_expr(s_, w.cond);
        jump_back(Opcode::JumpIfTrue, line, top);
        const uint32_t exit = s_.emit(Opcode::LoopEnd, line, 0, 0, id);
        close_loop(ctx, exit, cond);
    }

    void for_loop(const Stmt::For& f, uint64_t line) {
        const uint32_t id = next_loop_id();
        // Start, end and step are evaluated once, in this order, before RangeInit. A loop without
        // a step pushes a float32 1.
        compile_expr(s_, f.start);
        compile_expr(s_, f.end);
        if (f.step) compile_expr(s_, *f.step);
        else s_.emit(Opcode::Push, line, s_.constant(Value::float32(1.0f)));
        s_.emit(Opcode::RangeInit, line, s_.name(f.var), 0, id);
        // RangeCheck is both the test that leaves the loop and the target of the backward jump. A
        // continue goes to RangeStep instead: jumping straight to the check would skip the step
        // and repeat the same value.
        const uint32_t check = s_.emit(Opcode::RangeCheck, line, 0, 0, id);
        const LoopContext ctx = loop_body(f.body);
        const uint32_t step = s_.emit(Opcode::RangeStep, line, 0, 0, id);
        jump_back(Opcode::Jump, line, check);
        const uint32_t exit = s_.emit(Opcode::LoopEnd, line, 0, 0, id);
        patch_to(check, exit);
        close_loop(ctx, exit, step);
    }

    void for_each(const Stmt::ForEach& f, uint64_t line) {
        const uint32_t id = next_loop_id();
        compile_expr(s_, f.collection);
        // An element type is optional; kNone tells EachInit that the loop declares none.
        const uint32_t ty = f.elem_ty ? s_.type(*f.elem_ty) : kNone;
        s_.emit(Opcode::EachInit, line, s_.name(f.var), ty, id);
        const uint32_t check = s_.emit(Opcode::EachCheck, line, 0, 0, id);
        const LoopContext ctx = loop_body(f.body);
        const uint32_t step = s_.emit(Opcode::EachStep, line, 0, 0, id);
        // EachStep holds both of its destinations, so no separate Jump follows it. With EachCheck
        // at 5 and a one-instruction body, EachStep is at 7 with top -2 and end 1, which is the
        // LoopEnd emitted next at 8. Nothing may be emitted between the two, or the end offset
        // would point at the wrong instruction.
        patch_each_step(*s_.code, step, static_cast<int64_t>(check) - step, 1);
        const uint32_t exit = s_.emit(Opcode::LoopEnd, line, 0, 0, id);
        patch_to(check, exit);
        close_loop(ctx, exit, step);
    }

    // Belongs to the innermost loop or switch. Outside of both, no instruction is emitted.
    void break_stmt(uint64_t line) {
        if (s_.loops.empty()) return;
        s_.loops.back().break_sites.push_back(s_.emit(Opcode::Break, line));
    }

    // Searches outwards for the nearest real loop, so a continue inside a switch inside a while
    // goes to the while. When no loop is found, nothing is emitted.
    void continue_stmt(uint64_t line) {
        for (size_t i = s_.loops.size(); i-- > 0;) {
            if (s_.loops[i].is_switch) continue;
            s_.loops[i].continue_sites.push_back(s_.emit(Opcode::Continue, line));
            return;
        }
    }

    // Lays out TryStart, body, TryNormal, the catch section, the finally block, AfterFinally and
    // TryEnd. With an empty body, one empty clause and no finally, TryStart is 0, TryNormal 1,
    // ExcPush 2, the clause 3 to 6, ExcDrop 7, ExcRaise 8, AfterFinally 9 and TryEnd 10; TryStart
    // then holds offset 2 and TryNormal offset 9.
    void try_stmt(const Stmt::Try& t) {
        const uint32_t region = count(s_.code->tries.size());
        // The entry is reserved before the body is compiled, so tries nested in it get higher
        // indexes. It is filled in by index at the end, as nested tries may have grown the vector
        // and moved its elements.
        s_.code->tries.push_back(TryRegion{});
        const uint32_t start = s_.emit(Opcode::TryStart, 0, 0, 0, region, t.finally_body ? 1 : 0);
        body(t.body);
        const uint32_t normal = s_.emit(Opcode::TryNormal, 0);
        const uint32_t catch_ip = s_.emit(Opcode::ExcPush, 0);
        std::vector<uint32_t> to_finally;
        uint32_t to_next = kNone;
        for (const CatchClause& c : t.catches) {
            // The previous clause's failed match lands here, on the next clause's ExcMatch. kNone
            // means that there is no previous clause.
            if (to_next != kNone) patch_here(to_next);
            s_.emit(Opcode::ExcMatch, 0, s_.name(catch_kind(c.error_ty)));
            to_next = s_.emit(Opcode::JumpIfFalse, 0);
            s_.emit(Opcode::ExcSetVal, 0, s_.name(c.var), 0, s_.type(c.error_ty));
            body(c.body);
            to_finally.push_back(s_.emit(Opcode::Jump, 0));
        }
        // A failed match of the last clause leads to ExcDrop and ExcRaise. With no clauses at all,
        // ExcPush runs straight into them.
        if (to_next != kNone) patch_here(to_next);
        s_.emit(Opcode::ExcDrop, 0);
        s_.emit(Opcode::ExcRaise, 0);
        const uint32_t finally_ip = s_.here();
        if (t.finally_body) body(*t.finally_body);
        const uint32_t after_finally = s_.emit(Opcode::AfterFinally, 0);
        const uint32_t end = s_.emit(Opcode::TryEnd, 0);

        // Where the body and the clauses go when they complete normally. Without a finally block
        // they skip AfterFinally and go directly to TryEnd.
        const uint32_t after_body = t.finally_body ? finally_ip : end;
        patch_to(start, catch_ip);
        if (t.finally_body) {
            // patch_jump writes only operand b, which already holds the catch offset, so the
            // finally offset is checked and stored in operand a by hand.
            s_.code->entries[start].instruction.a =
                static_cast<uint32_t>(checked_offset(*s_.code, start, int64_t{finally_ip} - start));
        }
        patch_to(normal, after_body);
        for (uint32_t site : to_finally) patch_to(site, after_body);
        s_.code->tries[region] = TryRegion{start, normal, catch_ip, t.finally_body ? finally_ip : kNone,
                                           after_finally, end};
    }

    CompileState& s_;
};

// Compiles a statement list with fresh state, so loop ids and open loops are not shared between
// bodies.
CompiledCode compile_body(const StmtList& stmts, Interner& names) {
    CompiledCode code;
    CompileState state;
    state.code = &code;
    state.names = &names;
    StmtCompiler(state).body(stmts);
    // Ends a body that runs off its last statement with a Void result. It also gives forward jumps
    // a place to land: an if at the very end of the body is patched to the index of this Push.
    state.emit(Opcode::Push, 0, state.constant(Value()));
    state.emit(Opcode::Return, 0);
    return code;
}

// Gives each variable named by a Load or Store of the body a frame slot,
// one per name; names past the slot range keep none.
uint32_t assign_slots(CompiledCode& code) {
    std::unordered_map<Symbol, uint16_t> slots;
    for (CodeEntry& e : code.entries) {
        Instruction& in = e.instruction;
        if (in.op != Opcode::Load && in.op != Opcode::Store) continue;
        auto it = slots.find(in.a);
        if (it == slots.end()) {
            // The highest slot given is 65534, so no variable's slot can be mistaken for kNoSlot.
            // The loop goes on rather than stops, because later entries may name a variable that
            // already has a slot.
            if (slots.size() >= kNoSlot) continue;
            it = slots.emplace(in.a, static_cast<uint16_t>(slots.size())).first;
        }
        in.slot = it->second;
    }
    return static_cast<uint32_t>(slots.size());
}

// Compiles one function or method; the caller passes the full name, such as "S::m". Default blocks
// are compiled after assign_slots and live outside the function's code, so their Loads have no
// slot of this function's frame.
CompiledFunction compile_function(const FunctionDecl& f, std::string name, Interner& names) {
    CompiledFunction out;
    out.symbol = names.intern(name);
    out.name = std::move(name);
    out.code = compile_body(f.body, names);
    out.slot_count = assign_slots(out.code);
    out.params.reserve(f.params.size());
    for (const Param& p : f.params) {
        CompiledParam cp;
        cp.name = names.intern(p.name);
        cp.type = p.ty;
        cp.by_ref = is_by_ref_type(p.ty);
        cp.is_self = p.name == "self";
        if (p.default_value) {
            // A default that literal_to_value can convert is stored as a value and needs no code.
            // Any other gets a block, whose index is taken before the push; at most one of the two
            // fields is therefore set.
            cp.literal_default = literal_to_value(*p.default_value);
            if (!cp.literal_default) {
                cp.default_block = static_cast<uint32_t>(out.blocks.size());
                out.blocks.push_back(compile_value_block(*p.default_value, names));
            }
        }
        out.params.push_back(std::move(cp));
    }
    return out;
}

// Builds the record without its method table and init_function; compile_declarations fills those
// in once the methods have their function indexes.
CompiledStruct compile_struct_record(const StructDecl& d, Interner& names) {
    CompiledStruct out;
    out.name = d.name;
    out.symbol = names.intern(d.name);
    out.has_init = find_init_method(d.methods) != nullptr;
    out.fields.reserve(d.fields.size());
    for (size_t k = 0; k < d.fields.size(); ++k) {
        CompiledField f;
        f.name = names.intern(d.fields[k].name);
        f.type = d.fields[k].ty;
        // The initialiser list may be shorter than the field list; fields past its end count as
        // having no initialiser.
        if (k < d.field_inits.size() && d.field_inits[k]) {
            const Expr& init = *d.field_inits[k];
            f.literal = literal_to_value(init);
            if (!f.literal) {
                f.init_block = static_cast<uint32_t>(out.blocks.size());
                out.blocks.push_back(compile_value_block(init, names));
            }
        }
        out.fields.push_back(std::move(f));
    }
    return out;
}

// Appends the program's functions, then its methods (struct by struct), and
// its struct records.
void compile_declarations(const Program& program, BytecodeProgram& out, Interner& names) {
    for (const FunctionDecl& f : program.functions) out.functions.push_back(compile_function(f, f.name, names));
    for (const StructDecl& d : program.structs) {
        CompiledStruct record = compile_struct_record(d, names);
        for (const FunctionDecl& m : d.methods) {
            // Taken before the push, so it is the index the method is about to occupy.
            const auto index = static_cast<uint32_t>(out.functions.size());
            out.functions.push_back(compile_function(m, d.name + "::" + m.name, names));
            const Symbol method = names.intern(m.name);
            // A second method of the same name is still compiled and appended to `functions`, but
            // the table and init_function keep the first one's index.
            if (record.find_method(method) == kNone) record.methods.emplace_back(method, index);
            if (m.name == "init" && record.init_function == kNone) record.init_function = index;
        }
        out.structs.push_back(std::move(record));
    }
}

// The first function and struct of each name, by symbol.
void index_names(BytecodeProgram& p, const Interner& names) {
    p.function_of_symbol.assign(names.limit(), kNone);
    p.struct_of_symbol.assign(names.limit(), kNone);
    for (size_t i = 0; i < p.functions.size(); ++i) {
        uint32_t& slot = p.function_of_symbol[p.functions[i].symbol];
        if (slot == kNone) slot = static_cast<uint32_t>(i);
    }
    for (size_t i = 0; i < p.structs.size(); ++i) {
        uint32_t& slot = p.struct_of_symbol[p.structs[i].symbol];
        if (slot == kNone) slot = static_cast<uint32_t>(i);
    }
}

}  // namespace

uint32_t CompileState::emit(Opcode op, uint64_t line, uint32_t a, uint32_t b, uint32_t c, uint8_t small) {
    return emit_instruction(*code, Instruction::make(op, a, b, c, small), line);
}

// Equal values are not merged; each call adds an entry, so an index stays valid while the table
// grows.
uint32_t CompileState::constant(Value value) {
    code->constants.push_back(std::move(value));
    return static_cast<uint32_t>(code->constants.size() - 1);
}

uint32_t CompileState::type(const SemaType& t) {
    code->types.push_back(t);
    return static_cast<uint32_t>(code->types.size() - 1);
}

// Refuses to grow past 2147483647 entries. The highest index is then 2147483646, so the distance
// between any two instructions of a body fits a signed 32-bit offset.
uint32_t emit_instruction(CompiledCode& code, Instruction instruction, uint64_t line) {
    if (code.entries.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        internal_failure("el código compilado es demasiado grande");
    code.entries.push_back(CodeEntry{instruction, clamp_line(line)});
    return static_cast<uint32_t>(code.entries.size() - 1);
}

// Handles the opcodes whose distance is in operand b. EachStep is left out because it has two
// distances and needs patch_each_step. An index past the end makes at() throw.
void patch_jump(CompiledCode& code, uint32_t index, int64_t offset) {
    Instruction& ins = code.entries.at(index).instruction;
    switch (ins.op) {
        case Opcode::Jump:
        case Opcode::JumpIfFalse:
        case Opcode::JumpIfTrue:
        case Opcode::Break:
        case Opcode::Continue:
        case Opcode::TryNormal:
        case Opcode::RangeCheck:
        case Opcode::EachCheck:
        case Opcode::TryStart: ins.b = static_cast<uint32_t>(checked_offset(code, index, offset)); return;
        default:
            internal_failure("no se puede parchear el opcode " +
                             ins.debug_fmt(code, no_names(), code.entries[index].line));
    }
}

void patch_each_step(CompiledCode& code, uint32_t index, int64_t top, int64_t end) {
    Instruction& ins = code.entries.at(index).instruction;
    if (ins.op != Opcode::EachStep)
        internal_failure("no se puede parchear EachStep sobre " +
                         ins.debug_fmt(code, no_names(), code.entries[index].line));
    ins.b = static_cast<uint32_t>(checked_offset(code, index, top));
    ins.a = static_cast<uint32_t>(checked_offset(code, index, end));
}

bool is_native_module(std::string_view name) { return is_library_module_name(name); }

void compile_stmt(CompileState& state, const Stmt& stmt) { StmtCompiler(state).stmt(stmt); }

// Uses its own state and side tables, so the indexes in the block refer to the block and not to
// the body that needs it. Return takes the expression's value, so no Void is pushed as in
// compile_body.
CompiledCode compile_value_block(const Expr& expr, Interner& names) {
    CompiledCode code;
    CompileState state;
    state.code = &code;
    state.names = &names;
    compile_expr(state, expr);
    state.emit(Opcode::Return, 0);
    return code;
}

BytecodeProgram compile_program(const Program& program, Interner& names) {
    BytecodeProgram out;
    out.names = &names;
    out.main_code = compile_body(program.statements, names);
    compile_declarations(program, out, names);
    index_names(out, names);
    return out;
}

// The order of `programs` matters: the first supplies the main code, and its declarations come
// first, so its functions and structs win over those of the same name in later programs. An empty
// list gives the result of an empty program.
BytecodeProgram compile_programs(const std::vector<Program>& programs, Interner& names) {
    if (programs.empty()) return compile_program(Program{}, names);
    BytecodeProgram out;
    out.names = &names;
    out.main_code = compile_body(programs.front().statements, names);
    // The other programs give their declarations; their top-level code never runs here.
    for (const Program& p : programs) compile_declarations(p, out, names);
    index_names(out, names);
    return out;
}

}  // namespace tesvo
