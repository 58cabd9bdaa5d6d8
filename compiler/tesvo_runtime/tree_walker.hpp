// The statements and expressions of a tree-walking executor, written once for
// tesvoi's tree walker and tesvoc's executor. A walker derives from
// TreeWalker<Itself> and supplies its state through these members (the base
// is its friend, so they may be private):
//   const Binding* find_var(Symbol) const      the visible binding of a name
//   Binding& declare_var(Symbol, Value&&, const SemaType* stable)
//   void open_scope(), void close_scope()
//   Symbol sym(const std::string&, uint32_t& slot), Symbol sym(const Expr::Var&)
//   bool coerce_into(Value&, const SemaType&)  fit a value to a declared type
//   Done exec_assign(const Stmt::Assign&)
//   bool eval_call(const Expr::Call&, Value& out)
//   Value string_literal(const Expr::StringLit&)
//   static constexpr IndexReach kIndexReach   which kinds take a position
//   bool tracing() const, void trace_statement(const Stmt&, size_t),
//   void trace_declaration(const std::string&)
//   void console_text(std::string_view), void console_clear_screen(),
//   void console_pause_with(std::optional<std::string_view>),
//   Value console_read(const Value* prompt)
// and sets sym_math_, sym_E_ and sym_PI_ when it starts. The hot paths pass a
// byte (Done) and values by reference instead of Result records, which keeps
// the frames of the recursion small.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/inline.hpp"
#include "tesvo_ast/node_kinds.hpp"
#include "tesvo_ast/types.hpp"
#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/convert.hpp"
#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

template <class W>
class TreeWalker {
public:
    // How a statement ended: on Fail the error is in error_, on Return the
    // emitted value in ret_, each taken by whoever handles it.
    enum class Done : uint8_t { Normal, Break, Continue, Return, Fail };

    // The statements in a new scope, closed on every way out.
    Result<Flow> exec_block(const StmtList& statements) { return to_result(block(statements), error_, ret_); }
    Result<Value> eval_expression(const Expr& expr) {
        Value v;
        if (!eval(expr, v)) return std::move(error_);
        return v;
    }
    // value_to_display of the expression's value.
    Result<std::string> eval_to_text(const Expr& expr) {
        Value v;
        if (!eval(expr, v)) return std::move(error_);
        return value_to_display(v);
    }
    // The value into `out`, or false with the error kept (see take_error).
    bool eval(const Expr& expr, Value& out);
    RuntimeError take_error() { return std::move(error_); }
    // Unwraps a library result into `out`, or keeps its error.
    bool take(Result<Value>&& r, Value& out) {
        if (!r.ok()) return error(r.take_error());
        out = r.take_value();
        return true;
    }

protected:
    W& self() { return static_cast<W&>(*this); }
    const W& self() const { return static_cast<const W&>(*this); }

    Done fail(RuntimeError e) {
        error_ = std::move(e);
        return Done::Fail;
    }
    bool error(RuntimeError e) {
        error_ = std::move(e);
        return false;
    }
    static Result<Flow> to_result(Done d, RuntimeError& error, Value& ret) {
        switch (d) {
            case Done::Normal: return Flow::normal();
            case Done::Break: return Flow::break_();
            case Done::Continue: return Flow::continue_();
            case Done::Return: return Flow::return_(std::move(ret));
            case Done::Fail: break;
        }
        return std::move(error);
    }

