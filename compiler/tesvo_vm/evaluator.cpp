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

namespace tesvo {

namespace {

const char* const kModuleNames[7] = {"math", "file", "time", "string", "random", "network", "graphics"};

// Spare block scopes kept for reuse; deeper nesting simply allocates.
constexpr size_t kSpareScopes = 64;

const SemaType& unknown_type() {
    static const SemaType t(TypeKind::Unknown);
    return t;
}

// Values of a declared type that coerce_to_type would return unchanged; the
// common cases skip the call.
bool already_fits(const Value& v, const SemaType& declared) {
    switch (declared.kind) {
        case TypeKind::Unknown: case TypeKind::Auto: case TypeKind::Void:
        case TypeKind::Struct: case TypeKind::ErrorType:
            return true;
        case TypeKind::Int: return v.is(ValueKind::Int);
        case TypeKind::Double: return v.is(ValueKind::Double);
        case TypeKind::String: return v.is(ValueKind::String);
        case TypeKind::Bool: return v.is(ValueKind::Bool);
        default: return false;
    }
}

// How many values one default element of `type` holds (nested fixed arrays
// multiply), saturating; at least 1.
uint64_t values_per_element(const SemaType& type) {
    uint64_t n = 1;
    for (const SemaType* t = &type; t->is(TypeKind::Array); t = &t->element()) {
        const uint64_t len = t->length == 0 ? 1 : t->length;
        if (n > kMaxCollectionElements / len) return kMaxCollectionElements + 1;
        n *= len;
    }
    return n;
}

// The loop variable's value for counter v.
Value counter_value(double v) {
    if (std::floor(v) == v && std::fabs(v) < 9e15) return Value::integer(static_cast<int64_t>(v));
    return Value::float64(v);
}

const std::string& catch_kind(const CatchClause& c) {
    static const std::string base = "Error";
    if (c.error_ty.is(TypeKind::Struct) || c.error_ty.is(TypeKind::ErrorType)) return c.error_ty.name;
    return base;
}

// The items a for-each visits, taken from a snapshot of the collection (the
// held share keeps its payload unchanged whatever the body does).
class ItemCursor {
public:
    explicit ItemCursor(Value coll) : coll_(std::move(coll)) {
        switch (coll_.kind()) {
            case ValueKind::String: case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack:
            case ValueKind::Queue: case ValueKind::LinkedList:
                break;
            case ValueKind::Set: items_ = coll_.as_set().to_vector(); break;
            case ValueKind::Map: items_ = coll_.as_map().keys(); break;
            case ValueKind::Tree: items_.assign(coll_.as_tree().begin(), coll_.as_tree().end()); break;
            default: items_.push_back(coll_); break;
        }
    }

