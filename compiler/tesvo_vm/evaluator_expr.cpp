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

Result<Value> Evaluator::eval_expression(const Expr& expr) {
    const Expr::Node& n = expr.node;
    switch (n.index()) {
        case 0: return Value::integer(std::get_if<Expr::IntLit>(&n)->value);
        case 1: return Value::float32(std::get_if<Expr::FloatLit>(&n)->value);
        case 2: return Value::float64(std::get_if<Expr::DoubleLit>(&n)->value);
        case 3: return Value::character(std::get_if<Expr::CharLit>(&n)->value);
        case 4: return string_literal(*std::get_if<Expr::StringLit>(&n));
        case 5: return Value::boolean(std::get_if<Expr::BoolLit>(&n)->value);
        case 6: return interp_.read_variable(sym(*std::get_if<Expr::Var>(&n)));
        case 7: return eval_unary(*std::get_if<Expr::Unary>(&n));
        case 8: return eval_binary_chain(*std::get_if<Expr::Binary>(&n));
        case 9: return eval_ternary(*std::get_if<Expr::Ternary>(&n));
        case 10: return eval_opt(std::get_if<Expr::Group>(&n)->inner);
        case 11: return eval_input(*std::get_if<Expr::InputCall>(&n));
        case 12: return eval_fstring(*std::get_if<Expr::FString>(&n));
        case 13: return eval_call(*std::get_if<Expr::Call>(&n));
        case 14: return eval_member(*std::get_if<Expr::Member>(&n));
        case 15: return eval_index(*std::get_if<Expr::Index>(&n));
        case 16: return eval_collection(*std::get_if<Expr::CollectionLit>(&n));
        default: return Value();
    }
}

Result<std::string> Evaluator::eval_to_text(const Expr& expr) {
    TESVO_TRY(Value v, eval_expression(expr));
    return value_to_display(v);
}

// A literal's text is made into a value once per run and then shared.
Value Evaluator::string_literal(const Expr::StringLit& e) {
    auto it = literals_.find(&e);
    if (it == literals_.end()) it = literals_.emplace(&e, Value::string(e.value)).first;
    return it->second;
}

TESVO_NOINLINE Result<Value> Evaluator::eval_unary(const Expr::Unary& e) {
    TESVO_TRY(Value v, eval_opt(e.operand));
    if (e.op == UnaryOp::Not) return Value::boolean(!is_true(v));
    return value_negate(std::move(v));
}

TESVO_NOINLINE Result<Value> Evaluator::eval_ternary(const Expr::Ternary& e) {
    TESVO_TRY(Value c, eval_opt(e.cond));
    return eval_opt(is_true(c) ? e.then : e.els);
}

// `a op b op c ...` nests to the left as deep as the chain is long: walk the
// left spine down to its first operand, then apply the operators upwards.
Result<Value> Evaluator::eval_binary_chain(const Expr::Binary& top) {
    const size_t base = spine_.size();
    const Expr::Binary* bottom = &top;
    while (bottom->left) {
        const Expr::Binary* l = bottom->left->get_if<Expr::Binary>();
        if (!l) break;
        spine_.push_back(bottom);
        bottom = l;
    }
    Result<Value> first = eval_opt(bottom->left);
    if (!first.ok()) {
        spine_.resize(base);
        return first;
    }
    Value acc = first.take_value();
    Status st = binary_step(*bottom, acc);
    // Right operands may walk chains of their own above `base`; they leave
    // the spine as they found it.
    size_t i = spine_.size();
    while (st.ok() && i > base) {
        --i;
        st = binary_step(*spine_[i], acc);
    }
    spine_.resize(base);
    if (!st.ok()) return st.take_error();
    return acc;
}

Status Evaluator::binary_step(const Expr::Binary& node, Value& acc) {
    switch (node.op) {
        case BinaryOp::And: {
            if (!is_true(acc)) {
                acc = Value::boolean(false);
                return {};
            }
            TESVO_TRY(Value r, eval_opt(node.right));
            acc = Value::boolean(is_true(r));
            return {};
        }
        case BinaryOp::Or: {
            if (is_true(acc)) {
                acc = Value::boolean(true);
                return {};
            }
            TESVO_TRY(Value r, eval_opt(node.right));
            acc = Value::boolean(is_true(r));
            return {};
        }
        default: {
            TESVO_TRY(Value r, eval_opt(node.right));
            TESVO_TRY(acc, eval_binary(node.op, std::move(acc), std::move(r), node.span.line));
            return {};
        }
    }
}

