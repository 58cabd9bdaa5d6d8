// The executor's statements: dispatch, blocks, declarations with a length,
// console output, branches, loops, emit, throw and try.
#include <cmath>
#include <iostream>
#include <optional>
#include <string>

#include "tesvo_codegen/executor.hpp"
#include "tesvo_codegen/executor_internal.hpp"
#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/console.hpp"
#include "tesvo_runtime/convert.hpp"
#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {

Result<Flow> Executor::exec_statement(const Stmt& stmt) {
    const Done d = exec(stmt);
    return to_flow(d, error_, ret_);
}

Result<Flow> Executor::exec_block(const StmtList& statements) {
    const Done d = block(statements);
    return to_flow(d, error_, ret_);
}

Executor::Done Executor::block(const StmtList& statements) {
    ExecScope scope(*this);
    return list(statements);
}

Executor::Done Executor::list(const StmtList& statements) {
    for (const Stmt& s : statements) {
        const Done d = exec(s);
        if (d != Done::Normal) return d;
    }
    return Done::Normal;
}

Executor::Done Executor::exec(const Stmt& stmt) {
    const Stmt::Node& n = stmt.node;
    switch (n.index()) {
        case 0: return exec_var_decl(*std::get_if<Stmt::VarDecl>(&n));
        case 1: return exec_assign(*std::get_if<Stmt::Assign>(&n));
        case 2: return exec_console(*std::get_if<Stmt::Console>(&n));
        case 3: {
            Value v;
            return eval(std::get_if<Stmt::ExprStmt>(&n)->expr, v) ? Done::Normal : Done::Fail;
        }
        case 4: return exec_if(*std::get_if<Stmt::If>(&n));
        case 5: return exec_switch(*std::get_if<Stmt::Switch>(&n));
        case 6: return exec_while(*std::get_if<Stmt::While>(&n));
        case 7: return exec_do_while(*std::get_if<Stmt::DoWhile>(&n));
        case 8: return exec_for(*std::get_if<Stmt::For>(&n));
        case 9: return exec_foreach(*std::get_if<Stmt::ForEach>(&n));
        case 10: return Done::Break;
        case 11: return Done::Continue;
        case 12: return exec_emit(*std::get_if<Stmt::Emit>(&n));
        case 13: return exec_try(*std::get_if<Stmt::Try>(&n));
        case 14: return exec_throw(*std::get_if<Stmt::Throw>(&n));
        default: return Done::Normal;
    }
}

// ---- declarations ---------------------------------------------------------------------------

TESVO_NOINLINE Executor::Done Executor::exec_var_decl(const Stmt::VarDecl& s) {
    Value v;
    if (s.init && !eval(*s.init, v)) return Done::Fail;
    if (s.size_arg && !sized_initial_value(s, v)) return Done::Fail;
    if (!convert_into(v, s.ty)) return Done::Fail;
    declare(sym(s.name, s.sym), std::move(v), &s.ty);
    return Done::Normal;
}

// `Vector<int> v(n)` and `int a[n]`: the length is checked against a list
// initializer, or gives n default elements when there is none.
TESVO_NOINLINE bool Executor::sized_initial_value(const Stmt::VarDecl& s, Value& v) {
    const uint64_t line = s.span.line;
    Value length;
    if (!eval(*s.size_arg, length)) return false;
    const int64_t n = value_to_i64(std::move(length));
    if (n < 1)
        return fail(RuntimeError::make("TQ09", "ErrorValidacion",
                                       "la longitud de un arreglo dinámico debe ser mayor que 0", line));
    if (v.is(ValueKind::Array) || v.is(ValueKind::Vector)) {
        const size_t count = v.as_list().size();
        if (static_cast<uint64_t>(n) != count)
            return fail(make_error("TQ09", "ErrorValidacion",
                                   "el arreglo dinámico se declaró con longitud " + std::to_string(n) +
                                       " pero el literal tiene " + std::to_string(count),
                                   line));
        return true;
    }
    if (!v.is_void()) return true;
    const SemaType& elem = s.ty.is(TypeKind::Vector) ? s.ty.element() : plain_type(TypeKind::Unknown);
    Value d;
    if (!take(sized_default_vector(elem, static_cast<uint64_t>(n), line), d)) return false;
    v = std::move(d);
    return true;
}

// ---- console ----------------------------------------------------------------------------------

