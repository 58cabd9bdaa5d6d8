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

namespace tesvo {

bool Evaluator::eval(const Expr& expr, Value& out) {
    const Expr::Node& n = expr.node;
    switch (n.index()) {
        case 0: out = Value::integer(std::get_if<Expr::IntLit>(&n)->value); return true;
        case 1: out = Value::float32(std::get_if<Expr::FloatLit>(&n)->value); return true;
        case 2: out = Value::float64(std::get_if<Expr::DoubleLit>(&n)->value); return true;
        case 3: out = Value::character(std::get_if<Expr::CharLit>(&n)->value); return true;
        case 4: out = string_literal(*std::get_if<Expr::StringLit>(&n)); return true;
        case 5: out = Value::boolean(std::get_if<Expr::BoolLit>(&n)->value); return true;
        case 6: {
            const Binding* b = interp_.find_binding(sym(*std::get_if<Expr::Var>(&n)));
            if (b) out = b->value;
            else out = Value();
            return true;
        }
        case 7: return eval_unary(*std::get_if<Expr::Unary>(&n), out);
        case 8: return eval_binary_chain(*std::get_if<Expr::Binary>(&n), out);
        case 9: return eval_ternary(*std::get_if<Expr::Ternary>(&n), out);
        case 10: return eval_opt(std::get_if<Expr::Group>(&n)->inner, out);
        case 11: return eval_input(*std::get_if<Expr::InputCall>(&n), out);
        case 12: return eval_fstring(*std::get_if<Expr::FString>(&n), out);
        case 13: return eval_call(*std::get_if<Expr::Call>(&n), out);
        case 14: return eval_member(*std::get_if<Expr::Member>(&n), out);
        case 15: return eval_index(*std::get_if<Expr::Index>(&n), out);
        case 16: return eval_collection(*std::get_if<Expr::CollectionLit>(&n), out);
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

namespace {

// The six comparisons of two numbers read as doubles, as eval_binary
// compares them; false for any other operator.
inline bool compare_operator(BinaryOp op, double a, double b, Value& acc) {
    switch (op) {
        case BinaryOp::Eq: acc = Value::boolean(a == b); return true;
        case BinaryOp::Ne: acc = Value::boolean(a != b); return true;
        case BinaryOp::Lt: acc = Value::boolean(a < b); return true;
        case BinaryOp::Le: acc = Value::boolean(a <= b); return true;
        case BinaryOp::Gt: acc = Value::boolean(a > b); return true;
        case BinaryOp::Ge: acc = Value::boolean(a >= b); return true;
        default: return false;
    }
}

// The common operators on two Ints, with exactly eval_binary's results
// (arithmetic in 64-bit floating point, saturated back; comparison as
// doubles). False leaves the pair to eval_binary.
inline bool int_operator(BinaryOp op, Value& acc, const Value& right) {
    const int64_t x = acc.as_int();
    const int64_t y = right.as_int();
    const double a = static_cast<double>(x);
    const double b = static_cast<double>(y);
    switch (op) {
        case BinaryOp::Add: acc = Value::integer(saturate_to_i64(a + b)); return true;
        case BinaryOp::Sub: acc = Value::integer(saturate_to_i64(a - b)); return true;
        case BinaryOp::Mul: acc = Value::integer(saturate_to_i64(a * b)); return true;
        case BinaryOp::Div:
            if (y == 0) return false;
            acc = Value::integer(saturate_to_i64(a / b));
            return true;
        case BinaryOp::Mod: {
            // Below 2^53 both are exact doubles, and fmod of exact values is
            // the integer remainder (sign of the dividend, like %).
            constexpr int64_t kExact = int64_t{1} << 53;
            if (y == 0 || x >= kExact || x <= -kExact || y >= kExact || y <= -kExact) return false;
            acc = Value::integer(x % y);
            return true;
        }
        default: return compare_operator(op, a, b, acc);
    }
}

// The same for a Double with an Int or a Double: the result is a Double (or
// a Bool), as eval_binary computes it. False leaves the pair to eval_binary
// (Floats, non-numbers, division by zero, And/Or).
inline bool double_operator(BinaryOp op, Value& acc, const Value& right) {
    const ValueKind ka = acc.kind();
    const ValueKind kb = right.kind();
    double a = 0;
    double b = 0;
    if (ka == ValueKind::Double) a = acc.as_double();
    else if (ka == ValueKind::Int) a = static_cast<double>(acc.as_int());
    else return false;
    if (kb == ValueKind::Double) b = right.as_double();
    else if (kb == ValueKind::Int) b = static_cast<double>(right.as_int());
    else return false;
    if (ka != ValueKind::Double && kb != ValueKind::Double) return false;
    switch (op) {
        case BinaryOp::Add: acc = Value::float64(a + b); return true;
        case BinaryOp::Sub: acc = Value::float64(a - b); return true;
        case BinaryOp::Mul: acc = Value::float64(a * b); return true;
        case BinaryOp::Div:
            if (b == 0.0) return false;
            acc = Value::float64(a / b);
            return true;
        default: return compare_operator(op, a, b, acc);
    }
}

}  // namespace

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
            case 0: r = Value::integer(std::get_if<Expr::IntLit>(&re->node)->value); break;
            case 2: r = Value::float64(std::get_if<Expr::DoubleLit>(&re->node)->value); break;
            case 6: {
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
        if (int_operator(op, acc, *rp)) return true;
    } else if (double_operator(op, acc, *rp)) {
        return true;
    }
    if (rp != &r) r = *rp;
    return apply_operator(op, acc, std::move(r), node.span.line);
}

TESVO_NOINLINE bool Evaluator::apply_operator(BinaryOp op, Value& acc, Value right, uint64_t line) {
    return take(eval_binary(op, std::move(acc), std::move(right), line), acc);
}

TESVO_NOINLINE bool Evaluator::eval_input(const Expr::InputCall& e, Value& out) {
    if (e.input.prompt) {
        // A prompt that fails is simply not shown.
        Value p;
        if (eval(*e.input.prompt, p)) {
            std::ostream& o = *interp_.out;
            o << value_to_display(p);
            o.flush();
        }
    }
    std::string line;
    if (!std::getline(*in_, line)) {
        out = Value::string(std::string());
        return true;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    out = Value::string(std::move(line));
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
            out = Value::float64(member == sym_E_ ? 2.718281828459045 : 3.141592653589793);
            return true;
        }
    }
    Value target;
    if (!eval_opt(e.target, target)) return false;
    if (target.is(ValueKind::Struct)) {
        const Value* f = target.as_struct().field(e.member);
        out = f ? *f : Value();
    } else if (target.is(ValueKind::Error) && member == sym_mensaje_) {
        out = Value::string(target.as_error().message);
    } else {
        out = Value();
    }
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
    const size_t k = e.index();
    if (k <= 6) return true;  // literals and Var
    if (const Expr::Binary* b = e.get_if<Expr::Binary>())
        return b->left && b->right && b->left->index() <= 6 && b->right->index() <= 6;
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
    const uint64_t line = e.span.line;
    switch (target->kind()) {
        case ValueKind::String: {
            const int64_t pos = value_to_i64(std::move(index));
            if (pos < 0) return error(index_out_of_range(line));
            const std::string& s = target->as_string();
            if (target->string_is_ascii()) {
                if (static_cast<uint64_t>(pos) >= s.size()) return error(index_out_of_range(line));
                holder = Value::character(static_cast<unsigned char>(s[static_cast<size_t>(pos)]));
                ref = &holder;
                return true;
            }
            size_t at = 0;
            for (int64_t k = 0; at < s.size(); ++k) {
                const char32_t c = decode_utf8(s, at);
                if (k == pos) {
                    holder = Value::character(c);
                    ref = &holder;
                    return true;
                }
            }
            return error(index_out_of_range(line));
        }
        case ValueKind::Array:
        case ValueKind::Vector: {
            const int64_t pos = index.is(ValueKind::Int) ? index.as_int() : value_to_i64(std::move(index));
            const std::vector<Value>& items = target->as_list();
            if (pos < 0 || static_cast<uint64_t>(pos) >= items.size()) return error(index_out_of_range(line));
            ref = &items[static_cast<size_t>(pos)];
            break;
        }
        case ValueKind::Map: {
            const Value* v = target->as_map().find(index);
            if (!v) return error(missing_key_error(line));
            ref = v;
            break;
        }
        default:
            ref = &void_value();
            return true;
    }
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
        if (!v.is_void()) items.push_back(std::move(v));
    }
    if (!e.is_map) {
        out = Value::vector(std::move(items));
        return true;
    }
    ValueSet set;
    for (Value& v : items) set.insert(std::move(v));
    out = Value::set(std::move(set));
    return true;
}

}  // namespace tesvo