TESVO_NOINLINE Result<Value> Evaluator::eval_input(const Expr::InputCall& e) {
    if (e.input.prompt) {
        // A prompt that fails is simply not shown.
        Result<Value> p = eval_expression(*e.input.prompt);
        if (p.ok()) {
            std::ostream& out = *interp_.out;
            out << value_to_display(*p);
            out.flush();
        }
    }
    std::string line;
    if (!std::getline(*in_, line)) return Value::string(std::string());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return Value::string(std::move(line));
}

TESVO_NOINLINE Result<Value> Evaluator::eval_fstring(const Expr::FString& e) {
    std::string text;
    for (const FStringPart& part : e.parts) {
        if (!part.is_interp) {
            text += part.text;
            continue;
        }
        if (!part.expr) continue;
        // A part that fails shows as nothing.
        Result<Value> r = eval_expression(*part.expr);
        if (r.ok()) append_display(text, *r);
    }
    return Value::string(std::move(text));
}

TESVO_NOINLINE Result<Value> Evaluator::eval_member(const Expr::Member& e) {
    const Symbol member = sym(e.member, e.sym);
    if (e.target && (member == sym_E_ || member == sym_PI_)) {
        // math.E and math.PI need no variable named math.
        const Expr::Var* v = e.target->get_if<Expr::Var>();
        if (v && sym(*v) == module_syms_[0])
            return Value::float64(member == sym_E_ ? 2.718281828459045 : 3.141592653589793);
    }
    TESVO_TRY(Value target, eval_opt(e.target));
    if (target.is(ValueKind::Struct)) {
        const Value* f = target.as_struct().field(e.member);
        return f ? *f : Value();
    }
    if (target.is(ValueKind::Error)) {
        if (member == sym_mensaje_) return Value::string(target.as_error().message);
        return Value();
    }
    return Value();
}

TESVO_NOINLINE Result<Value> Evaluator::eval_index(const Expr::Index& e) {
    TESVO_TRY(Value target, eval_opt(e.target));
    TESVO_TRY(Value index, eval_opt(e.index));
    const uint64_t line = e.span.line;
    switch (target.kind()) {
        case ValueKind::String: {
            const int64_t pos = value_to_i64(std::move(index));
            if (pos < 0) return index_out_of_range(line);
            const std::string& s = target.as_string();
            size_t at = 0;
            for (int64_t k = 0; at < s.size(); ++k) {
                const char32_t c = decode_utf8(s, at);
                if (k == pos) return Value::character(c);
            }
            return index_out_of_range(line);
        }
        case ValueKind::Array:
        case ValueKind::Vector: {
            const int64_t pos = value_to_i64(std::move(index));
            const std::vector<Value>& items = target.as_list();
            if (pos < 0 || static_cast<uint64_t>(pos) >= items.size()) return index_out_of_range(line);
            return items[static_cast<size_t>(pos)];
        }
        case ValueKind::Map: {
            const Value* v = target.as_map().find(index);
            if (!v) return missing_key_error(line);
            return *v;
        }
        default: return Value();
    }
}

TESVO_NOINLINE Result<Value> Evaluator::eval_collection(const Expr::CollectionLit& e) {
    if (!e.entries.empty()) {
        ValueMap map;
        for (const auto& [key_expr, value_expr] : e.entries) {
            TESVO_TRY(Value key, eval_expression(key_expr));
            TESVO_TRY(Value value, eval_expression(value_expr));
            map.insert_or_assign(std::move(key), std::move(value));
        }
        return Value::map(std::move(map));
    }
    std::vector<Value> items;
    items.reserve(e.items.size());
    for (const Expr& item : e.items) {
        TESVO_TRY(Value v, eval_expression(item));
        if (!v.is_void()) items.push_back(std::move(v));
    }
    if (!e.is_map) return Value::vector(std::move(items));
    ValueSet set;
    for (Value& v : items) set.insert(std::move(v));
    return Value::set(std::move(set));
}

}  // namespace tesvo
