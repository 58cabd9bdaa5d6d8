// The executor's expressions: literals, variables, operators (operator chains
// walked in a loop), ternary, input, interpolation, member access, indexing
// of every collection kind, collection literals.
#include <iostream>
#include <string>

#include "tesvo_codegen/executor.hpp"
#include "tesvo_codegen/executor_internal.hpp"
#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {

Result<Value> Executor::eval_expression(const Expr& expr) {
    Value v;
    if (!eval(expr, v)) return std::move(error_);
    return v;
}

Result<std::string> Executor::eval_to_text(const Expr& expr) {
    Value v;
    if (!eval(expr, v)) return std::move(error_);
    return value_to_display(v);
}

Result<Value> Executor::eval_binary(BinaryOp op, Value left, Value right, uint64_t line) {
    return tesvo::eval_binary(op, std::move(left), std::move(right), line);
}

Result<Value> Executor::element_at(const std::vector<Value>& elements, int64_t index, uint64_t line) {
    if (static_cast<uint64_t>(index) >= elements.size())
        return RuntimeError::make("TQ11", "ErrorIndice", "Índice fuera de rango", line);
    return elements[static_cast<size_t>(index)];
}

bool Executor::eval(const Expr& expr, Value& out) {
    const Expr::Node& n = expr.node;
    switch (n.index()) {
        case 0: out = Value::integer(std::get_if<Expr::IntLit>(&n)->value); return true;
        case 1: out = Value::float32(std::get_if<Expr::FloatLit>(&n)->value); return true;
        case 2: out = Value::float64(std::get_if<Expr::DoubleLit>(&n)->value); return true;
        case 3: out = Value::character(std::get_if<Expr::CharLit>(&n)->value); return true;
        case 4: out = Value::string(std::get_if<Expr::StringLit>(&n)->value); return true;
        case 5: out = Value::boolean(std::get_if<Expr::BoolLit>(&n)->value); return true;
        case 6: {
            const Binding* b = lookup(sym(*std::get_if<Expr::Var>(&n)));
            if (b) out = b->value;
            else out = Value();
            return true;
        }
        case 7: return eval_unary(*std::get_if<Expr::Unary>(&n), out);
        case 8: return eval_binary_chain(*std::get_if<Expr::Binary>(&n), out);
        case 9: {
            const Expr::Ternary& t = *std::get_if<Expr::Ternary>(&n);
            Value c;
            if (!eval_opt(t.cond, c)) return false;
            return eval_opt(is_true(c) ? t.then : t.els, out);
        }
        case 10: return eval_opt(std::get_if<Expr::Group>(&n)->inner, out);
        case 11: return eval_input(*std::get_if<Expr::InputCall>(&n), out);
        case 12: return eval_fstring(*std::get_if<Expr::FString>(&n), out);
        case 13: return eval_call(*this, *std::get_if<Expr::Call>(&n), out);
        case 14: return eval_member(*std::get_if<Expr::Member>(&n), out);
        case 15: return eval_index(*std::get_if<Expr::Index>(&n), out);
        case 16: return eval_collection(*std::get_if<Expr::CollectionLit>(&n), out);
        default: out = Value(); return true;
    }
}

TESVO_NOINLINE bool Executor::eval_unary(const Expr::Unary& e, Value& out) {
    Value v;
    if (!eval_opt(e.operand, v)) return false;
    if (e.op == UnaryOp::Not) out = Value::boolean(!is_true(v));
    else out = value_negate(std::move(v));
    return true;
}

// `a op b op c ...` nests to the left as deep as the chain is long: walk the
// left spine down to its first operand, then apply the operators upwards.
bool Executor::eval_binary_chain(const Expr::Binary& top, Value& out) {
    if (!top.left || !top.left->is<Expr::Binary>()) {
        if (!eval_opt(top.left, out)) return false;
        return binary_step(top, out);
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
    bool ok = eval_opt(bottom->left, acc) && binary_step(*bottom, acc);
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

bool Executor::binary_step(const Expr::Binary& node, Value& acc) {
    const BinaryOp op = node.op;
    if (op == BinaryOp::And || op == BinaryOp::Or) {
        // Only Bool true counts as true; the right side runs only when it decides.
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
        if (const Expr::Var* v = re->get_if<Expr::Var>()) {
            if (const Binding* b = lookup(sym(*v))) rp = &b->value;
        } else if (!eval(*re, r)) {
            return false;
        }
    }
    if (binary_fast(op, acc, *rp)) return true;
    if (rp != &r) r = *rp;
    return take(tesvo::eval_binary(op, std::move(acc), std::move(r), node.span.line), acc);
}

TESVO_NOINLINE bool Executor::eval_input(const Expr::InputCall& e, Value& out) {
    if (e.input.prompt) {
        // A prompt that fails is simply not shown.
        Value p;
        if (eval(*e.input.prompt, p)) {
            std::ostream& o = *this->out;
            o << value_to_display(p);
            o.flush();
        }
    }
    out = input_line(*in);
    return true;
}

TESVO_NOINLINE bool Executor::eval_fstring(const Expr::FString& e, Value& out) {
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

TESVO_NOINLINE bool Executor::eval_member(const Expr::Member& e, Value& out) {
    const Symbol member = sym(e.member, e.sym);
    if (e.target && (member == sym_E_ || member == sym_PI_)) {
        // math.E and math.PI need no variable named math.
        const Expr::Var* v = e.target->get_if<Expr::Var>();
        if (v && sym(*v) == sym_math_) {
            out = Value::float64(member == sym_E_ ? kMathE : kMathPI);
            return true;
        }
    }
    if (e.target) {
        if (const Expr::Var* v = e.target->get_if<Expr::Var>()) {
            // A field of a variable is read where it is stored.
            const Binding* b = lookup(sym(*v));
            out = b ? member_value(b->value, e.member) : Value();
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

// An index expression that can change no variable and run no user code (a
// literal, a variable, or one operator over those), so the indexed variable
// may be read in place while it is evaluated.
bool is_plain_index(const Expr& e) {
    const size_t k = e.index();
    if (k <= 6) return true;  // literals and Var
    if (const Expr::Binary* b = e.get_if<Expr::Binary>())
        return b->left && b->right && b->left->index() <= 6 && b->right->index() <= 6;
    return false;
}

}  // namespace

TESVO_NOINLINE bool Executor::eval_index(const Expr::Index& e, Value& out) {
    Value target_holder;
    const Value* target = &target_holder;
    Value index;
    const Expr::Var* var = e.target ? e.target->get_if<Expr::Var>() : nullptr;
    if (var && e.index && is_plain_index(*e.index)) {
        const Binding* b = lookup(sym(*var));
        if (!eval(*e.index, index)) return false;
        target = b ? &b->value : &void_value();
    } else if (!eval_opt(e.target, target_holder) || !eval_opt(e.index, index)) {
        return false;
    }
    Value holder;
    RuntimeError err;
    const Value* ref = element_ref_fast(*target, std::move(index), IndexReach::Sequences, e.span.line, holder, err);
    if (!ref) return fail(std::move(err));
    out = *ref;
    return true;
}

TESVO_NOINLINE bool Executor::eval_collection(const Expr::CollectionLit& e, Value& out) {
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
