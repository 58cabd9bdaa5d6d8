// Statement checks: blocks and their scopes, conditions, loops, switch
// labels, break/continue/emit placement, try/catch and throw.
#include <cstdio>

#include "tesvo_sema/sema_internal.hpp"

namespace tesvo::sema {

namespace {

// The text by which two `case` values are compared; only literals can
// collide (any other label gets a key of its own).
std::optional<std::string> case_label_key(const Expr& e) {
    // The prefix keeps literals of different kinds apart: 1 gives int:1 and "1" gives str:1, so
    // they do not count as duplicates.
    if (const auto* v = e.get_if<Expr::IntLit>()) return cat("int:", v->value);
    if (const auto* v = e.get_if<Expr::FloatLit>()) {
        char buf[32];
        // Nine significant digits tell any two floats apart, as seventeen do for doubles, while
        // 1.0 and 1.00 share a key. The longest text here is 6 characters of prefix, 15 of number
        // and the terminator, 22 of 32; for doubles it is 7 + 24 + 1, 32 of 40.
        std::snprintf(buf, sizeof buf, "float:%.9g", static_cast<double>(v->value));
        return std::string(buf);
    }
    if (const auto* v = e.get_if<Expr::DoubleLit>()) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "double:%.17g", v->value);
        return std::string(buf);
    }
    // The cast puts the character's number into the key: 'A' gives char:65.
    if (const auto* v = e.get_if<Expr::CharLit>()) return cat("char:", static_cast<uint32_t>(v->value));
    if (const auto* v = e.get_if<Expr::StringLit>()) return cat("str:", v->value);
    if (const auto* v = e.get_if<Expr::BoolLit>()) return cat("bool:", v->value ? "true" : "false");
    return std::nullopt;
}

// Which literal a `case` label must be for a switch over `ty`; nullopt when
// labels are not checked.
std::optional<size_t> required_label_kind(const OptType& ty) {
    if (!ty) return std::nullopt;
    // Building an empty literal and asking for its index keeps this in step with the order of
    // Expr's alternatives. All integer kinds share the IntLit label.
    if (is_integer_kind(ty->kind)) return Expr::Node(Expr::IntLit{}).index();
    switch (ty->kind) {
        case TypeKind::Char: return Expr::Node(Expr::CharLit{}).index();
        case TypeKind::String: return Expr::Node(Expr::StringLit{}).index();
        case TypeKind::Bool: return Expr::Node(Expr::BoolLit{}).index();
        default: return std::nullopt;
    }
}

// A bound without a type passes, so an expression already reported while being typed is not
// reported again as non-numeric.
bool accepted_bound(const OptType& t) { return !t || is_numeric_or_auto(t->kind); }

}  // namespace

// The prefilled variable goes into the table opened for the body. It therefore hides an outer
// variable of the same name and disappears with the body.
void Sema::check_block(StmtList& stmts, std::string_view prefill_name, const VarInfo* prefill) {
    scopes_.push();
    if (prefill) scopes_.enter(prefill_name, *prefill);
    for (Stmt& s : stmts) check_stmt(s);
    scopes_.pop();
}

void Sema::check_condition(const Expr& cond) {
    OptType t = infer_expr_type(cond, false);
    if (t && !t->is(TypeKind::Bool)) {
        report(ErrorCode::TQ23, cat("la condición debe ser booleana, no '", type_name_text(*t), "'"),
               cond.span());
    }
}