    // ---- statements ------------------------------------------------------------
    Done block(const StmtList& statements) {
        Scoped scope(self());
        return list(statements);
    }
    Done list(const StmtList& statements) {
        for (size_t i = 0; i < statements.size(); ++i) {
            const Done d = exec(statements[i], i);
            if (d != Done::Normal) return d;
        }
        return Done::Normal;
    }
    Done exec(const Stmt& stmt, size_t position);
    Done exec_var_decl(const Stmt::VarDecl& s);
    // True when it ran the assignment (its outcome in `done`). The shape test
    // is inline: most assignments are no `s = s + x`.
    bool append_in_place(const Stmt::Assign& s, Symbol target, Done& done) {
        const Expr::Binary* add = s.value.template get_if<Expr::Binary>();
        if (!add || add->op != BinaryOp::Add || !add->left || !add->right) return false;
        return append_text(*add, target, done);
    }
    bool append_text(const Expr::Binary& add, Symbol target, Done& done);
    // `x = value` (compound forms arrive rewritten): a text append in place
    // when it applies, else the value stored.
    Done assign_plain(const Stmt::Assign& s) {
        const Symbol target = self().sym(s.target, s.sym);
        if (Done done; append_in_place(s, target, done)) return done;
        Value v;
        if (!eval(s.value, v)) return Done::Fail;
        return store_plain(target, std::move(v));
    }
    // The store of a plain assignment: converted to the binding's declared
    // type (conversion touches no variable, so the binding stays where it
    // is), or a new binding of type Unknown when the name has none.
    Done store_plain(Symbol target, Value v) {
        if (Binding* b = const_cast<Binding*>(self().find_var(target))) {
            if (!self().coerce_into(v, b->declared)) return Done::Fail;
            b->value = std::move(v);
        } else {
            self().declare_var(target, std::move(v), &plain_type(TypeKind::Unknown));
        }
        return Done::Normal;
    }
    bool sized_initial_value(const Stmt::VarDecl& s, Value& v);
    Done exec_console(const Stmt::Console& s);
    Done exec_if(const Stmt::If& s);
    bool label_matches(const CaseLabel& label, const Value& subject, bool& hit);
    Done exec_switch(const Stmt::Switch& s);
    Done exec_while(const Stmt::While& s);
    Done exec_do_while(const Stmt::DoWhile& s);
    Done exec_for(const Stmt::For& s);
    Done exec_foreach(const Stmt::ForEach& s);
    Done exec_emit(const Stmt::Emit& s);
    Done exec_throw(const Stmt::Throw& s);
    Done exec_try(const Stmt::Try& s);
    Done run_catch(const CatchClause& clause, RuntimeError&& error);