TESVO_NOINLINE Executor::Done Executor::exec_console(const Stmt::Console& s) {
    switch (s.op) {
        case ConsoleOp::Print:
        case ConsoleOp::Println: {
            // Prints nested in calls among the arguments append after this
            // text and cut it back, so one buffer serves all.
            const size_t base = out_buf_.size();
            for (const Expr& a : s.args) {
                Value v;
                if (!eval(a, v)) {
                    out_buf_.resize(base);
                    return Done::Fail;
                }
                append_display(out_buf_, v);
            }
            if (s.op == ConsoleOp::Println) out_buf_.push_back('\n');
            out->write(out_buf_.data() + base, static_cast<std::streamsize>(out_buf_.size() - base));
            out->flush();
            out_buf_.resize(base);
            if (base == 0 && out_buf_.capacity() > (size_t{1} << 20)) out_buf_.shrink_to_fit();
            return Done::Normal;
        }
        case ConsoleOp::Clear:
            // Only the process's own console is ever cleared.
            if (out == &std::cout) clear_screen();
            return Done::Normal;
        case ConsoleOp::Pause: {
            std::optional<std::string> message;
            if (!s.args.empty()) {
                Value v;
                if (!eval(s.args[0], v)) return Done::Fail;
                message = value_to_display(v);
            }
            std::optional<std::string_view> view;
            if (message) view = *message;
            if (out == &std::cout && in == &std::cin) pause(view);
            else pause_on(*in, false, *out, view);
            return Done::Normal;
        }
    }
    return Done::Normal;
}

// ---- branches -----------------------------------------------------------------------------------

TESVO_NOINLINE Executor::Done Executor::exec_if(const Stmt::If& first) {
    // An else-if chain is walked in a loop, however long; each link keeps the
    // scope of the else block that holds it until the statement ends.
    size_t links = 0;
    struct LinkScopes {
        Executor& ex;
        size_t& n;
        ~LinkScopes() {
            for (; n > 0; --n) ex.pop_scope();
        }
    } link_scopes{*this, links};
    const Stmt::If* s = &first;
    for (;;) {
        Value c;
        if (!eval(s->cond, c)) return Done::Fail;
        if (is_true(c)) return block(s->then_body);
        if (!s->else_body) return Done::Normal;
        const StmtList& els = *s->else_body;
        if (els.size() != 1 || !els[0].is<Stmt::If>()) return block(els);
        push_scope();
        ++links;
        s = &els[0].as<Stmt::If>();
    }
}

TESVO_NOINLINE Executor::Done Executor::exec_switch(const Stmt::Switch& s) {
    ExecScope scope(*this);
    Value subject;
    if (!eval(s.scrutinee, subject)) return Done::Fail;
    const StmtList* body = nullptr;
    for (const CaseClause& c : s.cases) {
        for (const CaseLabel& l : c.labels) {
            Value low;
            if (!eval(l.value, low)) return Done::Fail;
            bool hit = false;
            if (l.is_range) {
                Value high;
                if (!eval(l.high, high)) return Done::Fail;
                hit = case_in_range(subject, std::move(low), std::move(high));
            } else {
                hit = case_matches(subject, low);
            }
            if (hit) {
                body = &c.body;
                break;
            }
        }
        if (body) break;
    }
    if (!body && s.default_body) body = &*s.default_body;
    if (!body) return Done::Normal;
    const Done d = block(*body);
    // A break ends the switch only; continue and emit belong to what encloses it.
    return d == Done::Break ? Done::Normal : d;
}

// ---- loops ---------------------------------------------------------------------------------------

TESVO_NOINLINE Executor::Done Executor::exec_while(const Stmt::While& s) {
    for (;;) {
        Value c;
        if (!eval(s.cond, c)) return Done::Fail;
        if (!is_true(c)) return Done::Normal;
        const Done d = block(s.body);
        if (d == Done::Break) return Done::Normal;
        if (d == Done::Return || d == Done::Fail) return d;
    }
}

TESVO_NOINLINE Executor::Done Executor::exec_do_while(const Stmt::DoWhile& s) {
    for (;;) {
        const Done d = block(s.body);
        if (d == Done::Break) return Done::Normal;
        if (d == Done::Return || d == Done::Fail) return d;
        Value c;
        if (!eval(s.cond, c)) return Done::Fail;
        if (!is_true(c)) return Done::Normal;
    }
}

