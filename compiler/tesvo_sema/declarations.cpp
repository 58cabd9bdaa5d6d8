// Checks of what declares names: variable declarations (with array
// dimensions and constants) and functions (parameters, return paths).
#include <limits>

#include "tesvo_ast/module.hpp"
#include "tesvo_sema/sema_internal.hpp"

namespace tesvo::sema {

namespace {

// The limit is inclusive: 1000000 is accepted and 1000001 gives TQ09. The TQ09 text in
// check_var_decl spells the same figure out by hand, so the two must be changed together.
constexpr int64_t kMaxFixedLength = 1000000;

// Compares plain ranges, so the result doesn't depend on the locale, and bytes outside ASCII are
// simply not letters.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Constant folding with checked 64-bit arithmetic: any overflow means "not a
// constant", never a wrapped value.
std::optional<int64_t> fold(BinaryOp op, int64_t l, int64_t r) {
    int64_t out = 0;
    switch (op) {
        case BinaryOp::Add:
            // The builtin returns true on overflow and leaves the wrapped result in `out`, which
            // is why `out` is given back only on the other path.
            if (__builtin_add_overflow(l, r, &out)) return std::nullopt;
            return out;
        case BinaryOp::Sub:
            if (__builtin_sub_overflow(l, r, &out)) return std::nullopt;
            return out;
        case BinaryOp::Mul:
            if (__builtin_mul_overflow(l, r, &out)) return std::nullopt;
            return out;
        case BinaryOp::Div:
        case BinaryOp::Mod:
            if (r == 0) return std::nullopt;
            // The smallest 64-bit value divided by -1 doesn't fit in 64 bits, and C++ leaves both
            // `/` and `%` undefined for it, so the test covers both operators. Otherwise division
            // truncates toward zero: -7 / 2 folds to -3 and -7 % 2 to -1.
            if (l == std::numeric_limits<int64_t>::min() && r == -1) return std::nullopt;
            return op == BinaryOp::Div ? l / r : l % r;
        case BinaryOp::Pow: {
            // Exponents from 0 to 32 are folded by repeated checked multiplication. 2 to the 10th
            // gives 1024 and an exponent of 0 gives 1, while 10 to the 19th overflows and 2 to the
            // 33rd is past the limit, so neither counts as a constant.
            if (r < 0 || r > 32) return std::nullopt;
            int64_t acc = 1;
            for (int64_t i = 0; i < r; ++i) {
                if (__builtin_mul_overflow(acc, l, &acc)) return std::nullopt;
            }
            return acc;
        }
        default:
            return std::nullopt;
    }
}

// The left spine of a binary chain, top first; the last node's left operand
// is not a Binary. Long chains (a + b + ...) are walked with loops.
std::vector<const Expr::Binary*> left_spine(const Expr& e) {
    // For `1 + 2 - 3` the result is the `-` node followed by the `+` node. It is empty if `e`
    // isn't a Binary, so callers test for that before they use back().
    std::vector<const Expr::Binary*> spine;
    const Expr* cur = &e;
    while (const auto* b = cur->get_if<Expr::Binary>()) {
        spine.push_back(b);
        cur = b->left.get();
    }
    return spine;
}

}  // namespace

// Accepts an ASCII letter or underscore followed by letters, digits or underscores. `_x1` passes;
// `1x`, `año` and the empty name don't.
bool is_valid_identifier(std::string_view name) {
    if (name.empty()) return false;
    if (!is_ascii_letter(name[0]) && name[0] != '_') return false;
    for (char c : name.substr(1)) {
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '_') return false;
    }
    return true;
}