// Picks the check by the type of the variant alternative. A statement kind without a branch
// compiles and passes unchecked, so a new kind needs its own branch here.
void Sema::check_stmt(Stmt& stmt) {
    std::visit(
        [this](auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Stmt::VarDecl>) {
                check_var_decl(s);
            } else if constexpr (std::is_same_v<T, Stmt::Assign>) {
                check_assignment(s);
            } else if constexpr (std::is_same_v<T, Stmt::Console>) {
                // Here typing starts with `lenient` set, unlike the other statements in this file.
                for (const Expr& arg : s.args) infer_expr_type(arg, true);
            } else if constexpr (std::is_same_v<T, Stmt::ExprStmt>) {
                infer_expr_type(s.expr, false);
            } else if constexpr (std::is_same_v<T, Stmt::If>) {
                check_if_chain(s);
            } else if constexpr (std::is_same_v<T, Stmt::While>) {
                // Checked before the body, so an assignment inside the body does not count as
                // initializing a variable that the condition reads.
                check_condition(s.cond);
                ++loop_depth_;
                check_block(s.body);
                --loop_depth_;
            } else if constexpr (std::is_same_v<T, Stmt::DoWhile>) {
                ++loop_depth_;
                check_block(s.body);
                --loop_depth_;
                // Checked after the body, in the order of execution: variables assigned in the
                // body count as initialized, while names declared there are already out of scope.
                check_condition(s.cond);
            } else if constexpr (std::is_same_v<T, Stmt::For>) {
                check_for(s);
            } else if constexpr (std::is_same_v<T, Stmt::ForEach>) {
                // Typed before the loop variable exists, so a collection with the same name as the
                // variable still refers to the outer one.
                OptType t = infer_expr_type(s.collection, false);
                SemaType element = t ? iteration_element_type(*t) : SemaType(TypeKind::Unknown);
                // A written element type takes precedence over the one derived from the
                // collection.
                VarInfo var{s.elem_ty ? *s.elem_ty : std::move(element), false, true, {}};
                ++loop_depth_;
                check_block(s.body, s.var, &var);
                --loop_depth_;
            } else if constexpr (std::is_same_v<T, Stmt::Switch>) {
                check_switch(s);
            } else if constexpr (std::is_same_v<T, Stmt::Break>) {
                // Depth counters rather than flags, so leaving an inner loop or switch keeps the
                // outer one in force. Inside a switch in a loop both `break` and `continue` are
                // accepted; in a switch alone, only `break`.
                if (loop_depth_ == 0 && switch_depth_ == 0) {
                    report(ErrorCode::TQ20,
                           "`break` solo se puede usar dentro de un bucle o un switch", s.span);
                }
            } else if constexpr (std::is_same_v<T, Stmt::Continue>) {
                if (loop_depth_ == 0) {
                    report(ErrorCode::TQ21, "`continue` solo se puede usar dentro de un bucle",
                           s.span);
                }
            } else if constexpr (std::is_same_v<T, Stmt::Emit>) {
                check_emit(s);
            } else if constexpr (std::is_same_v<T, Stmt::Try>) {
                check_try(s);
            } else if constexpr (std::is_same_v<T, Stmt::Throw>) {
                check_throw(s);
            }
        },
        stmt.node);
}

void Sema::check_if_chain(Stmt::If& first) {
    // An else-if chain is walked with a loop: each link's else list holds
    // only the next `if`, so its (always empty) scope table is not opened.
    Stmt::If* s = &first;
    for (;;) {
        check_condition(s->cond);
        check_block(s->then_body);
        if (!s->else_body) return;
        StmtList& els = *s->else_body;
        // Only an else list made of exactly one `if` continues the chain. With any other content
        // the list is checked as a block with its own scope, which ends the walk.
        if (els.size() == 1) {
            if (auto* next = els[0].get_if<Stmt::If>()) {
                s = next;
                continue;
            }
        }
        check_block(els);
        return;
    }
}

void Sema::check_for(Stmt::For& s) {
    // Both bounds are typed before either is judged, so the errors of each come out, and two bad
    // bounds share one TQ29.
    OptType start = infer_expr_type(s.start, false);
    OptType end = infer_expr_type(s.end, false);
    if (!accepted_bound(start) || !accepted_bound(end)) {
        report(ErrorCode::TQ29, "los límites del `for` deben ser numéricos", s.span);
    }
    if (s.step) {
        const Expr& step = *s.step;
        OptType t = infer_expr_type(step, false);
        const auto* lit = step.get_if<Expr::IntLit>();
        // Only a literal integer 0 can be recognized here; a step held in a variable is checked
        // for its kind alone.
        if (lit && lit->value == 0) {
            report(ErrorCode::TQ22, "el paso del bucle no puede ser 0", step.span());
        } else if (t && !is_numeric_or_auto(t->kind)) {
            report(ErrorCode::TQ29, "el paso del bucle debe ser numérico", step.span());
        }
    }
    // The loop variable takes the type of the start bound, or int if that is unknown. The end and
    // step play no part: from 0 to 2.5 it stays an int.
    VarInfo var{start ? std::move(*start) : SemaType(TypeKind::Int), false, true, {}};
    ++loop_depth_;
    check_block(s.body, s.var, &var);
    --loop_depth_;
}

