// The tree walker's expressions: literals, variables, operators (operator
// chains walked in a loop), ternary, input, interpolation, member and index
// access, collection literals.
#include <iostream>
#include <string>

#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/methods.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_vm/evaluator.hpp"
#include "tesvo_vm/evaluator_internal.hpp"
#include "tesvo_vm/vm_support.hpp"

namespace tesvo {

bool Evaluator::eval(const Expr& expr, Value& out) {
    const Expr::Node& n = expr.node;
    switch (n.index()) {
        case kExprKind<Expr::IntLit>: out = Value::integer(std::get_if<Expr::IntLit>(&n)->value); return true;
        case kExprKind<Expr::FloatLit>: out = Value::float32(std::get_if<Expr::FloatLit>(&n)->value); return true;
        case kExprKind<Expr::DoubleLit>: out = Value::float64(std::get_if<Expr::DoubleLit>(&n)->value); return true;
        case kExprKind<Expr::CharLit>: out = Value::character(std::get_if<Expr::CharLit>(&n)->value); return true;
        case kExprKind<Expr::StringLit>: out = string_literal(*std::get_if<Expr::StringLit>(&n)); return true;
        case kExprKind<Expr::BoolLit>: out = Value::boolean(std::get_if<Expr::BoolLit>(&n)->value); return true;
        case kExprKind<Expr::Var>: {
            const Binding* b = interp_.find_binding(sym(*std::get_if<Expr::Var>(&n)));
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
        case kExprKind<Expr::Call>: return eval_call(*std::get_if<Expr::Call>(&n), out);
        case kExprKind<Expr::Member>: return eval_member(*std::get_if<Expr::Member>(&n), out);
        case kExprKind<Expr::Index>: return eval_index(*std::get_if<Expr::Index>(&n), out);
        case kExprKind<Expr::CollectionLit>: return eval_collection(*std::get_if<Expr::CollectionLit>(&n), out);
        default: out = Value(); return true;
    }
}

// A literal's text is made into a value once per run and then shared.
Value Evaluator::string_literal(const Expr::StringLit& e) {
    auto it = literals_.find(&e);
    if (it == literals_.end()) it = literals_.emplace(&e, Value::string(e.value)).first;
    return it->second;
}

TESVO_NOINLINE bool Evaluator::eval_unary(const Expr::Unary& e, Value& out) {
    Value v;
    if (!eval_opt(e.operand, v)) return false;
    if (e.op == UnaryOp::Not) out = Value::boolean(!is_true(v));
    else out = value_negate(std::move(v));
    return true;
}

TESVO_NOINLINE bool Evaluator::eval_ternary(const Expr::Ternary& e, Value& out) {
    Value c;
    if (!eval_opt(e.cond, c)) return false;
    return eval_opt(is_true(c) ? e.then : e.els, out);
}

// `a op b op c ...` nests to the left as deep as the chain is long: walk the
// left spine down to its first operand, then apply the operators upwards.
bool Evaluator::eval_binary_chain(const Expr::Binary& top, Value& out) {
    if (!top.left) {
        out = Value();
        return binary_step(top, out);
    }
    if (!top.left->is<Expr::Binary>()) {
        // A single operator (the left operand is no chain); `out` is the
        // accumulator, as callers ignore it on failure.
        return eval_leaf(*top.left, out) && binary_step(top, out);
    }
    const Expr::Binary* bottom = &top;
    const size_t base = spine_.size();
    while (bottom->left) {
        const Expr::Binary* l = bottom->left->get_if<Expr::Binary>();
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

bool Evaluator::binary_step(const Expr::Binary& node, Value& acc) {
    const BinaryOp op = node.op;
    if (op == BinaryOp::And || op == BinaryOp::Or) {
        // A non-bool counts as false; the right side runs only when it decides.
        const bool left = is_true(acc);
        if (left == (op == BinaryOp::Or)) {
            acc = Value::boolean(left);
            return true;
        }
        Value r;
        if (!eval_opt(node.right, r)) return false;
        acc = Value::boolean(is_true(r));
        return true;
    }
    // A literal or variable operand is read where it is, without a copy.
    Value r;
    const Value* rp = &r;
    if (const Expr* re = node.right.get()) {
        switch (re->index()) {
            case kExprKind<Expr::IntLit>: r = Value::integer(std::get_if<Expr::IntLit>(&re->node)->value); break;
            case kExprKind<Expr::DoubleLit>: r = Value::float64(std::get_if<Expr::DoubleLit>(&re->node)->value); break;
            case kExprKind<Expr::Var>: {
                const Binding* b = interp_.find_binding(sym(*std::get_if<Expr::Var>(&re->node)));
                if (b) rp = &b->value;
                break;
            }
            default:
                if (!eval(*re, r)) return false;
                break;
        }
    }
    if (acc.is(ValueKind::Int) && rp->is(ValueKind::Int)) {
        if (int_binary_fast(op, acc, *rp)) return true;
    } else if (double_binary_fast(op, acc, *rp)) {
        return true;
    }
    if (rp != &r) r = *rp;
    return apply_operator(op, acc, std::move(r), node.span.line);
}

TESVO_NOINLINE bool Evaluator::apply_operator(BinaryOp op, Value& acc, Value right, uint64_t line) {
    return take(eval_binary(op, std::move(acc), std::move(right), line), acc);
}

TESVO_NOINLINE bool Evaluator::eval_input(const Expr::InputCall& e, Value& out) {
    // A prompt that fails is simply not shown.
    Value p;
    const bool prompt = e.input.prompt && eval(*e.input.prompt, p);
    out = console_input(interp_, *in_, prompt ? &p : nullptr);
    return true;
}

TESVO_NOINLINE bool Evaluator::eval_fstring(const Expr::FString& e, Value& out) {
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

TESVO_NOINLINE bool Evaluator::eval_member(const Expr::Member& e, Value& out) {
    const Symbol member = sym(e.member, e.sym);
    if (e.target && (member == sym_E_ || member == sym_PI_)) {
        // math.E and math.PI need no variable named math.
        const Expr::Var* v = e.target->get_if<Expr::Var>();
        if (v && sym(*v) == module_syms_[0]) {
            out = Value::float64(member == sym_E_ ? kMathE : kMathPI);
            return true;
        }
    }
    Value target;
    if (!eval_opt(e.target, target)) return false;
    out = member_value(target, e.member);
    return true;
}

namespace {

const Value& void_value() {
    static const Value v;
    return v;
}

// An index expression whose evaluation can change no variable and run no
// user code (a literal, a variable, or one operator over those), so the
// indexed value may be read in place while it is evaluated.
bool is_plain_index(const Expr& e) {
    constexpr size_t kLeaf = kExprKind<Expr::Var>;  // literals and Var
    if (e.index() <= kLeaf) return true;
    if (const Expr::Binary* b = e.get_if<Expr::Binary>())
        return b->left && b->right && b->left->index() <= kLeaf && b->right->index() <= kLeaf;
    return false;
}

}  // namespace

bool Evaluator::eval_ref(const Expr& e, Value& holder, const Value*& ref) {
    if (const Expr::Var* v = e.get_if<Expr::Var>()) {
        const Binding* b = interp_.find_binding(sym(*v));
        ref = b ? &b->value : &void_value();
        return true;
    }
    if (const Expr::Index* ix = e.get_if<Expr::Index>()) return index_ref(*ix, holder, ref);
    if (!eval(e, holder)) return false;
    ref = &holder;
    return true;
}

// target[index]: the element itself when the target is a list or a map (no
// copy of it), else `holder` keeps the result.
bool Evaluator::index_ref(const Expr::Index& e, Value& holder, const Value*& ref) {
    Value target_holder;
    const Value* target = &target_holder;
    Value index;
    if (e.target && e.index && is_plain_index(*e.index)) {
        // The target is read where it is stored: nothing the index does can change it.
        if (!eval_ref(*e.target, target_holder, target) || !eval(*e.index, index)) return false;
    } else if (!eval_opt(e.target, target_holder) || !eval_opt(e.index, index)) {
        return false;
    }
    ref = element_ref_fast(*target, std::move(index), IndexReach::Lists, e.span.line, holder, error_);
    if (!ref) return false;
    if (ref == &holder) return true;
    // An element of a value only held here lives on in `holder`.
    if (target == &target_holder) {
        holder = *ref;
        ref = &holder;
    }
    return true;
}

bool Evaluator::eval_index(const Expr::Index& e, Value& out) {
    Value holder;
    const Value* ref = nullptr;
    if (!index_ref(e, holder, ref)) return false;
    out = *ref;
    return true;
}

TESVO_NOINLINE bool Evaluator::eval_collection(const Expr::CollectionLit& e, Value& out) {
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