    // ---- expressions ---------------------------------------------------------------
    // eval with literals and variables handled inline.
    TESVO_ALWAYS_INLINE bool eval_leaf(const Expr& expr, Value& out) {
        const Expr::Node& n = expr.node;
        switch (n.index()) {
            case kIntLit: out = Value::integer(std::get_if<Expr::IntLit>(&n)->value); return true;
            case kDoubleLit: out = Value::float64(std::get_if<Expr::DoubleLit>(&n)->value); return true;
            case kVar: {
                const Binding* b = self().find_var(self().sym(*std::get_if<Expr::Var>(&n)));
                if (b) out = b->value;
                else out = Value();
                return true;
            }
            default: return eval(expr, out);
        }
    }
    bool eval_opt(const ExprPtr& e, Value& out) {
        if (!e) {
            out = Value();
            return true;
        }
        return eval(*e, out);
    }
    // The truth of a condition (is_true of its value), with comparisons,
    // `&&`, `||` and `!` worked out without making their Bool values.
    // `depth` counts left operands entered: past a few, the value path (which
    // walks long chains without recursing) takes over.
    bool eval_cond(const Expr& e, bool& truth, unsigned depth = 0);
    bool eval_cond_opt(const ExprPtr& e, bool& truth, unsigned depth = 0) {
        if (!e) {
            truth = false;
            return true;
        }
        return eval_cond(*e, truth, depth);
    }
    bool eval_unary(const Expr::Unary& e, Value& out);
    bool eval_ternary(const Expr::Ternary& e, Value& out);
    bool eval_binary_chain(const Expr::Binary& top, Value& out);
    bool binary_step(const Expr::Binary& node, Value& acc);
    // A right operand: a literal into `r`, a variable or an element of one
    // read in place (`rp` points at it), anything else evaluated into `r`.
    TESVO_ALWAYS_INLINE bool right_operand(const Expr& re, Value& r, const Value*& rp) {
        switch (re.index()) {
            case kIntLit: r = Value::integer(std::get_if<Expr::IntLit>(&re.node)->value); return true;
            case kDoubleLit: r = Value::float64(std::get_if<Expr::DoubleLit>(&re.node)->value); return true;
            case kVar: {
                const Binding* b = self().find_var(self().sym(*std::get_if<Expr::Var>(&re.node)));
                if (b) rp = &b->value;
                return true;
            }
            case kIndex: return index_operand(*std::get_if<Expr::Index>(&re.node), r, rp);
            default: return eval(re, r);
        }
    }
    // is_true(acc op *rp) for the pairs that are not two Ints (rp is &r or
    // points at a value nothing changes meanwhile).
    TESVO_NOINLINE bool compare_slow(BinaryOp op, Value& acc, Value& r, const Value* rp, uint64_t line,
                                     bool& truth) {
        if (!double_binary_fast(op, acc, *rp) && !char_equality_fast(op, acc, *rp)) {
            if (rp != &r) r = *rp;
            if (!apply_operator(op, acc, std::move(r), line)) return false;
        }
        truth = is_true(acc);
        return true;
    }
    bool apply_operator(BinaryOp op, Value& acc, Value right, uint64_t line);
    bool eval_input(const Expr::InputCall& e, Value& out);
    bool eval_fstring(const Expr::FString& e, Value& out);
    bool eval_member(const Expr::Member& e, Value& out);
    // The value of an expression, read in place when it is a variable or an
    // element of one (ref points into the binding); other results are kept
    // in `holder`. Valid until the next step that can change a variable.
    bool eval_ref(const Expr& e, Value& holder, const Value*& ref);
    bool index_ref(const Expr::Index& e, Value& holder, const Value*& ref);
    TESVO_NOINLINE bool index_operand(const Expr::Index& e, Value& holder, const Value*& ref) {
        return index_ref(e, holder, ref);
    }
    bool eval_index(const Expr::Index& e, Value& out);
    bool eval_collection(const Expr::CollectionLit& e, Value& out);

    RuntimeError error_;  // the error of the step that returned Fail / false
    Value ret_;           // the value of the emit that returned Return
    std::vector<const Expr::Binary*> spine_;  // left spines of operator chains being walked
    std::string out_buf_;                     // console text being built (nested prints append)
    Symbol sym_math_ = kNoSymbol;
    Symbol sym_E_ = kNoSymbol;
    Symbol sym_PI_ = kNoSymbol;

private:
    // A scope open from construction to every way out.
    struct Scoped {
        explicit Scoped(W& w) : w(w) { w.open_scope(); }
        ~Scoped() { w.close_scope(); }
        W& w;
    };

    static constexpr size_t kIntLit = kExprKind<Expr::IntLit>;
    static constexpr size_t kDoubleLit = kExprKind<Expr::DoubleLit>;
    static constexpr size_t kVar = kExprKind<Expr::Var>;
    static constexpr size_t kIndex = kExprKind<Expr::Index>;
    static constexpr size_t kBinary = kExprKind<Expr::Binary>;
    static constexpr unsigned kCondDepth = 16;

    static const Value& void_value() {
        static const Value v;
        return v;
    }
    // An index expression that can change no variable and run no user code
    // (a literal, a variable, or one operator over those), so the indexed
    // value may be read in place while it is evaluated.
    static bool is_plain_index(const Expr& e) {
        if (e.index() <= kVar) return true;  // literals and Var
        if (const Expr::Binary* b = e.get_if<Expr::Binary>())
            return b->left && b->right && b->left->index() <= kVar && b->right->index() <= kVar;
        return false;
    }
};

// ---- statements ---------------------------------------------------------------------