void Sema::check_switch(Stmt::Switch& s) {
    infer_expr_type(s.scrutinee, false);
    // The first pass reports errors in the scrutinee; this quiet one supplies the type that the
    // labels are held against.
    OptType switch_ty = static_expr_type(s.scrutinee);
    std::optional<size_t> required = required_label_kind(switch_ty);
    // One set for the whole switch, so a value repeated in a different clause is found too.
    std::unordered_set<std::string> keys;
    ++switch_depth_;
    for (CaseClause& clause : s.cases) {
        for (const CaseLabel& label : clause.labels) {
            if (label.is_range) {
                infer_expr_type(label.value, false);
                infer_expr_type(label.high, false);
                const auto* low = label.value.get_if<Expr::IntLit>();
                const auto* high = label.high.get_if<Expr::IntLit>();
                // Judged only when both ends are integer literals: 9 to 3 is reported, 3 to 3 is
                // accepted. Ranges then skip the tests below, so a single 4 next to a range from 1
                // to 5 is no duplicate.
                if (low && high && low->value > high->value) {
                    report(ErrorCode::TQ27, "el rango del `case` está invertido", label.value.span());
                }
                continue;
            }
            const Expr& e = label.value;
            infer_expr_type(e, false);
            // A label without a key, such as a name, is not compared. For the others, a failed
            // insertion means that the value was seen before.
            if (auto key = case_label_key(e); key && !keys.insert(std::move(*key)).second) {
                report(ErrorCode::TQ24, "ya existe un `case` con este valor", e.span());
            }
            // Compares node kinds, not types: over an integer switch a variable as label is
            // reported even if it holds an integer.
            if (required && e.index() != *required) {
                report(ErrorCode::TQ28, "el tipo del `case` no coincide con el tipo del `switch`",
                       e.span());
            }
        }
        check_block(clause.body);
    }
    // Still inside the raised switch depth, so `break` is allowed in the default body.
    if (s.default_body) check_block(*s.default_body);
    --switch_depth_;
}

void Sema::check_emit(Stmt::Emit& s) {
    if (!in_function_) {
        report(ErrorCode::TQ37, "`emit` solo se puede usar dentro de una función", s.span);
        if (s.value) infer_expr_type(*s.value, false);
        return;
    }
    // This test also guards the later use of *return_ty_. As in the case above, the value is typed
    // before returning so that its own errors are not lost.
    if (!return_ty_ || return_ty_->is(TypeKind::Void)) {
        report(ErrorCode::TQ36, "no se puede usar `emit` en una función sin tipo de retorno", s.span);
        if (s.value) infer_expr_type(*s.value, false);
        return;
    }
    if (!s.value) return;
    OptType t = infer_expr_type(*s.value, false);
    if (t && !types_compatible(*return_ty_, *t)) {
        report(ErrorCode::TQ14,
               cat("el valor emitido es '", type_name_text(*t), "' pero la función devuelve '",
                   type_name_text(*return_ty_), "'"),
               s.value->span());
    }
}

void Sema::check_try(Stmt::Try& s) {
    // Raised for the protected body alone; the catch and finally bodies are checked at the
    // surrounding depth.
    ++try_depth_;
    check_block(s.body);
    --try_depth_;
    for (CatchClause& c : s.catches) {
        // Struct and error types bring their own name, which is then tested; any other type is
        // treated as `Error`.
        std::string name = "Error";
        if (c.error_ty.is(TypeKind::Struct) || c.error_ty.is(TypeKind::ErrorType)) {
            name = c.error_ty.name;
        }
        if (!is_error_kind_name(name)) {
            report(ErrorCode::TQ45, cat("'", name, "' no es un tipo de Error válido"), c.span);
        }
        // The name is moved only here, after the report above has used it. The variable is entered
        // even for a rejected type, so uses of it in the catch body are not reported as undefined.
        VarInfo var{SemaType::error_type(std::move(name)), false, true, {}};
        check_block(c.body, c.var, &var);
    }
    if (s.finally_body) check_block(*s.finally_body);
}

void Sema::check_throw(Stmt::Throw& s) {
    // Three ways to qualify: a variable of error type, a call whose callee is an error kind name,
    // or any value typed as a struct or error. Unlike the other checks, an unknown type does not
    // pass, so throwing an undefined variable gives both that error and TQ43.
    OptType t = infer_expr_type(s.value, false);
    bool accepted = false;
    if (const auto* v = s.value.get_if<Expr::Var>()) {
        const VarInfo* info = scopes_.find(v->name);
        accepted = info && info->ty.is(TypeKind::ErrorType);
    }
    if (!accepted) {
        if (const auto* c = s.value.get_if<Expr::Call>()) {
            const auto* callee = c->callee ? c->callee->get_if<Expr::Var>() : nullptr;
            accepted = callee && is_error_kind_name(callee->name);
        }
    }
    if (!accepted && t) {
        accepted = t->is(TypeKind::Struct) || t->is(TypeKind::ErrorType);
    }
    if (!accepted) {
        report(ErrorCode::TQ43, "`lanzar` requiere un valor de tipo Error", s.span);
    }
}

}  // namespace tesvo::sema