TESVO_NOINLINE Executor::Done Executor::exec_for(const Stmt::For& s) {
    ExecScope loop(*this);
    CountedRange range;
    {
        Value v;
        if (!eval(s.start, v)) return Done::Fail;
        range.start = CountedRange::bound(std::move(v));
        if (!eval(s.end, v)) return Done::Fail;
        range.end = CountedRange::bound(std::move(v));
        if (s.step) {
            if (!eval(*s.step, v)) return Done::Fail;
            range.step = CountedRange::bound(std::move(v));
        }
    }
    if (!range.runs()) return Done::Normal;

    const Symbol var = sym(s.var, s.sym);
    const Binding* outer = lookup(var);
    const SemaType& counter_type = outer ? outer->declared.type() : plain_type(TypeKind::Int);
    // The loop's scope stays open while it runs, and so does the binding.
    Binding& counter = declare(var, counter_value(range.start), &counter_type);
    if (range.whole()) {
        const int64_t last = static_cast<int64_t>(range.end);
        const int64_t by = static_cast<int64_t>(range.step);
        for (int64_t k = static_cast<int64_t>(range.start); by > 0 ? k <= last : k >= last; k += by) {
            // The body's own assignments to the variable do not carry over.
            counter.value = Value::integer(k);
            counter.declared = DeclaredType(counter_type);
            const Done d = block(s.body);
            if (d == Done::Break) break;
            if (d == Done::Return || d == Done::Fail) return d;
        }
        return Done::Normal;
    }
    double current = range.start;
    while (!range.past_end(current)) {
        counter.value = counter_value(current);
        counter.declared = DeclaredType(counter_type);
        const Done d = block(s.body);
        if (d == Done::Break) break;
        if (d == Done::Return || d == Done::Fail) return d;
        if (!range.advance(current)) break;
    }
    return Done::Normal;
}

TESVO_NOINLINE Executor::Done Executor::exec_foreach(const Stmt::ForEach& s) {
    Value coll;
    if (!eval(s.collection, coll)) return Done::Fail;
    ItemCursor items(std::move(coll));
    ExecScope loop(*this);
    const Symbol var = sym(s.var, s.sym);
    const SemaType& declared = s.elem_ty ? *s.elem_ty : plain_type(TypeKind::Unknown);
    Binding* bound = nullptr;  // in the loop's scope, open while it runs
    Value item;
    while (items.next(item)) {
        if (bound) {
            bound->value = std::move(item);
            bound->declared = DeclaredType(declared);
        } else {
            bound = &declare(var, std::move(item), &declared);
        }
        const Done d = block(s.body);
        if (d == Done::Break) break;
        if (d == Done::Return || d == Done::Fail) return d;
    }
    return Done::Normal;
}

// ---- emit, throw, try --------------------------------------------------------------------------------

TESVO_NOINLINE Executor::Done Executor::exec_emit(const Stmt::Emit& s) {
    Value v;
    if (s.value && !eval(*s.value, v)) return Done::Fail;
    ret_ = std::move(v);
    return Done::Return;
}

TESVO_NOINLINE Executor::Done Executor::exec_throw(const Stmt::Throw& s) {
    Value v;
    if (!eval(s.value, v)) return Done::Fail;
    return fail_done(thrown_error(v, s.span.line));
}

TESVO_NOINLINE Executor::Done Executor::exec_try(const Stmt::Try& s) {
    Done pending = block(s.body);
    if (pending == Done::Fail) {
        for (const CatchClause& c : s.catches) {
            if (!catch_matches(c.error_ty, error_.kind)) continue;
            ExecScope scope(*this);
            declare(sym(c.var, c.sym), caught_value(std::move(error_)), &c.error_ty);
            pending = block(c.body);
            break;
        }
    }
    if (!s.finally_body) return pending;
    // The finally body may run calls and tries of its own, which reuse error_
    // and ret_: the pending outcome waits aside.
    std::optional<RuntimeError> pending_error;
    Value pending_value;
    if (pending == Done::Fail) pending_error = std::move(error_);
    if (pending == Done::Return) pending_value = std::move(ret_);
    // A finally that fails, breaks, continues or emits decides the outcome.
    const Done fin = block(*s.finally_body);
    if (fin != Done::Normal) return fin;
    if (pending_error) error_ = std::move(*pending_error);
    if (pending == Done::Return) ret_ = std::move(pending_value);
    return pending;
}

}  // namespace tesvo