template <class W>
typename TreeWalker<W>::Done TreeWalker<W>::exec(const Stmt& stmt, size_t position) {
    if (self().tracing()) self().trace_statement(stmt, position);
    const Stmt::Node& n = stmt.node;
    switch (n.index()) {
        case kStmtKind<Stmt::VarDecl>: return exec_var_decl(*std::get_if<Stmt::VarDecl>(&n));
        case kStmtKind<Stmt::Assign>: return self().exec_assign(*std::get_if<Stmt::Assign>(&n));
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

template <class W>
TESVO_NOINLINE typename TreeWalker<W>::Done TreeWalker<W>::exec_var_decl(const Stmt::VarDecl& s) {
    Value v;
    if (s.init && !eval(*s.init, v)) return Done::Fail;
    if (s.size_arg && !sized_initial_value(s, v)) return Done::Fail;
    if (!self().coerce_into(v, s.ty)) return Done::Fail;
    self().declare_var(self().sym(s.name, s.sym), std::move(v), &s.ty);
    if (self().tracing()) self().trace_declaration(s.name);
    return Done::Normal;
}

// `int a[n]` and `Vector<int> v(n)`: the length is checked against a list
// initializer, or gives n default elements when there is none (TQ92 before
// allocating when they would not fit).
template <class W>
TESVO_NOINLINE bool TreeWalker<W>::sized_initial_value(const Stmt::VarDecl& s, Value& v) {
    Value length;
    if (!eval(*s.size_arg, length)) return false;
    Status st = sized_declaration_value(v, std::move(length), s.ty, s.span.line);
    return st.ok() || error(st.take_error());
}

// `s = s + x` and `s += x` on a text variable: the text is read, x is
// evaluated, and when x left the variable holding that very text, the
// variable's share is dropped so the text is appended to without copying it.
// When x changed the variable (a call that assigns it), the text read first
// is used as the general path would. Same result either way (a text plus
// anything is a text, and a text fits String or Unknown).
template <class W>
bool TreeWalker<W>::append_text(const Expr::Binary& a, Symbol target, Done& done) {
    const Expr::Binary* add = &a;
    const Expr::Var* left = add->left->template get_if<Expr::Var>();
    if (!left || self().sym(*left) != target) return false;
    const Binding* before = self().find_var(target);
    if (!before || !before->value.is(ValueKind::String)) return false;
    if (!before->declared.is(TypeKind::String) && !before->declared.is(TypeKind::Unknown)) return false;
    Value text = before->value;
    Value r;
    if (!eval(*add->right, r)) {
        done = Done::Fail;
        return true;
    }
    Binding* b = const_cast<Binding*>(self().find_var(target));
    if (b && b->value.same_payload(text)) b->value = Value();
    Result<Value> sum = eval_binary(BinaryOp::Add, std::move(text), std::move(r), add->span.line);
    if (!sum.ok()) {
        done = fail(sum.take_error());
        return true;
    }
    done = store_plain(target, sum.take_value());
    return true;
}

template <class W>
TESVO_NOINLINE typename TreeWalker<W>::Done TreeWalker<W>::exec_console(const Stmt::Console& s) {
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
            self().console_text(std::string_view(out_buf_).substr(base));
            out_buf_.resize(base);
            if (base == 0 && out_buf_.capacity() > (size_t{1} << 20)) out_buf_.shrink_to_fit();
            return Done::Normal;
        }
        case ConsoleOp::Clear: self().console_clear_screen(); return Done::Normal;
        case ConsoleOp::Pause: {
            std::optional<std::string> message;
            if (!s.args.empty()) {
                Value v;
                if (!eval(s.args[0], v)) return Done::Fail;
                message = value_to_display(v);
            }
            std::optional<std::string_view> view;
            if (message) view = *message;
            self().console_pause_with(view);
            return Done::Normal;
        }
    }
    return Done::Normal;
}