    bool next(Value& out) {
        switch (coll_.kind()) {
            case ValueKind::String: {
                const std::string& s = coll_.as_string();
                if (pos_ >= s.size()) return false;
                out = Value::character(decode_utf8(s, pos_));
                return true;
            }
            case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack: {
                const std::vector<Value>& l = coll_.as_list();
                if (pos_ >= l.size()) return false;
                out = l[pos_++];
                return true;
            }
            case ValueKind::Queue: case ValueKind::LinkedList: {
                const std::deque<Value>& d = coll_.as_deque();
                if (pos_ >= d.size()) return false;
                out = d[pos_++];
                return true;
            }
            default:
                if (pos_ >= items_.size()) return false;
                out = std::move(items_[pos_++]);
                return true;
        }
    }

private:
    Value coll_;
    std::vector<Value> items_;
    size_t pos_ = 0;
};

}  // namespace

// ---- state ----------------------------------------------------------------------

Evaluator::Evaluator(Interpreter& interp, bool trace) : Evaluator(interp, trace, std::cerr, std::cin) {}

Evaluator::Evaluator(Interpreter& interp, bool trace, std::ostream& err, std::istream& in)
    : interp_(interp), trace_(trace), err_(&err), in_(&in) {
    for (int k = 0; k < 7; ++k) module_syms_[k] = interp_.symbols.intern(kModuleNames[k]);
    sym_self_ = interp_.symbols.intern("self");
    sym_E_ = interp_.symbols.intern("E");
    sym_PI_ = interp_.symbols.intern("PI");
    sym_mensaje_ = interp_.symbols.intern("mensaje");
}

void Evaluator::open_scope() {
    if (spare_scopes_.empty()) {
        interp_.scopes.emplace_back();
    } else {
        interp_.scopes.push_back(std::move(spare_scopes_.back()));
        spare_scopes_.pop_back();
    }
}

void Evaluator::close_scope() {
    if (interp_.open_scope_count() == 0) return;
    recycle_scope(interp_.scopes.back());
    interp_.scopes.pop_back();
}

Scope Evaluator::take_spare_scope() {
    if (spare_scopes_.empty()) return Scope();
    Scope s = std::move(spare_scopes_.back());
    spare_scopes_.pop_back();
    return s;
}

void Evaluator::recycle_scope(Scope& scope) {
    scope.clear();
    if (spare_scopes_.size() < kSpareScopes) spare_scopes_.push_back(std::move(scope));
}

Result<Value> Evaluator::coerce_declared(Value value, const SemaType& declared) {
    if (already_fits(value, declared)) return value;
    return coerce_to_type(std::move(value), declared, 0);
}

// ---- statement lists ----------------------------------------------------------------

Status Evaluator::run_statements(const StmtList& statements) {
    for (size_t i = 0; i < statements.size(); ++i) {
        Result<Flow> r = exec_statement(statements[i], i);
        if (!r.ok()) return r.take_error();
        if (!r->is_normal()) break;
    }
    return {};
}

Result<Flow> Evaluator::exec_block(const StmtList& statements) {
    BlockScope scope(*this);
    return run_list(statements);
}

Result<Flow> Evaluator::run_list(const StmtList& statements) {
    for (size_t i = 0; i < statements.size(); ++i) {
        Result<Flow> r = exec_statement(statements[i], i);
        if (!r.ok() || !r->is_normal()) return r;
    }
    return Flow::normal();
}

Result<Flow> Evaluator::exec_statement(const Stmt& stmt, size_t position) {
    if (trace_) trace_statement(stmt, position);
    const Stmt::Node& n = stmt.node;
    switch (n.index()) {
        case 0: return exec_var_decl(*std::get_if<Stmt::VarDecl>(&n));
        case 1: return exec_assign(*std::get_if<Stmt::Assign>(&n));
        case 2: return exec_console(*std::get_if<Stmt::Console>(&n));
        case 3: {
            Result<Value> r = eval_expression(std::get_if<Stmt::ExprStmt>(&n)->expr);
            if (!r.ok()) return r.take_error();
            return Flow::normal();
        }
        case 4: return exec_if(*std::get_if<Stmt::If>(&n));
        case 5: return exec_switch(*std::get_if<Stmt::Switch>(&n));
        case 6: return exec_while(*std::get_if<Stmt::While>(&n));
        case 7: return exec_do_while(*std::get_if<Stmt::DoWhile>(&n));
        case 8: return exec_for(*std::get_if<Stmt::For>(&n));
        case 9: return exec_foreach(*std::get_if<Stmt::ForEach>(&n));
        case 10: return Flow::break_();
        case 11: return Flow::continue_();
        case 12: return exec_emit(*std::get_if<Stmt::Emit>(&n));
        case 13: return exec_try(*std::get_if<Stmt::Try>(&n));
        case 14: return exec_throw(*std::get_if<Stmt::Throw>(&n));
        default: return Flow::normal();
    }
}

// ---- declarations and assignments -----------------------------------------------------

TESVO_NOINLINE Result<Flow> Evaluator::exec_var_decl(const Stmt::VarDecl& s) {
    Value v;
    if (s.init) {
        TESVO_TRY(v, eval_expression(*s.init));
    }
    if (s.size_arg) {
        TESVO_TRY(v, sized_initial_value(s, std::move(v)));
    }
    TESVO_TRY(v, coerce_declared(std::move(v), s.ty));
    declare_binding(interp_, sym(s.name, s.sym), std::move(v), s.ty);
    if (trace_) trace_declaration(s.name);
    return Flow::normal();
}

// `int a[n]` and `Vector<int> v(n)`: the length is checked against a list
// initializer, or gives n default elements when there is none.
TESVO_NOINLINE Result<Value> Evaluator::sized_initial_value(const Stmt::VarDecl& s, Value init) {
    const uint64_t line = s.span.line;
    TESVO_TRY(Value length, eval_expression(*s.size_arg));
    const int64_t n = value_to_i64(std::move(length));
    if (n < 1)
        return RuntimeError::make("TQ09", "ErrorValidacion",
                                  "la longitud de un arreglo dinámico debe ser mayor que 0", line);
    if (init.is(ValueKind::Array) || init.is(ValueKind::Vector)) {
        const size_t count = init.as_list().size();
        if (static_cast<uint64_t>(n) != count)
            return RuntimeError::with_message("TQ09", "ErrorValidacion",
                                              "el arreglo dinámico se declaró con longitud " + std::to_string(n) +
                                                  " pero el literal tiene " + std::to_string(count),
                                              line);
        return init;
    }
    if (!init.is_void()) return init;
    const SemaType& elem = s.ty.is(TypeKind::Vector) ? s.ty.element() : unknown_type();
    if (static_cast<uint64_t>(n) > kMaxCollectionElements / values_per_element(elem))
        return out_of_memory_error(line);
    TESVO_TRY(Value d, default_value(elem, line));
    // The elements share one default payload until one of them is changed.
    return Value::vector(std::vector<Value>(static_cast<size_t>(n), d));
}

Result<Flow> Evaluator::exec_assign(const Stmt::Assign& s) {
    if (s.member) return exec_member_assign(s);
    if (s.indices && !s.indices->empty()) {
        Status st = s.indices->size() == 1 ? assign_index(s, (*s.indices)[0]) : assign_indexed(s);
        if (!st.ok()) return st.take_error();
        return Flow::normal();
    }
    TESVO_TRY(Value v, eval_expression(s.value));
    const Symbol target = sym(s.target, s.sym);
    if (Binding* b = interp_.find_binding_mut(target)) {
        // Conversion touches no variable, so the binding stays where it is.
        TESVO_TRY(v, coerce_declared(std::move(v), b->declared));
        b->value = std::move(v);
    } else {
        interp_.declaration_scope().put(target, std::move(v), SemaType(TypeKind::Unknown));
    }
    return Flow::normal();
}

TESVO_NOINLINE Result<Flow> Evaluator::exec_member_assign(const Stmt::Assign& s) {
    const MemberTarget& m = *s.member;
    const Expr::Var* var = m.object.get_if<Expr::Var>();
    if (!var)
        return RuntimeError::make("TQ90", "Error", "campo asignable debe pertenecer a una variable",
                                  s.span.line);
    const Symbol object = sym(*var);
    Value obj = interp_.read_variable(object);
    if (!obj.is(ValueKind::Struct)) return Flow::normal();
    TESVO_TRY(Value v, eval_expression(s.value));
    const bool mirror = object == sym_self_;
    Value field_copy = mirror ? v : Value();
    Binding* b = interp_.find_binding_mut(object);
    if (b && same_payload(b->value, obj)) {
        // Nothing replaced the struct meanwhile: change the binding's own
        // payload, uncopied when it is no longer shared.
        obj = Value();
        b->value.struct_mut().set_field(m.name, std::move(v));
    } else {
        obj.struct_mut().set_field(m.name, std::move(v));
        interp_.assign_variable(object, std::move(obj));
    }
    // Inside a method the fields are variables too: keep them in step.
    if (mirror) interp_.assign_variable(interp_.symbols.intern(m.name), std::move(field_copy));
    return Flow::normal();
}

// ---- console ------------------------------------------------------------------------

TESVO_NOINLINE Result<Flow> Evaluator::exec_console(const Stmt::Console& s) {
    switch (s.op) {
        case ConsoleOp::Print:
        case ConsoleOp::Println: {
            // Nested prints (inside calls among the arguments) append after
            // this text and cut it back, so one buffer serves all.
            const size_t base = out_buf_.size();
            for (const Expr& a : s.args) {
                Result<Value> r = eval_expression(a);
                if (!r.ok()) {
                    out_buf_.resize(base);
                    return r.take_error();
                }
                append_display(out_buf_, *r);
            }
            if (s.op == ConsoleOp::Println) out_buf_.push_back('\n');
            std::ostream& out = *interp_.out;
            out.write(out_buf_.data() + base, static_cast<std::streamsize>(out_buf_.size() - base));
            out.flush();
            out_buf_.resize(base);
            if (base == 0 && out_buf_.capacity() > (size_t{1} << 20)) out_buf_.shrink_to_fit();
            return Flow::normal();
        }
        case ConsoleOp::Clear:
            // Only the process's own console is ever cleared.
            if (interp_.out == &std::cout) clear_screen();
            return Flow::normal();
        case ConsoleOp::Pause: {
            std::optional<std::string> message;
            if (!s.args.empty()) {
                TESVO_TRY(message, eval_to_text(s.args[0]));
            }
            std::optional<std::string_view> view;
            if (message) view = *message;
            if (interp_.out == &std::cout && in_ == &std::cin) pause(view);
            else pause_on(*in_, false, *interp_.out, view);
            return Flow::normal();
        }
    }
    return Flow::normal();
}

// ---- branches -----------------------------------------------------------------------

TESVO_NOINLINE Result<Flow> Evaluator::exec_if(const Stmt::If& first) {
    // An else-if chain is walked in a loop, however long. Each link still
    // gets the (otherwise empty) scope of the else block that holds it, all
    // closed when the statement ends.
    size_t links = 0;
    struct LinkScopes {
        Evaluator& ev;
        size_t& n;
        ~LinkScopes() {
            while (n > 0) {
                ev.close_scope();
                --n;
            }
        }
    } link_scopes{*this, links};
    const Stmt::If* s = &first;
    for (;;) {
        TESVO_TRY(Value c, eval_expression(s->cond));
        if (is_true(c)) return exec_block(s->then_body);
        if (!s->else_body) return Flow::normal();
        const StmtList& els = *s->else_body;
        if (els.size() != 1 || !els[0].is<Stmt::If>()) return exec_block(els);
        open_scope();
        ++links;
        if (trace_) trace_statement(els[0], 0);
        s = &els[0].as<Stmt::If>();
    }
}

TESVO_NOINLINE Result<bool> Evaluator::label_matches(const CaseLabel& label, const Value& subject) {
    if (!label.is_range) {
        TESVO_TRY(Value v, eval_expression(label.value));
        return loose_equals(subject, v);
    }
    TESVO_TRY(Value low, eval_expression(label.value));
    TESVO_TRY(Value high, eval_expression(label.high));
    // Char is no number here, so character ranges never match.
    const std::optional<double> x = value_into_number(subject);
    const std::optional<double> lo = value_into_number(std::move(low));
    const std::optional<double> hi = value_into_number(std::move(high));
    return x && lo && hi && *lo <= *x && *x <= *hi;
}

TESVO_NOINLINE Result<Flow> Evaluator::exec_switch(const Stmt::Switch& s) {
    BlockScope scope(*this);
    TESVO_TRY(Value subject, eval_expression(s.scrutinee));
    const StmtList* body = nullptr;
    for (const CaseClause& c : s.cases) {
        for (const CaseLabel& l : c.labels) {
            TESVO_TRY(bool hit, label_matches(l, subject));
            if (hit) {
                body = &c.body;
                break;
            }
        }
        if (body) break;
    }
    if (!body && s.default_body) body = &*s.default_body;
    if (!body) return Flow::normal();
    Result<Flow> r = exec_block(*body);
    // A break ends the switch only; continue and emit belong to what encloses it.
    if (r.ok() && r->is_break()) return Flow::normal();
    return r;
}

// ---- loops ----------------------------------------------------------------------------

TESVO_NOINLINE Result<Flow> Evaluator::exec_while(const Stmt::While& s) {
    for (;;) {
        TESVO_TRY(Value c, eval_expression(s.cond));
        if (!is_true(c)) return Flow::normal();
        Result<Flow> r = exec_block(s.body);
        if (!r.ok() || r->is_return()) return r;
        if (r->is_break()) return Flow::normal();
    }
}

TESVO_NOINLINE Result<Flow> Evaluator::exec_do_while(const Stmt::DoWhile& s) {
    for (;;) {
        Result<Flow> r = exec_block(s.body);
        if (!r.ok() || r->is_return()) return r;
        if (r->is_break()) return Flow::normal();
        TESVO_TRY(Value c, eval_expression(s.cond));
        if (!is_true(c)) return Flow::normal();
    }
}

TESVO_NOINLINE Result<Flow> Evaluator::exec_for(const Stmt::For& s) {
    BlockScope loop(*this);
    TESVO_TRY(Value start_v, eval_expression(s.start));
    TESVO_TRY(Value end_v, eval_expression(s.end));
    const double start = value_into_number(std::move(start_v)).value_or(0.0);
    const double end = value_into_number(std::move(end_v)).value_or(0.0);
    double step = 1.0;
    if (s.step) {
        TESVO_TRY(Value step_v, eval_expression(*s.step));
        step = value_into_number(std::move(step_v)).value_or(0.0);
    }
    if (step == 0.0) return Flow::normal();
    // A NaN bound or step would never end the loop: it runs no iteration.
    if (std::isnan(start) || std::isnan(end) || std::isnan(step)) return Flow::normal();

    const Symbol var = sym(s.var, s.sym);
    const Binding* outer = interp_.find_binding(var);
    SemaType declared = outer ? outer->declared : SemaType(TypeKind::Int);
    const size_t loop_scope = interp_.scopes.size() - 1;
    double current = start;
    declare_binding(interp_, var, counter_value(current), std::move(declared));
    while (!((step > 0 && end < current) || (step < 0 && end > current))) {
        // The body's own assignments to the variable do not carry over.
        if (Binding* b = interp_.scopes[loop_scope].find(var)) b->value = counter_value(current);
        Result<Flow> r = exec_block(s.body);
        if (!r.ok() || r->is_return()) return r;
        if (r->is_break()) break;
        const double next = current + step;
        // A step lost in the counter's rounding would repeat one value forever.
        if (next == current) break;
        current = next;
    }
    return Flow::normal();
}

TESVO_NOINLINE Result<Flow> Evaluator::exec_foreach(const Stmt::ForEach& s) {
    TESVO_TRY(Value coll, eval_expression(s.collection));
    ItemCursor items(std::move(coll));
    BlockScope loop(*this);
    const Symbol var = sym(s.var, s.sym);
    const size_t loop_scope = interp_.scopes.size() - 1;
    const SemaType& declared = s.elem_ty ? *s.elem_ty : unknown_type();
    Value item;
    while (items.next(item)) {
        if (Binding* b = interp_.scopes[loop_scope].find(var)) b->value = std::move(item);
        else declare_binding(interp_, var, std::move(item), declared);
        Result<Flow> r = exec_block(s.body);
        if (!r.ok() || r->is_return()) return r;
        if (r->is_break()) break;
    }
    return Flow::normal();
}

// ---- emit, throw, try -------------------------------------------------------------------

TESVO_NOINLINE Result<Flow> Evaluator::exec_emit(const Stmt::Emit& s) {
    if (!s.value) return Flow::return_(Value());
    TESVO_TRY(Value v, eval_expression(*s.value));
    return Flow::return_(std::move(v));
}

TESVO_NOINLINE Result<Flow> Evaluator::exec_throw(const Stmt::Throw& s) {
    TESVO_TRY(Value v, eval_expression(s.value));
    if (v.is(ValueKind::Error)) {
        const ErrorVal& e = v.as_error();
        return make_thrown_error(e.name, e.message, s.span.line);
    }
    return make_thrown_error("Error", value_to_display(v), s.span.line);
}

TESVO_NOINLINE Result<Flow> Evaluator::run_catch(const CatchClause& clause, RuntimeError error) {
    BlockScope scope(*this);
    declare_binding(interp_, sym(clause.var, clause.sym),
                    Value::error(std::move(error.kind), std::move(error.message)), clause.error_ty);
    return exec_block(clause.body);
}

TESVO_NOINLINE Result<Flow> Evaluator::exec_try(const Stmt::Try& s) {
    Result<Flow> pending = exec_block(s.body);
    if (!pending.ok()) {
        RuntimeError error = pending.take_error();
        const CatchClause* clause = nullptr;
        for (const CatchClause& c : s.catches) {
            const std::string& kind = catch_kind(c);
            if (kind == "Error" || kind == error.kind) {
                clause = &c;
                break;
            }
        }
        if (clause) pending = run_catch(*clause, std::move(error));
        else pending = std::move(error);
    }
    if (s.finally_body) {
        // A finally that fails, breaks, continues or emits decides the outcome.
        Result<Flow> fin = exec_block(*s.finally_body);
        if (!fin.ok() || !fin->is_normal()) return fin;
    }
    return pending;
}

}  // namespace tesvo