// Folds integer literals, visible constants, negation, parentheses and the binary operators that
// `fold` knows. An empty result means the value isn't known here; nothing is reported, so each
// caller decides whether that is an error.
std::optional<int64_t> Sema::eval_const_int(const Expr& e) {
    if (const auto* lit = e.get_if<Expr::IntLit>()) return lit->value;
    if (const auto* v = e.get_if<Expr::Var>()) {
        // The constant visible here, not any constant of that name.
        const VarInfo* info = scopes_.find(v->name);
        // const_value is itself empty for a constant whose initializer didn't fold, so such a
        // constant isn't usable as a fixed length either.
        if (info && info->is_const) return info->const_value;
        return std::nullopt;
    }
    if (const auto* u = e.get_if<Expr::Unary>()) {
        if (u->op != UnaryOp::Neg) return std::nullopt;
        auto value = eval_const_int(*u->operand);
        // Negating the smallest 64-bit value would overflow, so it is treated as not constant.
        if (!value || *value == std::numeric_limits<int64_t>::min()) return std::nullopt;
        return -*value;
    }
    if (const auto* g = e.get_if<Expr::Group>()) return eval_const_int(*g->inner);
    if (e.is<Expr::Binary>()) {
        auto spine = left_spine(e);
        // Starts at the deepest left operand and works back up the spine. For `2 * 3 + 4` acc goes
        // from 2 to 6 with the `*` node and to 10 with the `+` node. The loop tests acc before it
        // steps, so an overflow or a division by zero ends the folding with an empty result.
        auto acc = eval_const_int(*spine.back()->left);
        for (size_t i = spine.size(); acc && i-- > 0;) {
            auto right = eval_const_int(*spine[i]->right);
            if (!right) return std::nullopt;
            acc = fold(spine[i]->op, *acc, *right);
        }
        return acc;
    }
    return std::nullopt;
}

