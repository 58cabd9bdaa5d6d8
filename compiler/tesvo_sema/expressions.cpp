// Expression typing (reporting and quiet), member access with the module
// import check, and the three assignment forms.
#include "tesvo_ast/module.hpp"
#include "tesvo_sema/sema_internal.hpp"

namespace tesvo::sema {

namespace {

// Leans on the order in which BinaryOp lists its operators: Eq and every one after it count as
// giving a truth value. Where a new operator is placed in that list therefore decides its quiet
// type in static_binary_type.
bool is_logic_or_comparison(BinaryOp op) { return op >= BinaryOp::Eq; }

// Character and string literals are left out, so infer_binary rejects "a" + 5 but accepts "a" +
// 'b'. A literal wrapped in a Group node does not count as plain either.
bool is_plain_literal(const Expr& e) {
    return e.is<Expr::IntLit>() || e.is<Expr::FloatLit>() || e.is<Expr::DoubleLit>() ||
           e.is<Expr::BoolLit>();
}

// The element reached by indexing a value of type `t`, as `Index` types it.
SemaType indexed_type(const SemaType& t) {
    if (t.is(TypeKind::String)) return SemaType(TypeKind::Char);
    // A map has to be caught before the fall-through: indexing it gives the value type, while
    // iteration_element_type gives what a loop over the collection would see.
    if (t.is(TypeKind::MapType)) return t.map_value();
    return iteration_element_type(t);
}

}  // namespace

// An absent name gives nullopt, which the callers in this file pass on as a type that is not
// known, without a report.
OptType find_field_type(const std::vector<FieldDecl>& fields, std::string_view name) {
    for (const FieldDecl& f : fields) {
        if (f.name == name) return f.ty;
    }
    return std::nullopt;
}

namespace {
// The type of a literal (variants IntLit to BoolLit).
SemaType literal_type(const Expr& e) {
    // Indexed by the variant position of the node, so the entries must stay in the order of Expr's
    // alternatives: a CharLit sits at 3 and gives Char. Callers test index() <= 5 first; a larger
    // index would read past the table.
    static constexpr TypeKind kinds[] = {TypeKind::Int,  TypeKind::Float,  TypeKind::Double,
                                         TypeKind::Char, TypeKind::String, TypeKind::Bool};
    return SemaType(kinds[e.index()]);
}
}  // namespace

// Reports errors while it types. The result is nullopt when no type can be worked out, and the
// unary, condition and assignment checks skip such a value, so one mistake does not set off
// follow-up errors. `lenient` is carried down to binary_result_type: unary operators, groups,
// ternary branches and member targets hand it on, while ternary conditions, indexes,
// interpolations and literal items start again with false.
OptType Sema::infer_expr_type(const Expr& e, bool lenient) {
    if (e.index() <= 5) return literal_type(e);
    if (const auto* v = e.get_if<Expr::Var>()) {
        if (const VarInfo* info = scopes_.find(v->name)) {
            // A read before initialization is reported, yet the declared type is still returned,
            // so the enclosing expression is checked as usual.
            if (!info->initialized) report(uninitialized_variable_error(v->name, v->span));
            return info->ty;
        }
        // A module name is no variable, but the Member case below types its target through here
        // first. Staying silent leaves the import question to check_module_use.
        if (!is_builtin_module_name(v->name)) report(undefined_variable_error(v->name, v->span));
        return std::nullopt;
    }
    if (const auto* u = e.get_if<Expr::Unary>()) {
        OptType t = infer_expr_type(*u->operand, lenient);
        if (u->op == UnaryOp::Not) {
            if (t && !t->is(TypeKind::Bool)) {
                report(incompatible_operands_error("!", type_name_text(*t), "bool", u->span));
            }
            // The result is bool even after a report: !5 gives one error and the surrounding
            // condition still sees a bool.
            return SemaType(TypeKind::Bool);
        }
        if (t && !is_numeric_or_auto(t->kind)) {
            report(incompatible_operands_error("-", type_name_text(*t), "numérico", u->span));
        }
        return t;
    }
    if (e.is<Expr::Binary>()) return infer_binary(e, lenient);
    if (const auto* t = e.get_if<Expr::Ternary>()) {
        // Typed for its reports alone; the result depends only on the two branches.
        infer_expr_type(*t->cond, false);
        // The branches are typed in separate statements because C++ leaves the order of argument
        // evaluation open. As direct arguments their reports could come out of source order; the
        // quiet twin reports nothing and can nest the calls.
        OptType a = infer_expr_type(*t->then, lenient);
        OptType b = infer_expr_type(*t->els, lenient);
        return common_numeric_type(a, b);
    }
    if (const auto* g = e.get_if<Expr::Group>()) return infer_expr_type(*g->inner, lenient);
    if (e.is<Expr::InputCall>()) return SemaType(TypeKind::String);
    if (const auto* f = e.get_if<Expr::FString>()) {
        for (const FStringPart& part : f->parts) {
            if (part.is_interp && part.expr) infer_expr_type(*part.expr, false);
        }
        return SemaType(TypeKind::String);
    }
    if (const auto* c = e.get_if<Expr::Call>()) return check_call(*c);
    if (const auto* m = e.get_if<Expr::Member>()) {
        // Two passes over the target: this one reports and its result is dropped, the next one
        // supplies the type quietly. In a.b.c the quiet type of a.b is kept in the memo, so longer
        // chains do not work it out again at each level.
        infer_expr_type(*m->target, lenient);
        OptType t = static_expr_type(*m->target);
        return check_module_use(*m->target, m->member, t, m->span);
    }
    if (const auto* ix = e.get_if<Expr::Index>()) {
        OptType r = infer_expr_type(*ix->target, false);
        infer_expr_type(*ix->index, false);
        if (r) return indexed_type(*r);
        // Only needed when the target itself could not be typed.
        OptType q = static_expr_type(*ix->target);
        if (q) return indexed_type(*q);
        // Indexing something untyped gives Unknown rather than nullopt, the same answer
        // static_type_uncached gives for an Index.
        return SemaType(TypeKind::Unknown);
    }
    const auto& lit = e.as<Expr::CollectionLit>();
    // The first entry or item alone sets the type of a collection literal, so items 1 and 2.5 make
    // a vector of int. static_type_uncached follows the same rules for literals; a change to one
    // has to be made in the other, or the two typings drift apart.
    if (!lit.entries.empty()) {
        OptType k = infer_expr_type(lit.entries.front().first, false);
        OptType v = infer_expr_type(lit.entries.front().second, false);
        return SemaType::map(k ? std::move(*k) : SemaType(TypeKind::Unknown),
                             v ? std::move(*v) : SemaType(TypeKind::Unknown));
    }
    if (!lit.items.empty()) {
        OptType t = infer_expr_type(lit.items.front(), false);
        SemaType elem = t ? std::move(*t) : SemaType(TypeKind::Unknown);
        return SemaType::of(lit.is_map ? TypeKind::SetType : TypeKind::Vector, std::move(elem));
    }
    if (lit.is_map) return SemaType(TypeKind::Unknown);
    return SemaType::of(TypeKind::Vector, SemaType(TypeKind::Unknown));
}

// For a + b + c the outer node is pushed first and a + b second, so popping yields a + b, then the
// outer one. Typing a right operand may push nodes of its own, but each call pops back to its
// `base` before it returns, so a nested chain cannot consume the nodes of this one.
OptType Sema::infer_binary(const Expr& e, bool lenient) {
    // A left-nested chain (a + b + c ...) is typed bottom-up with a loop:
    // the leftmost operand first, then each right operand in source order.
    // The chain's nodes sit on a scratch stack shared with nested chains.
    const size_t base = spine_.size();
    const Expr* cur = &e;
    while (const auto* b = cur->get_if<Expr::Binary>()) {
        spine_.push_back(b);
        cur = b->left.get();
    }
    OptType left = infer_expr_type(*cur, lenient);
    while (spine_.size() > base) {
        // The reference is to the tree node, not to the stack slot, so it stays valid after the
        // pop and after nested chains make the stack grow.
        const Expr::Binary& b = *spine_.back();
        spine_.pop_back();
        OptType right = infer_expr_type(*b.right, lenient);
        OptType result;
        bool decided = false;
        if (b.op == BinaryOp::Add) {
            // `left` is the type of everything to the left so far. In 1 + 2 + "a" the inner sum is
            // typed as numbers first, and only the second step is a text join.
            bool left_text = (left && left->is(TypeKind::String)) || b.left->is<Expr::StringLit>();
            bool right_text =
                (right && right->is(TypeKind::String)) || b.right->is<Expr::StringLit>();
            if (left_text && right_text) {
                result = SemaType(TypeKind::String);
                decided = true;
            } else if (left_text || right_text) {
                const Expr& other = left_text ? *b.right : *b.left;
                const OptType& other_ty = left_text ? right : left;
                // Text joins with any operand except a bare number or bool literal: "a" + 5 is
                // reported, "a" + n is a string. The test looks at the node, so in 1 + 2 + "a" the
                // left side is a Binary and passes.
                if (is_plain_literal(other)) {
                    report(incompatible_operands_error("+", "string", type_text(other_ty), b.span));
                    result = SemaType(TypeKind::Unknown);
                } else {
                    result = SemaType(TypeKind::String);
                }
                decided = true;
            }
        }
        if (!decided) {
            // Everything but a text join is decided here; an empty answer means that the operands
            // do not fit the operator, and that is what triggers the report.
            result = binary_result_type(b.op, left, right, lenient);
            if (!result) {
                report(incompatible_operands_error(binary_op_text(b.op), type_text(left),
                                                   type_text(right), b.span));
                result = SemaType(TypeKind::Bool);
            }
        }
        left = std::move(result);
    }
    return left;
}

// The quiet counterpart of infer_expr_type: it never reports, so it can be run on an expression
// that has been checked already. Only calls, members and indexes are remembered, by node address,
// and a nullopt answer is remembered too.
OptType Sema::static_expr_type(const Expr& e) {
    if (!e.is<Expr::Call>() && !e.is<Expr::Member>() && !e.is<Expr::Index>()) {
        return static_type_uncached(e);
    }
    auto it = static_memo_.find(&e);
    if (it != static_memo_.end()) return it->second;
    // The iterator from the look-up is not reused for storing, because typing the inner nodes may
    // insert into the same map and rehash it.
    OptType t = static_type_uncached(e);
    static_memo_.emplace(&e, t);
    return t;
}

OptType Sema::static_type_uncached(const Expr& e) {
    if (e.index() <= 5) return literal_type(e);
    if (const auto* v = e.get_if<Expr::Var>()) {
        // The initialized flag is not looked at here; that report belongs to infer_expr_type.
        if (const VarInfo* info = scopes_.find(v->name)) return info->ty;
        return std::nullopt;
    }
    if (const auto* u = e.get_if<Expr::Unary>()) {
        if (u->op == UnaryOp::Not) return SemaType(TypeKind::Bool);
        return static_expr_type(*u->operand);
    }
    if (e.is<Expr::Binary>()) return static_binary_type(e);
    if (const auto* t = e.get_if<Expr::Ternary>()) {
        return common_numeric_type(static_expr_type(*t->then), static_expr_type(*t->els));
    }
    if (const auto* g = e.get_if<Expr::Group>()) return static_expr_type(*g->inner);
    if (e.is<Expr::InputCall>() || e.is<Expr::FString>()) return SemaType(TypeKind::String);
    if (const auto* c = e.get_if<Expr::Call>()) return static_call_type(*c);
    if (const auto* m = e.get_if<Expr::Member>()) return static_member_type(*m);
    if (const auto* ix = e.get_if<Expr::Index>()) {
        OptType t = static_expr_type(*ix->target);
        if (!t) return SemaType(TypeKind::Unknown);
        return indexed_type(*t);
    }
    const auto& lit = e.as<Expr::CollectionLit>();
    if (!lit.entries.empty()) {
        OptType k = static_expr_type(lit.entries.front().first);
        OptType v = static_expr_type(lit.entries.front().second);
        return SemaType::map(k ? std::move(*k) : SemaType(TypeKind::Unknown),
                             v ? std::move(*v) : SemaType(TypeKind::Unknown));
    }
    if (!lit.items.empty()) {
        OptType t = static_expr_type(lit.items.front());
        SemaType elem = t ? std::move(*t) : SemaType(TypeKind::Unknown);
        // A brace literal of plain items is a set, as its checked type says.
        return SemaType::of(lit.is_map ? TypeKind::SetType : TypeKind::Vector, std::move(elem));
    }
    // An empty brace literal may stand for a set or a map: left open, as
    // its checked type is, rather than declared a vector.
    if (lit.is_map) return SemaType(TypeKind::Unknown);
    return SemaType::of(TypeKind::Vector, SemaType(TypeKind::Unknown));
}

OptType Sema::static_binary_type(const Expr& e) {
    // Comparisons and logic give a truth value; a string literal operand a
    // text; everything else the shared numeric type. Chains are walked down
    // to the first node that decides without its left operand.
    const size_t base = spine_.size();
    const Expr* cur = &e;
    OptType acc;
    bool have = false;
    while (const auto* b = cur->get_if<Expr::Binary>()) {
        // Such a node settles the type by itself, so neither of its operands is visited. For a + b
        // == c the walk stops at the first node with bool and an empty stack.
        if (is_logic_or_comparison(b->op)) {
            acc = SemaType(TypeKind::Bool);
            have = true;
            break;
        }
        if (b->left->is<Expr::StringLit>() || b->right->is<Expr::StringLit>()) {
            acc = SemaType(TypeKind::String);
            have = true;
            break;
        }
        spine_.push_back(b);
        cur = b->left.get();
    }
    // Nothing decided on the way down, so `cur` is the leftmost operand, which is not a Binary.
    // For a + b - c the fold starts with the type of a, then takes in b, then c.
    if (!have) acc = static_expr_type(*cur);
    while (spine_.size() > base) {
        const Expr::Binary* b = spine_.back();
        spine_.pop_back();
        acc = common_numeric_type(acc, static_expr_type(*b->right));
    }
    return acc;
}

// The order of these tests settles which meaning wins when a name has several: error kind,
// primitive conversion, collection, struct, function, variable.
OptType Sema::static_call_type(const Expr::Call& call) {
    if (!call.callee) return std::nullopt;
    if (const auto* v = call.callee->get_if<Expr::Var>()) {
        const std::string& n = v->name;
        if (is_error_kind_name(n)) return SemaType::error_type(n);
        // Without arguments a primitive name is not taken as a conversion, and the search goes on.
        if (!call.args.empty() && is_primitive_type_word(n)) return primitive_type_from_name(n);
        // A collection constructor has its collection type, as when checked;
        // otherwise `auto s = Stack()` would declare a string.
        if (is_collection_kind_name(n)) return collection_type_from_name(n);
        if (find_struct(n)) return SemaType::structure(n);
        // A function without a declared return type does not end the search; it falls through to
        // the variable look-up and, failing that, to nullopt.
        if (const FunctionDecl* f = find_function(n); f && f->return_ty) return *f->return_ty;
        if (const VarInfo* info = scopes_.find(n)) return info->ty;
        return std::nullopt;
    }
    if (const auto* m = call.callee->get_if<Expr::Member>()) {
        // Tested by name before the target is typed, since a module has no entry in the scopes and
        // would come back as nullopt.
        if (const auto* target = m->target->get_if<Expr::Var>();
            target && is_builtin_module_name(target->name)) {
            return module_function_signature(target->name, m->member);
        }
        OptType t = static_expr_type(*m->target);
        if (!t) return std::nullopt;
        if (is_collection(t->kind)) return method_result_type(*t, m->member);
        if (t->is(TypeKind::Struct)) {
            const StructDecl* s = find_struct(t->name);
            if (!s) return std::nullopt;
            const FunctionDecl* method = find_method(m->member, s->methods);
            if (method && method->return_ty) return *method->return_ty;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Struct targets are searched by field here, whereas static_call_type searches the methods. A
// collection member gets the same type whether or not it is called, as both go through
// method_result_type.
OptType Sema::static_member_type(const Expr::Member& m) {
    if (const auto* target = m.target->get_if<Expr::Var>();
        target && is_builtin_module_name(target->name)) {
        return module_function_signature(target->name, m.member);
    }
    OptType t = static_expr_type(*m.target);
    if (!t) return std::nullopt;
    if (t->is(TypeKind::Struct)) {
        const StructDecl* s = find_struct(t->name);
        return s ? find_field_type(s->fields, m.member) : std::nullopt;
    }
    if (!is_collection(t->kind)) return std::nullopt;
    return method_result_type(*t, m.member);
}

// `t` is the target's type and matters only when the target is not a module name. Both member
// reads and member assignments come through here.
OptType Sema::check_module_use(const Expr& target, std::string_view member, const OptType& t,
                               Span span) {
    if (const auto* v = target.get_if<Expr::Var>(); v && is_builtin_module_name(v->name)) {
        // A missing import is reported, but the member is typed all the same, so the rest of the
        // expression can still be checked.
        if (!imports_.count(v->name)) {
            report(ErrorCode::TQ82, cat("se usa '", v->name, "' sin importarla confiabale (TQ82)"),
                   span);
        }
        return module_function_signature(v->name, member);
    }
    if (!t) return std::nullopt;
    if (is_collection(t->kind)) return method_result_type(*t, member);
    if (t->is(TypeKind::Struct)) {
        const StructDecl* s = find_struct(t->name);
        if (s) return find_field_type(s->fields, member);
    }
    return std::nullopt;
}

void Sema::check_assignment(Stmt::Assign& a) {
    if (a.member) {
        const Expr& object = a.member->object;
        const std::string& m = a.member->name;
        // The object is typed before the value, which keeps the reports in source order. The
        // comparison below needs both types; an unknown field or value passes without a further
        // error.
        OptType t = infer_expr_type(object, false);
        OptType field = check_module_use(object, m, t, a.target_span);
        OptType v = infer_expr_type(a.value, false);
        if (field && v && !types_compatible(*field, *v)) {
            report(ErrorCode::TQ07,
                   cat("no se puede asignar '", type_name_text(*v), "' al campo '", m,
                       "' de tipo '", type_name_text(*field), "'"),
                   a.value.span());
        }
        return;
    }

    if (!a.indices) {
        const VarInfo* found = scopes_.find(a.target);
        if (!found) {
            report(undefined_variable_error(a.target, a.target_span));
            // With no target to compare against, the value is still typed so that its own errors
            // come out.
            infer_expr_type(a.value, false);
            return;
        }
        SemaType declared = found->ty;
        if (found->is_const) {
            report(ErrorCode::TQ03, cat("la constante '", a.target, "' no puede modificarse"),
                   a.target_span);
        }
        // Must come before mark_initialized: in x = x + 1 with x not yet initialized, the read on
        // the right is still reported.
        OptType v = infer_expr_type(a.value, false);
        if (v && !types_compatible(declared, *v)) {
            report(ErrorCode::TQ07,
                   cat("no se puede asignar '", type_name_text(*v), "' a la variable '", a.target,
                       "' de tipo '", type_name_text(declared), "'"),
                   a.value.span());
        }
        // Done even after a type mismatch, so later reads of the variable do not add an
        // uninitialized error to the one already given.
        mark_initialized(a.target);
        return;
    }

    OptType t;
    if (const VarInfo* found = scopes_.find(a.target)) {
        t = found->ty;
        if (found->is_const) {
            report(ErrorCode::TQ03, cat("la constante '", a.target, "' no puede modificarse"),
                   a.target_span);
        }
    } else {
        report(undefined_variable_error(a.target, a.target_span));
    }
    // Each index takes `t` one level down: for a vector of vectors of int, two indexes lead from
    // the outer vector to the inner one and then to int, which the value is compared with.
    for (const Expr& index : *a.indices) {
        infer_expr_type(index, false);
        // Placed after the index has been typed, so the remaining indexes still get their reports
        // once the element type is lost.
        if (!t) continue;
        if (t->is(TypeKind::String) || is_collection(t->kind)) {
            t = indexed_type(*t);
        } else {
            // A value that cannot be indexed clears the type, which switches off the final
            // comparison.
            t.reset();
        }
    }
    OptType v = infer_expr_type(a.value, false);
    if (t && v && !types_compatible(*t, *v)) {
        report(ErrorCode::TQ07,
               cat("no se puede asignar '", type_name_text(*v), "' al elemento de tipo '",
                   type_name_text(*t), "'"),
               a.value.span());
    }
}

}  // namespace tesvo::sema
