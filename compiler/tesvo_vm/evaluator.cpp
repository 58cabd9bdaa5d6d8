// The tree walker's state and statements: dispatch, blocks, declarations,
// assignments, console output, branches, loops, try and throw.
#include "tesvo_vm/evaluator.hpp"

#include <cmath>
#include <iostream>
#include <optional>
#include <string>

#include "tesvo_ast/module.hpp"
#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/console.hpp"
#include "tesvo_runtime/convert.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_vm/evaluator_internal.hpp"
#include "tesvo_vm/vm_support.hpp"

namespace tesvo {


// ---- state ----------------------------------------------------------------------

Evaluator::Evaluator(Interpreter& interp, bool trace) : Evaluator(interp, trace, *interp.err, *interp.in) {}

Evaluator::Evaluator(Interpreter& interp, bool trace, std::ostream& err, std::istream& in)
    : interp_(interp), trace_(trace), err_(&err), in_(&in) {
    for (int k = 0; k < 7; ++k) module_syms_[k] = interp_.symbols.intern(kLibraryModuleNames[k]);
    sym_self_ = interp_.symbols.intern("self");
    sym_init_ = interp_.symbols.intern("init");
    sym_E_ = interp_.symbols.intern("E");
    sym_PI_ = interp_.symbols.intern("PI");
    sym_mensaje_ = interp_.symbols.intern("mensaje");
}

Result<Value> Evaluator::coerce_declared(Value value, const SemaType& declared) {
    if (already_fits(value, declared)) return value;
    return coerce_to_type(std::move(value), declared, 0);
}

TESVO_NOINLINE bool Evaluator::coerce_slow(Value& v, const SemaType& declared) {
    return take(coerce_to_type(std::move(v), declared, 0), v);
}

// ---- public entry points -------------------------------------------------------------

Result<Flow> Evaluator::to_result(Done d, RuntimeError& error, Value& ret) {
    switch (d) {
        case Done::Normal: return Flow::normal();
        case Done::Break: return Flow::break_();
        case Done::Continue: return Flow::continue_();
        case Done::Return: return Flow::return_(std::move(ret));
        case Done::Fail: break;
    }
    return std::move(error);
}

Status Evaluator::run_statements(const StmtList& statements) {
    for (size_t i = 0; i < statements.size(); ++i) {
        const Done d = exec(statements[i], i);
        if (d == Done::Fail) return std::move(error_);
        if (d != Done::Normal) break;
    }
    ret_ = Value();
    return {};
}

Result<Flow> Evaluator::exec_statement(const Stmt& stmt, size_t position) {
    const Done d = exec(stmt, position);
    return to_result(d, error_, ret_);
}

Result<Flow> Evaluator::exec_block(const StmtList& statements) {
    const Done d = block(statements);
    return to_result(d, error_, ret_);
}

Result<Value> Evaluator::eval_expression(const Expr& expr) {
    Value v;
    if (!eval(expr, v)) return std::move(error_);
    return v;
}

Result<std::string> Evaluator::eval_to_text(const Expr& expr) {
    Value v;
    if (!eval(expr, v)) return std::move(error_);
    return value_to_display(v);
}

// ---- statement lists ----------------------------------------------------------------

Evaluator::Done Evaluator::block(const StmtList& statements) {
    BlockScope scope(*this);
    return list(statements);
}

Evaluator::Done Evaluator::list(const StmtList& statements) {
    for (size_t i = 0; i < statements.size(); ++i) {
        const Done d = exec(statements[i], i);
        if (d != Done::Normal) return d;
    }
    return Done::Normal;
}

Evaluator::Done Evaluator::exec(const Stmt& stmt, size_t position) {
    if (trace_) trace_statement(stmt, position);
    const Stmt::Node& n = stmt.node;
    switch (n.index()) {
        case kStmtKind<Stmt::VarDecl>: return exec_var_decl(*std::get_if<Stmt::VarDecl>(&n));
        case kStmtKind<Stmt::Assign>: return exec_assign(*std::get_if<Stmt::Assign>(&n));
        case kStmtKind<Stmt::Console>: return exec_console(*std::get_if<Stmt::Console>(&n));
        case kStmtKind<Stmt::ExprStmt>: {
            Value v;
            return eval(std::get_if<Stmt::ExprStmt>(&n)->expr, v) ? Done::Normal : Done::Fail;
        }
        case kStmtKind<Stmt::If>: return exec_if(*std::get_if<Stmt::If>(&n));
        case kStmtKind<Stmt::Switch>: return exec_switch(*std::get_if<Stmt::Switch>(&n));
        case kStmtKind<Stmt::While>: return exec_while(*std::get_if<Stmt::While>(&n));
        case kStmtKind<Stmt::DoWhile>: return exec_do_while(*std::get_if<Stmt::DoWhile>(&n));
        case kStmtKind<Stmt::For>: return exec_for(*std::get_if<Stmt::For>(&n));
        case kStmtKind<Stmt::ForEach>: return exec_foreach(*std::get_if<Stmt::ForEach>(&n));
        case kStmtKind<Stmt::Break>: return Done::Break;
        case kStmtKind<Stmt::Continue>: return Done::Continue;
        case kStmtKind<Stmt::Emit>: return exec_emit(*std::get_if<Stmt::Emit>(&n));
        case kStmtKind<Stmt::Try>: return exec_try(*std::get_if<Stmt::Try>(&n));
        case kStmtKind<Stmt::Throw>: return exec_throw(*std::get_if<Stmt::Throw>(&n));
        default: return Done::Normal;
    }
}

// ---- declarations and assignments -----------------------------------------------------

TESVO_NOINLINE Evaluator::Done Evaluator::exec_var_decl(const Stmt::VarDecl& s) {
    Value v;
    if (s.init && !eval(*s.init, v)) return Done::Fail;
    if (s.size_arg && !sized_initial_value(s, v)) return Done::Fail;
    if (!coerce_into(v, s.ty)) return Done::Fail;
    interp_.declare(sym(s.name, s.sym), std::move(v), &s.ty);
    if (trace_) trace_declaration(s.name);
    return Done::Normal;
}

// `int a[n]` and `Vector<int> v(n)`: the length is checked against a list
// initializer, or gives n default elements when there is none.
TESVO_NOINLINE bool Evaluator::sized_initial_value(const Stmt::VarDecl& s, Value& v) {
    Value length;
    if (!eval(*s.size_arg, length)) return false;
    Status st = sized_declaration_value(v, std::move(length), s.ty, s.span.line);
    return st.ok() || error(st.take_error());
}

Evaluator::Done Evaluator::exec_assign(const Stmt::Assign& s) {
    if (s.member) return exec_member_assign(s);
    if (s.indices && !s.indices->empty()) {
        const bool ok = s.indices->size() == 1 ? assign_index(s, (*s.indices)[0]) : assign_indexed(s);
        return ok ? Done::Normal : Done::Fail;
    }
    const Symbol target = sym(s.target, s.sym);
    if (Done done; append_in_place(s, target, done)) return done;
    Value v;
    if (!eval(s.value, v)) return Done::Fail;
    return store_plain(target, std::move(v));
}

// The store of a plain assignment: converted to the binding's declared type,
// or a new binding when the name has none.
TESVO_ALWAYS_INLINE Evaluator::Done Evaluator::store_plain(Symbol target, Value v) {
    if (Binding* b = interp_.find_binding_mut(target)) {
        // Conversion touches no variable, so the binding stays where it is.
        if (!coerce_into(v, b->declared)) return Done::Fail;
        b->value = std::move(v);
    } else {
        interp_.declare(target, std::move(v), &plain_type(TypeKind::Unknown));
    }
    return Done::Normal;
}

// `s = s + x` and `s += x` on a text variable: the text is read, x is
// evaluated, and when x left the variable holding that very text, the
// variable's share is dropped so the text is appended to without copying it.
// When x changed the variable (a call that assigns it), the text read first
// is used as the general path would. Same result either way (a text plus
// anything is a text, and a text fits String or Unknown).
bool Evaluator::append_in_place(const Stmt::Assign& s, Symbol target, Done& done) {
    const Expr::Binary* add = s.value.get_if<Expr::Binary>();
    if (!add || add->op != BinaryOp::Add || !add->left || !add->right) return false;
    const Expr::Var* left = add->left->get_if<Expr::Var>();
    if (!left || sym(*left) != target) return false;
    const Binding* before = interp_.find_binding(target);
    if (!before || !before->value.is(ValueKind::String)) return false;
    if (!before->declared.is(TypeKind::String) && !before->declared.is(TypeKind::Unknown)) return false;
    Value text = before->value;
    Value r;
    if (!eval(*add->right, r)) {
        done = Done::Fail;
        return true;
    }
    Binding* b = interp_.find_binding_mut(target);
    if (b && b->value.same_payload(text)) b->value = Value();
    Result<Value> sum = eval_binary(BinaryOp::Add, std::move(text), std::move(r), add->span.line);
    if (!sum.ok()) {
        done = fail(sum.take_error());
        return true;
    }
    done = store_plain(target, sum.take_value());
    return true;
}

TESVO_NOINLINE Evaluator::Done Evaluator::exec_member_assign(const Stmt::Assign& s) {
    const MemberTarget& m = *s.member;
    const Expr::Var* var = m.object.get_if<Expr::Var>();
    if (!var)
        return fail(member_target_error(s.span.line));
    const Symbol object = sym(*var);
    Value obj = interp_.read_variable(object);
    if (!obj.is(ValueKind::Struct)) return Done::Normal;
    Value v;
    if (!eval(s.value, v)) return Done::Fail;
    store_member(interp_, object, object == sym_self_, m.name, std::move(obj), std::move(v));
    return Done::Normal;
}

// ---- console ------------------------------------------------------------------------

TESVO_NOINLINE Evaluator::Done Evaluator::exec_console(const Stmt::Console& s) {
    switch (s.op) {
        case ConsoleOp::Print:
        case ConsoleOp::Println: {
            // Nested prints (inside calls among the arguments) append after
            // this text and cut it back, so one buffer serves all.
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
            console_write(interp_, std::string_view(out_buf_).substr(base));
            out_buf_.resize(base);
            if (base == 0 && out_buf_.capacity() > (size_t{1} << 20)) out_buf_.shrink_to_fit();
            return Done::Normal;
        }
        case ConsoleOp::Clear: console_clear(interp_); return Done::Normal;
        case ConsoleOp::Pause: {
            std::optional<std::string> message;
            if (!s.args.empty()) {
                Value v;
                if (!eval(s.args[0], v)) return Done::Fail;
                message = value_to_display(v);
            }
            std::optional<std::string_view> view;
            if (message) view = *message;
            console_pause(interp_, *in_, view);
            return Done::Normal;
        }
    }
    return Done::Normal;
}

// ---- branches -----------------------------------------------------------------------

TESVO_NOINLINE Evaluator::Done Evaluator::exec_if(const Stmt::If& first) {
    // An else-if chain is walked in a loop, however long. Each link still
    // gets the (otherwise empty) scope of the else block that holds it, all
    // closed when the statement ends.
    size_t links = 0;
    struct LinkScopes {
        Evaluator& ev;
        size_t& n;
        ~LinkScopes() {
            for (; n > 0; --n) ev.close_scope();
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
        open_scope();
        ++links;
        if (trace_) trace_statement(els[0], 0);
        s = &els[0].as<Stmt::If>();
    }
}

TESVO_NOINLINE bool Evaluator::label_matches(const CaseLabel& label, const Value& subject, bool& hit) {
    Value low;
    if (!eval(label.value, low)) return false;
    if (!label.is_range) {
        hit = case_matches(subject, low);
        return true;
    }
    Value high;
    if (!eval(label.high, high)) return false;
    hit = case_in_range(subject, std::move(low), std::move(high));
    return true;
}

TESVO_NOINLINE Evaluator::Done Evaluator::exec_switch(const Stmt::Switch& s) {
    BlockScope scope(*this);
    Value subject;
    if (!eval(s.scrutinee, subject)) return Done::Fail;
    const StmtList* body = nullptr;
    for (const CaseClause& c : s.cases) {
        for (const CaseLabel& l : c.labels) {
            bool hit = false;
            if (!label_matches(l, subject, hit)) return Done::Fail;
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

// ---- loops ----------------------------------------------------------------------------

TESVO_NOINLINE Evaluator::Done Evaluator::exec_while(const Stmt::While& s) {
    for (;;) {
        Value c;
        if (!eval(s.cond, c)) return Done::Fail;
        if (!is_true(c)) return Done::Normal;
        const Done d = block(s.body);
        if (d == Done::Break) return Done::Normal;
        if (d == Done::Return || d == Done::Fail) return d;
    }
}

TESVO_NOINLINE Evaluator::Done Evaluator::exec_do_while(const Stmt::DoWhile& s) {
    for (;;) {
        const Done d = block(s.body);
        if (d == Done::Break) return Done::Normal;
        if (d == Done::Return || d == Done::Fail) return d;
        Value c;
        if (!eval(s.cond, c)) return Done::Fail;
        if (!is_true(c)) return Done::Normal;
    }
}

TESVO_NOINLINE Evaluator::Done Evaluator::exec_for(const Stmt::For& s) {
    BlockScope loop(*this);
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
    const Binding* outer = interp_.find_binding(var);
    const SemaType& counter_type = outer ? outer->declared.type() : plain_type(TypeKind::Int);
    // The loop's scope stays open while it runs, and so does the binding.
    Binding& counter = interp_.declare(var, counter_value(range.start), &counter_type);
    if (range.whole()) {
        const int64_t last = static_cast<int64_t>(range.end);
        const int64_t by = static_cast<int64_t>(range.step);
        for (int64_t k = static_cast<int64_t>(range.start); by > 0 ? k <= last : k >= last; k += by) {
            counter.value = Value::integer(k);
            // The type too: a method called on self may have retyped the name.
            counter.declared = DeclaredType(counter_type);
            const Done d = block(s.body);
            if (d == Done::Break) break;
            if (d == Done::Return || d == Done::Fail) return d;
        }
        return Done::Normal;
    }
    for (double current = range.start; !range.past_end(current);) {
        // The body's own assignments to the variable do not carry over.
        counter.value = counter_value(current);
        counter.declared = DeclaredType(counter_type);
        const Done d = block(s.body);
        if (d == Done::Break) break;
        if (d == Done::Return || d == Done::Fail) return d;
        if (!range.advance(current)) break;
    }
    return Done::Normal;
}

TESVO_NOINLINE Evaluator::Done Evaluator::exec_foreach(const Stmt::ForEach& s) {
    Value coll;
    if (!eval(s.collection, coll)) return Done::Fail;
    ItemCursor items(std::move(coll));
    BlockScope loop(*this);
    const Symbol var = sym(s.var, s.sym);
    const SemaType& declared = s.elem_ty ? *s.elem_ty : plain_type(TypeKind::Unknown);
    Binding* bound = nullptr;  // in the loop's scope, open while it runs
    Value item;
    while (items.next(item)) {
        if (bound) {
            // Each item is declared afresh, type included (a method called on
            // self may have retyped the name meanwhile).
            bound->value = std::move(item);
            bound->declared = DeclaredType(declared);
        } else {
            bound = &interp_.declare(var, std::move(item), &declared);
        }
        const Done d = block(s.body);
        if (d == Done::Break) break;
        if (d == Done::Return || d == Done::Fail) return d;
    }
    return Done::Normal;
}

// ---- emit, throw, try -------------------------------------------------------------------

TESVO_NOINLINE Evaluator::Done Evaluator::exec_emit(const Stmt::Emit& s) {
    Value v;
    if (s.value && !eval(*s.value, v)) return Done::Fail;
    ret_ = std::move(v);
    return Done::Return;
}

TESVO_NOINLINE Evaluator::Done Evaluator::exec_throw(const Stmt::Throw& s) {
    Value v;
    if (!eval(s.value, v)) return Done::Fail;
    return fail(thrown_error(v, s.span.line));
}

TESVO_NOINLINE Evaluator::Done Evaluator::run_catch(const CatchClause& clause, RuntimeError&& error) {
    BlockScope scope(*this);
    interp_.declare(sym(clause.var, clause.sym), caught_value(std::move(error)), &clause.error_ty);
    return block(clause.body);
}

TESVO_NOINLINE Evaluator::Done Evaluator::exec_try(const Stmt::Try& s) {
    Done pending = block(s.body);
    if (pending == Done::Fail) {
        const CatchClause* clause = nullptr;
        for (const CatchClause& c : s.catches) {
            if (catch_matches(c.error_ty, error_.kind)) {
                clause = &c;
                break;
            }
        }
        if (clause) pending = run_catch(*clause, std::move(error_));
    }
    if (!s.finally_body) return pending;
    // The finally body may run calls and tries of its own, which reuse error_
    // and ret_: the pending outcome waits aside (errors are rare, so on the heap).
    std::unique_ptr<RuntimeError> pending_error;
    Value pending_value;
    if (pending == Done::Fail) pending_error = std::make_unique<RuntimeError>(std::move(error_));
    if (pending == Done::Return) pending_value = std::move(ret_);
    // A finally that fails, breaks, continues or emits decides the outcome.
    const Done fin = block(*s.finally_body);
    if (fin != Done::Normal) return fin;
    if (pending_error) error_ = std::move(*pending_error);
    if (pending == Done::Return) ret_ = std::move(pending_value);
    return pending;
}

}  // namespace tesvo