// Names one non-constant variable that a dimension depends on, for the TQ54 warning. It searches
// depth first, left to right, and stops at the first hit, so `n + m` gives `n`. A name missing
// from the scopes is not a hit. The view returned points into the expression, which must stay
// alive while it is used.
std::optional<std::string_view> Sema::find_mutable_dimension_var(const Expr& e) {
    if (const auto* v = e.get_if<Expr::Var>()) {
        const VarInfo* info = scopes_.find(v->name);
        if (info && !info->is_const) return std::string_view(v->name);
        return std::nullopt;
    }
    if (const auto* u = e.get_if<Expr::Unary>()) return find_mutable_dimension_var(*u->operand);
    if (const auto* g = e.get_if<Expr::Group>()) return find_mutable_dimension_var(*g->inner);
    if (e.is<Expr::Binary>()) {
        auto spine = left_spine(e);
        if (auto name = find_mutable_dimension_var(*spine.back()->left)) return name;
        for (size_t i = spine.size(); i-- > 0;) {
            if (auto name = find_mutable_dimension_var(*spine[i]->right)) return name;
        }
        return std::nullopt;
    }
    if (const auto* ix = e.get_if<Expr::Index>()) {
        if (auto name = find_mutable_dimension_var(*ix->target)) return name;
        return find_mutable_dimension_var(*ix->index);
    }
    if (const auto* t = e.get_if<Expr::Ternary>()) {
        if (auto name = find_mutable_dimension_var(*t->cond)) return name;
        if (auto name = find_mutable_dimension_var(*t->then)) return name;
        return find_mutable_dimension_var(*t->els);
    }
    if (const auto* c = e.get_if<Expr::Call>()) {
        // The callee is searched as well: in `v.size()` it is a Member whose target is `v`, so a
        // mutable receiver is found even with no arguments.
        if (auto name = find_mutable_dimension_var(*c->callee)) return name;
        for (const Expr& arg : c->args) {
            if (auto name = find_mutable_dimension_var(arg)) return name;
        }
        return std::nullopt;
    }
    if (const auto* m = e.get_if<Expr::Member>()) return find_mutable_dimension_var(*m->target);
    if (const auto* lit = e.get_if<Expr::CollectionLit>()) {
        for (const Expr& item : lit->items) {
            if (auto name = find_mutable_dimension_var(item)) return name;
        }
        for (const auto& [key, value] : lit->entries) {
            if (auto name = find_mutable_dimension_var(key)) return name;
            if (auto name = find_mutable_dimension_var(value)) return name;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Walks the literal and its declared type side by side, one level for each dimension. For a 3 by 2
// array, `[[1, 2], [3], [4, 5]]` has the right outer length, but its second row gives TQ09. An
// initializer that isn't a collection literal has no length to compare here.
void Sema::check_array_literal_len(const Expr& e, const SemaType& ty, std::string_view name) {
    const auto* lit = e.get_if<Expr::CollectionLit>();
    if (!lit) return;
    if (ty.is(TypeKind::Array)) {
        if (lit->items.size() != ty.length) {
            report(ErrorCode::TQ09,
                   cat("el arreglo '", name, "' se declaró con longitud ", ty.length,
                       " pero el literal tiene ", lit->items.size(), " elemento(s)"),
                   lit->span);
        }
    } else if (!ty.is(TypeKind::Vector)) {
        return;
    }
    const SemaType& element = ty.element();
    for (const Expr& item : lit->items) check_array_literal_len(item, element, name);
}

// Completes the declaration in place while checking it. The order of the steps matters: the type
// must be folded before it goes into scope, and the entry must exist before the initializer is
// checked and the variable marked as initialized. Most errors don't stop the steps that follow.
void Sema::check_var_decl(Stmt::VarDecl& d) {
    // 1. Name.
    if (!is_valid_identifier(d.name)) {
        report(ErrorCode::TQ05, cat("'", d.name, "' no es un identificador válido"), d.name_span);
    }

    // 2. Dimensions fold into the type; K allows the literal-length check.
    bool check_literal = true;
    if (!d.dims.empty()) {
        if (d.is_auto) {
            report(ErrorCode::TQ08,
                   cat("'auto ", d.name, "' no puede declarar dimensiones; escribe el tipo base"),
                   d.name_span);
        } else {
            // Runs parallel to d.dims. A slot stays empty for a dimension that didn't fold and for
            // one written without a length, but just the former goes into non_constant.
            std::vector<std::optional<int64_t>> values(d.dims.size());
            std::vector<size_t> non_constant;
            for (size_t i = 0; i < d.dims.size(); ++i) {
                if (!d.dims[i]) continue;
                values[i] = eval_const_int(*d.dims[i]);
                if (!values[i]) non_constant.push_back(i);
            }
            for (size_t i : non_constant) {
                if (auto var = find_mutable_dimension_var(*d.dims[i])) {
                    report(ErrorCode::TQ54,
                           cat("la dimensión usa la variable mutable '", *var,
                               "', así que el arreglo será dinámico; si esperabas una longitud "
                               "fija, declara el tamaño como const"),
                           d.dims[i]->span(), Severity::Warning);
                }
            }
            // With a non-constant `n`, `[n][3]` is allowed, while `[3][n]` and `[n][n]` give TQ53.
            // The literal check is then turned off, because the folded type below no longer states
            // the lengths that were written.
            if (non_constant.size() > 1 || (non_constant.size() == 1 && non_constant[0] != 0)) {
                report(ErrorCode::TQ53,
                       "solo se admite una dimensión dinámica y debe ser la dimensión exterior; "
                       "las dimensiones internas deben ser constantes (TQ53)",
                       d.name_span);
                check_literal = false;
            } else if (non_constant.size() == 1) {
                // The expression moves to size_arg for step 6, and the null left in its place
                // makes the folding loop build a Vector. The slot itself stays, so d.dims remains
                // non-empty for steps 7 to 9.
                d.size_arg = std::move(d.dims[0]);
                d.dims[0] = ExprPtr();
            }
            SemaType ty = d.ty;
            // Wraps the base type from the last dimension to the first, which leaves the first one
            // outermost. `int` with `[2][3]` becomes an array of 3 ints, then an array of 2 of
            // those; with a dynamic `[n][3]` the outer layer is a Vector.
            for (size_t i = d.dims.size(); i-- > 0;) {
                if (!d.dims[i]) {
                    ty = SemaType::of(TypeKind::Vector, std::move(ty));
                } else if (values[i] && *values[i] >= 1 && *values[i] <= kMaxFixedLength) {
                    ty = SemaType::array(std::move(ty), static_cast<uint64_t>(*values[i]));
                } else {
                    report(ErrorCode::TQ09,
                           "la longitud de un arreglo fijo debe ser una constante entera positiva "
                           "(máximo 1 000 000)",
                           d.dims[i]->span());
                    // Length 1 stands in for the bad one so the type keeps its nesting and later
                    // checks can go on. Comparing a literal with it would give a misleading second
                    // TQ09, hence check_literal.
                    ty = SemaType::array(std::move(ty), 1);
                    check_literal = false;
                }
            }
            d.ty = std::move(ty);
        }
    }

    // 3. Unknown type.
    if (auto unknown = find_unknown_type_name(d.ty, structs_)) {
        report(ErrorCode::TQ15, cat("el tipo '", *unknown, "' no existe"), d.span);
    }

    // 4. Declaration.
    bool entered = false;
    if (scopes_.find_innermost(d.name)) {
        report(ErrorCode::TQ04, cat("la variable '", d.name, "' ya está declarada en este bloque"),
               d.name_span);
    } else if (scopes_.depth() > 0) {
        // Goes in as not yet initialized, so an initializer that mentions its own variable meets
        // this entry without a value. `entered` stays false for a redeclaration, which keeps the
        // steps below from overwriting the type or constant value of the earlier variable.
        scopes_.enter(d.name, VarInfo{d.ty, d.is_const, false, std::nullopt});
        entered = true;
    }

    // 5. Initializer.
    if (d.init) {
        const Expr& init = *d.init;
        if (d.is_auto) {
            // The type is read quietly, since the same expression is inferred in full just below.
            // If it can't be told, the variable becomes a String.
            OptType resolved = static_expr_type(init);
            d.ty = resolved ? std::move(*resolved) : SemaType(TypeKind::String);
            // The variable's own entry takes the resolved type too, so later
            // uses (a condition, a thrown value) see it rather than `auto`.
            if (entered) {
                if (VarInfo* own = scopes_.find_innermost(d.name)) own->ty = d.ty;
            }
        }
        OptType t = infer_expr_type(init, false);
        if (t && !types_compatible(d.ty, *t)) {
            report(ErrorCode::TQ07,
                   cat("no se puede asignar '", type_name_text(*t), "' a la variable '", d.name,
                       "' de tipo '", type_name_text(d.ty), "'"),
                   init.span());
        }
        if (check_literal) check_array_literal_len(init, d.ty, d.name);
        // Comes after the initializer has been inferred; marking earlier would let the variable
        // count as initialized within its own initializer.
        mark_initialized(d.name);
    }

    // 6. Size of a dynamic array or vector.
    if (d.size_arg) {
        const Expr& size = *d.size_arg;
        OptType t = infer_expr_type(size, false);
        if (t && !is_numeric_or_auto(t->kind)) {
            report(ErrorCode::TQ17, "la longitud de un arreglo dinámico debe ser numérica",
                   size.span());
        }
        // A size moved here in step 2 had failed to fold, so it can't be a plain literal. This
        // test is for a size_arg the declaration already carried.
        if (const auto* lit = size.get_if<Expr::IntLit>(); lit && lit->value < 1) {
            report(ErrorCode::TQ09, "la longitud de un arreglo dinámico debe ser mayor que 0",
                   size.span());
        }
        mark_initialized(d.name);
    }

    // 7. Dimensions give the variable a value.
    if (!d.dims.empty()) mark_initialized(d.name);

    // 8. Constant value, kept on the declaration's own entry.
    std::optional<int64_t> const_value;
    // `const N = 4 * 2` stores 8, and a later dimension `[N]` reads it back through
    // eval_const_int.
    if (d.is_const && d.dims.empty() && d.init) {
        const_value = eval_const_int(*d.init);
        if (const_value && entered) {
            if (VarInfo* own = scopes_.find_innermost(d.name)) own->const_value = const_value;
        }
    }

    // 9. Top-level variables are what functions start from.
    if (!in_function_ && scopes_.depth() == top_level_depth_) {
        // Dimensions count as a value even if they were the only thing given, matching step 7. The
        // depth test above keeps variables of nested blocks out of globals_.
        bool has_value = d.init || d.size_arg || !d.dims.empty();
        globals_[d.name] = VarInfo{d.ty, d.is_const, has_value, const_value};
    }
}

// Checks one function or method body in a fresh scope. Fields, `self` and parameters are entered
// in that order into the same scope, so a later name replaces an earlier one: a parameter hides a
// field of its name, and a declared `self` takes the place of the default entry. Globals come
// last, through the fallback. Plain functions pass null for both pointers.
void Sema::check_function(FunctionDecl& fn, const std::vector<FieldDecl>* fields,
                          const std::string* struct_name) {
    scopes_.clear();
    scopes_.push();
    scopes_.set_fallback(&globals_);
    if (fields) {
        for (const FieldDecl& f : *fields) scopes_.enter(f.name, VarInfo{f.ty, false, true, {}});
    }
    if (struct_name) {
        scopes_.enter("self", VarInfo{SemaType::structure(*struct_name), false, true, {}});
    }

    // The state of the surrounding check is put aside and restored at the end. The counters start
    // at zero so that loops and switches outside this body don't count for it. return_ty_ is
    // assigned right after the move, so it needs no reset.
    bool saved_in_function = in_function_;
    OptType saved_return = std::move(return_ty_);
    uint64_t saved_loops = loop_depth_;
    uint64_t saved_switches = switch_depth_;
    in_function_ = true;
    return_ty_ = fn.return_ty;
    loop_depth_ = 0;
    switch_depth_ = 0;

    std::unordered_set<std::string_view> seen;
    for (const Param& p : fn.params) {
        if (!seen.insert(p.name).second) {
            report(ErrorCode::TQ35, cat("el parámetro '", p.name, "' está repetido"), p.span);
        }
        if (auto unknown = find_unknown_type_name(p.ty, structs_)) {
            report(ErrorCode::TQ15, cat("el tipo '", *unknown, "' no existe"), p.span);
        }
        // A repeated parameter is entered as well, and the last one's type is what the body sees.
        scopes_.enter(p.name, VarInfo{p.ty, false, true, {}});
    }

    check_block(fn.body);

    // TQ30 needs a return type other than Void, an `emit` somewhere in the body and a path that
    // ends without one. A body of just `if (c) { emit 1; }` meets all three, since the `if` has no
    // else.
    if (return_ty_ && !return_ty_->is(TypeKind::Void) && !fn.body.empty()) {
        bool emits = false;
        for (const Stmt& s : fn.body) {
            if (contains_emit(s)) {
                emits = true;
                break;
            }
        }
        if (emits && !all_paths_return(fn.body)) {
            report(ErrorCode::TQ30,
                   cat("la función '", fn.name, "' no devuelve un valor en todas sus rutas"),
                   statement_span(fn.body.back()));
        }
    }

    // Closing the scope also drops the copies of globals that find_for_update placed in it. The
    // fallback is then removed so later lookups outside functions don't reach globals_ by this
    // route.
    scopes_.pop();
    scopes_.set_fallback(nullptr);
    in_function_ = saved_in_function;
    return_ty_ = std::move(saved_return);
    loop_depth_ = saved_loops;
    switch_depth_ = saved_switches;
}

// Judges a list by its last statement alone. An `emit` or `throw` settles it, and an `if` needs an
// else and both branches to return. For a `try`, a returning finally block is enough; otherwise
// its body is followed. Loops give false even with an `emit` inside, as their body may not run.
bool all_paths_return(const StmtList& stmts) {
    const StmtList* list = &stmts;
    for (;;) {
        if (list->empty()) return false;
        const Stmt& last = list->back();
        if (last.is<Stmt::Emit>() || last.is<Stmt::Throw>()) return true;
        if (const auto* s = last.get_if<Stmt::If>()) {
            if (!s->else_body || !all_paths_return(s->then_body)) return false;
            // Continuing with the else branch keeps a long else-if chain from deepening the
            // recursion; only the then branches are called recursively.
            list = &*s->else_body;
            continue;
        }
        if (const auto* s = last.get_if<Stmt::Try>()) {
            if (s->finally_body && all_paths_return(*s->finally_body)) return true;
            list = &s->body;
            continue;
        }
        return false;
    }
}

namespace {

// Calls contains_emit, which calls back here for nested bodies, so the recursion goes as deep as
// the blocks are nested.
bool any_emit(const StmtList& stmts) {
    for (const Stmt& s : stmts) {
        if (contains_emit(s)) return true;
    }
    return false;
}

}  // namespace

// Asks whether an `emit` occurs in the statement or its nested bodies, not whether it is reached.
// An `if` without else can be true here and still fail all_paths_return, and that difference is
// what check_function reports. A `throw` doesn't count.
bool contains_emit(const Stmt& stmt) {
    const Stmt* cur = &stmt;
    for (;;) {
        if (cur->is<Stmt::Emit>()) return true;
        if (const auto* s = cur->get_if<Stmt::If>()) {
            if (any_emit(s->then_body)) return true;
            if (!s->else_body) return false;
            // An else-if chain is followed with the loop, not by recursion.
            if (s->else_body->size() == 1 && (*s->else_body)[0].is<Stmt::If>()) {
                cur = &(*s->else_body)[0];
                continue;
            }
            return any_emit(*s->else_body);
        }
        if (const auto* s = cur->get_if<Stmt::While>()) return any_emit(s->body);
        if (const auto* s = cur->get_if<Stmt::DoWhile>()) return any_emit(s->body);
        if (const auto* s = cur->get_if<Stmt::For>()) return any_emit(s->body);
        if (const auto* s = cur->get_if<Stmt::ForEach>()) return any_emit(s->body);
        if (const auto* s = cur->get_if<Stmt::Try>()) {
            if (any_emit(s->body)) return true;
            for (const CatchClause& c : s->catches) {
                if (any_emit(c.body)) return true;
            }
            return s->finally_body && any_emit(*s->finally_body);
        }
        return false;
    }
}

}  // namespace tesvo::sema