template <class W>
TESVO_NOINLINE typename TreeWalker<W>::Done TreeWalker<W>::exec_if(const Stmt::If& first) {
    // An else-if chain is walked in a loop, however long. Each link still
    // gets the (otherwise empty) scope of the else block that holds it, all
    // closed when the statement ends.
    size_t links = 0;
    struct LinkScopes {
        W& w;
        size_t& n;
        ~LinkScopes() {
            for (; n > 0; --n) w.close_scope();
        }
    } link_scopes{self(), links};
    const Stmt::If* s = &first;
    for (;;) {
        bool c = false;
        if (!eval_cond(s->cond, c)) return Done::Fail;
        if (c) return block(s->then_body);
        if (!s->else_body) return Done::Normal;
        const StmtList& els = *s->else_body;
        if (els.size() != 1 || !els[0].is<Stmt::If>()) return block(els);
        self().open_scope();
        ++links;
        if (self().tracing()) self().trace_statement(els[0], 0);
        s = &els[0].as<Stmt::If>();
    }
}

template <class W>
TESVO_NOINLINE bool TreeWalker<W>::label_matches(const CaseLabel& label, const Value& subject, bool& hit) {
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

template <class W>
TESVO_NOINLINE typename TreeWalker<W>::Done TreeWalker<W>::exec_switch(const Stmt::Switch& s) {
    Scoped scope(self());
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

template <class W>
TESVO_NOINLINE typename TreeWalker<W>::Done TreeWalker<W>::exec_while(const Stmt::While& s) {
    for (;;) {
        bool c = false;
        if (!eval_cond(s.cond, c)) return Done::Fail;
        if (!c) return Done::Normal;
        const Done d = block(s.body);
        if (d == Done::Break) return Done::Normal;
        if (d == Done::Return || d == Done::Fail) return d;
    }
}

template <class W>
TESVO_NOINLINE typename TreeWalker<W>::Done TreeWalker<W>::exec_do_while(const Stmt::DoWhile& s) {
    for (;;) {
        const Done d = block(s.body);
        if (d == Done::Break) return Done::Normal;
        if (d == Done::Return || d == Done::Fail) return d;
        bool c = false;
        if (!eval_cond(s.cond, c)) return Done::Fail;
        if (!c) return Done::Normal;
    }
}

template <class W>
TESVO_NOINLINE typename TreeWalker<W>::Done TreeWalker<W>::exec_for(const Stmt::For& s) {
    Scoped loop(self());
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

    const Symbol var = self().sym(s.var, s.sym);
    const Binding* outer = self().find_var(var);
    const SemaType& counter_type = outer ? outer->declared.type() : plain_type(TypeKind::Int);
    // The loop's scope stays open while it runs, and so does the binding.
    Binding& counter = self().declare_var(var, counter_value(range.start), &counter_type);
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

template <class W>
TESVO_NOINLINE typename TreeWalker<W>::Done TreeWalker<W>::exec_foreach(const Stmt::ForEach& s) {
    Value coll;
    if (!eval(s.collection, coll)) return Done::Fail;
    ItemCursor items(std::move(coll));
    Scoped loop(self());
    const Symbol var = self().sym(s.var, s.sym);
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
            bound = &self().declare_var(var, std::move(item), &declared);
        }
        const Done d = block(s.body);
        if (d == Done::Break) break;
        if (d == Done::Return || d == Done::Fail) return d;
    }
    return Done::Normal;
}

template <class W>
TESVO_NOINLINE typename TreeWalker<W>::Done TreeWalker<W>::exec_emit(const Stmt::Emit& s) {
    Value v;
    if (s.value && !eval(*s.value, v)) return Done::Fail;
    ret_ = std::move(v);
    return Done::Return;
}

template <class W>
TESVO_NOINLINE typename TreeWalker<W>::Done TreeWalker<W>::exec_throw(const Stmt::Throw& s) {
    Value v;
    if (!eval(s.value, v)) return Done::Fail;
    return fail(thrown_error(v, s.span.line));
}

template <class W>
TESVO_NOINLINE typename TreeWalker<W>::Done TreeWalker<W>::run_catch(const CatchClause& clause,
                                                                    RuntimeError&& error) {
    Scoped scope(self());
    self().declare_var(self().sym(clause.var, clause.sym), caught_value(std::move(error)), &clause.error_ty);
    return block(clause.body);
}

template <class W>
TESVO_NOINLINE typename TreeWalker<W>::Done TreeWalker<W>::exec_try(const Stmt::Try& s) {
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

// ---- expressions ----------------------------------------------------------------------

template <class W>
bool TreeWalker<W>::eval(const Expr& expr, Value& out) {
    const Expr::Node& n = expr.node;
    switch (n.index()) {
        case kExprKind<Expr::IntLit>: out = Value::integer(std::get_if<Expr::IntLit>(&n)->value); return true;
        case kExprKind<Expr::FloatLit>: out = Value::float32(std::get_if<Expr::FloatLit>(&n)->value); return true;
        case kExprKind<Expr::DoubleLit>: out = Value::float64(std::get_if<Expr::DoubleLit>(&n)->value); return true;
        case kExprKind<Expr::CharLit>: out = Value::character(std::get_if<Expr::CharLit>(&n)->value); return true;
        case kExprKind<Expr::StringLit>: out = self().string_literal(*std::get_if<Expr::StringLit>(&n)); return true;
        case kExprKind<Expr::BoolLit>: out = Value::boolean(std::get_if<Expr::BoolLit>(&n)->value); return true;
        case kExprKind<Expr::Var>: {
            const Binding* b = self().find_var(self().sym(*std::get_if<Expr::Var>(&n)));
            if (b) out = b->value;
            else out = Value();
            return true;
        }
        case kExprKind<Expr::Unary>: return eval_unary(*std::get_if<Expr::Unary>(&n), out);
        case kExprKind<Expr::Binary>: return eval_binary_chain(*std::get_if<Expr::Binary>(&n), out);
        case kExprKind<Expr::Ternary>: return eval_ternary(*std::get_if<Expr::Ternary>(&n), out);
        case kExprKind<Expr::Group>: return eval_opt(std::get_if<Expr::Group>(&n)->inner, out);
        case kExprKind<Expr::InputCall>: return eval_input(*std::get_if<Expr::InputCall>(&n), out);
        case kExprKind<Expr::FString>: return eval_fstring(*std::get_if<Expr::FString>(&n), out);
        case kExprKind<Expr::Call>: return self().eval_call(*std::get_if<Expr::Call>(&n), out);
        case kExprKind<Expr::Member>: return eval_member(*std::get_if<Expr::Member>(&n), out);
        case kExprKind<Expr::Index>: return eval_index(*std::get_if<Expr::Index>(&n), out);
        case kExprKind<Expr::CollectionLit>: return eval_collection(*std::get_if<Expr::CollectionLit>(&n), out);
        default: out = Value(); return true;
    }
}

template <class W>
TESVO_NOINLINE bool TreeWalker<W>::eval_unary(const Expr::Unary& e, Value& out) {
    if (e.op == UnaryOp::Not) {
        bool t = false;
        if (!eval_cond_opt(e.operand, t)) return false;
        out = Value::boolean(!t);
        return true;
    }
    Value v;
    if (!eval_opt(e.operand, v)) return false;
    out = value_negate(std::move(v));
    return true;
}

template <class W>
TESVO_NOINLINE bool TreeWalker<W>::eval_ternary(const Expr::Ternary& e, Value& out) {
    bool c = false;
    if (!eval_cond_opt(e.cond, c)) return false;
    return eval_opt(c ? e.then : e.els, out);
}

template <class W>
bool TreeWalker<W>::eval_cond(const Expr& e, bool& truth, unsigned depth) {
    const Expr::Node& n = e.node;
    switch (n.index()) {
        case kExprKind<Expr::BoolLit>: truth = std::get_if<Expr::BoolLit>(&n)->value; return true;
        case kBinary: {
            const Expr::Binary& b = *std::get_if<Expr::Binary>(&n);
            if (!b.left || !b.right || depth >= kCondDepth) break;
            if (b.op == BinaryOp::And || b.op == BinaryOp::Or) {
                // A non-bool counts as false; the right side runs only when it decides.
                bool left = false;
                if (!eval_cond(*b.left, left, depth + 1)) return false;
                if (left == (b.op == BinaryOp::Or)) {
                    truth = left;
                    return true;
                }
                return eval_cond(*b.right, truth, depth);
            }
            if (!is_comparison(b.op)) break;
            Value acc;
            if (!eval_leaf(*b.left, acc)) return false;
            Value r;
            const Value* rp = &r;
            if (!right_operand(*b.right, r, rp)) return false;
            if (acc.is(ValueKind::Int) && rp->is(ValueKind::Int)) {
                truth = compare_doubles(b.op, static_cast<double>(acc.as_int()), static_cast<double>(rp->as_int()));
                return true;
            }
            return compare_slow(b.op, acc, r, rp, b.span.line, truth);
        }
        case kExprKind<Expr::Unary>: {
            const Expr::Unary& u = *std::get_if<Expr::Unary>(&n);
            if (u.op != UnaryOp::Not) break;
            if (!eval_cond_opt(u.operand, truth, depth)) return false;
            truth = !truth;
            return true;
        }
        case kExprKind<Expr::Group>: return eval_cond_opt(std::get_if<Expr::Group>(&n)->inner, truth, depth);
        default: break;
    }
    Value v;
    if (!eval(e, v)) return false;
    truth = is_true(v);
    return true;
}

// `a op b op c ...` nests to the left as deep as the chain is long: walk the
// left spine down to its first operand, then apply the operators upwards.
template <class W>
bool TreeWalker<W>::eval_binary_chain(const Expr::Binary& top, Value& out) {
    if (!top.left) {
        out = Value();
        return binary_step(top, out);
    }
    if (!top.left->template is<Expr::Binary>()) {
        // A single operator (the left operand is no chain); `out` is the
        // accumulator, as callers ignore it on failure.
        return eval_leaf(*top.left, out) && binary_step(top, out);
    }
    const Expr::Binary* bottom = &top;
    const size_t base = spine_.size();
    while (bottom->left) {
        const Expr::Binary* l = bottom->left->template get_if<Expr::Binary>();
        if (!l) break;
        spine_.push_back(bottom);
        bottom = l;
    }
    Value acc;
    bool ok = (bottom->left ? eval_leaf(*bottom->left, acc) : true) && binary_step(*bottom, acc);
    // Right operands may walk chains of their own above `base`; they leave
    // the spine as they found it.
    for (size_t i = spine_.size(); ok && i > base;) {
        --i;
        ok = binary_step(*spine_[i], acc);
    }
    spine_.resize(base);
    if (ok) out = std::move(acc);
    return ok;
}

template <class W>
bool TreeWalker<W>::binary_step(const Expr::Binary& node, Value& acc) {
    const BinaryOp op = node.op;
    if (op == BinaryOp::And || op == BinaryOp::Or) {
        // A non-bool counts as false; the right side runs only when it decides.
        const bool left = is_true(acc);
        if (left == (op == BinaryOp::Or)) {
            acc = Value::boolean(left);
            return true;
        }
        bool right = false;
        if (!eval_cond_opt(node.right, right)) return false;
        acc = Value::boolean(right);
        return true;
    }
    // A literal, a variable or an element of one is read where it is, without a copy.
    Value r;
    const Value* rp = &r;
    if (node.right && !right_operand(*node.right, r, rp)) return false;
    if (acc.is(ValueKind::Int) && rp->is(ValueKind::Int)) {
        if (int_binary_fast(op, acc, *rp)) return true;
    } else if (double_binary_fast(op, acc, *rp) || char_equality_fast(op, acc, *rp)) {
        return true;
    }
    if (rp != &r) r = *rp;
    return apply_operator(op, acc, std::move(r), node.span.line);
}

template <class W>
TESVO_NOINLINE bool TreeWalker<W>::apply_operator(BinaryOp op, Value& acc, Value right, uint64_t line) {
    return take(eval_binary(op, std::move(acc), std::move(right), line), acc);
}

template <class W>
TESVO_NOINLINE bool TreeWalker<W>::eval_input(const Expr::InputCall& e, Value& out) {
    // A prompt that fails is simply not shown.
    Value p;
    const bool prompt = e.input.prompt && eval(*e.input.prompt, p);
    out = self().console_read(prompt ? &p : nullptr);
    return true;
}

template <class W>
TESVO_NOINLINE bool TreeWalker<W>::eval_fstring(const Expr::FString& e, Value& out) {
    std::string text;
    for (const FStringPart& part : e.parts) {
        if (!part.is_interp) {
            text += part.text;
            continue;
        }
        // A part that fails shows as nothing.
        Value v;
        if (part.expr && eval(*part.expr, v)) append_display(text, v);
    }
    out = Value::string(std::move(text));
    return true;
}

template <class W>
TESVO_NOINLINE bool TreeWalker<W>::eval_member(const Expr::Member& e, Value& out) {
    const Symbol member = self().sym(e.member, e.sym);
    if (e.target && (member == sym_E_ || member == sym_PI_)) {
        // math.E and math.PI need no variable named math.
        const Expr::Var* v = e.target->template get_if<Expr::Var>();
        if (v && self().sym(*v) == sym_math_) {
            out = Value::float64(member == sym_E_ ? kMathE : kMathPI);
            return true;
        }
    }
    Value holder;
    const Value* target = &holder;
    if (e.target) {
        if (!eval_ref(*e.target, holder, target)) return false;
    }
    out = member_value(*target, e.member);
    return true;
}

template <class W>
bool TreeWalker<W>::eval_ref(const Expr& e, Value& holder, const Value*& ref) {
    if (const Expr::Var* v = e.get_if<Expr::Var>()) {
        const Binding* b = self().find_var(self().sym(*v));
        ref = b ? &b->value : &void_value();
        return true;
    }
    if (const Expr::Index* ix = e.get_if<Expr::Index>()) return index_ref(*ix, holder, ref);
    if (!eval(e, holder)) return false;
    ref = &holder;
    return true;
}

// target[index]: the element itself when the target holds it (no copy of
// it), else `holder` keeps the result.
template <class W>
bool TreeWalker<W>::index_ref(const Expr::Index& e, Value& holder, const Value*& ref) {
    Value target_holder;
    const Value* target = &target_holder;
    Value index;
    if (e.target && e.index && is_plain_index(*e.index)) {
        // The target is read where it is stored: nothing the index does can change it.
        if (!eval_ref(*e.target, target_holder, target) || !eval(*e.index, index)) return false;
    } else if (!eval_opt(e.target, target_holder) || !eval_opt(e.index, index)) {
        return false;
    }
    ref = element_ref_fast(*target, std::move(index), W::kIndexReach, e.span.line, holder, error_);
    if (!ref) return false;
    if (ref == &holder) return true;
    // An element of a value only held here lives on in `holder`.
    if (target == &target_holder) {
        holder = *ref;
        ref = &holder;
    }
    return true;
}

template <class W>
bool TreeWalker<W>::eval_index(const Expr::Index& e, Value& out) {
    Value holder;
    const Value* ref = nullptr;
    if (!index_ref(e, holder, ref)) return false;
    out = *ref;
    return true;
}

template <class W>
TESVO_NOINLINE bool TreeWalker<W>::eval_collection(const Expr::CollectionLit& e, Value& out) {
    if (!e.entries.empty()) {
        ValueMap map;
        for (const auto& [key_expr, value_expr] : e.entries) {
            Value key;
            Value value;
            if (!eval(key_expr, key) || !eval(value_expr, value)) return false;
            map.insert_or_assign(std::move(key), std::move(value));
        }
        out = Value::map(std::move(map));
        return true;
    }
    std::vector<Value> items;
    items.reserve(e.items.size());
    for (const Expr& item : e.items) {
        Value v;
        if (!eval(item, v)) return false;
        items.push_back(std::move(v));
    }
    out = items_literal(std::move(items), e.is_map);
    return true;
}

}  // namespace tesvo
