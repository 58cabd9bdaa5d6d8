// Value helpers of the virtual machine (see vm_values.hpp).
#include "tesvo_vm/vm_values.hpp"

#include <utility>

#include "tesvo_runtime/convert.hpp"
#include "tesvo_ast/node_kinds.hpp"

namespace tesvo {

// The runtime's zero of a declared type is exactly this table.
Value default_value_for_tag(const SemaType& ty) { return scalar_default(ty); }

// Switches on the index of the node's variant, so each `as` reads the alternative its case has
// just established.
std::optional<Value> scalar_literal(const Expr& e) {
    switch (e.index()) {
        case kExprKind<Expr::IntLit>: return Value::integer(e.as<Expr::IntLit>().value);
        case kExprKind<Expr::FloatLit>: return Value::float32(e.as<Expr::FloatLit>().value);
        case kExprKind<Expr::DoubleLit>: return Value::float64(e.as<Expr::DoubleLit>().value);
        case kExprKind<Expr::CharLit>: return Value::character(e.as<Expr::CharLit>().value);
        case kExprKind<Expr::StringLit>: return Value::string(e.as<Expr::StringLit>().value);
        case kExprKind<Expr::BoolLit>: return Value::boolean(e.as<Expr::BoolLit>().value);
        default: return std::nullopt;
    }
}

// Strips groups in a loop, then tries a scalar, then a collection, recursing only into the
// collection's elements. `((7))` takes two turns of the loop and gives the integer 7; one element
// that is a variable makes the whole literal none.
std::optional<Value> literal_to_value(const Expr& expr) {
    const Expr* e = &expr;
    while (const auto* g = e->get_if<Expr::Group>()) {
        // A group with no inner expression gives none instead of being dereferenced.
        if (!g->inner) return std::nullopt;
        e = g->inner.get();
    }
    if (std::optional<Value> v = scalar_literal(*e)) return v;
    const auto* lit = e->get_if<Expr::CollectionLit>();
    if (!lit) return std::nullopt;
    // Entries are tested before `is_map`, so any entry makes a map and `items` is then ignored.
    // With no entries and no items, `is_map` gives an empty Set, otherwise an empty vector.
    if (!lit->entries.empty()) {
        ValueMap map;
        for (const auto& [key_expr, value_expr] : lit->entries) {
            std::optional<Value> key = literal_to_value(key_expr);
            if (!key) return std::nullopt;
            std::optional<Value> value = literal_to_value(value_expr);
            if (!value) return std::nullopt;
            // With a repeated key the last value stays: entries 1: "a" and 1: "b" leave 1 with
            // "b".
            map.insert_or_assign(std::move(*key), std::move(*value));
        }
        return Value::map(std::move(map));
    }
    std::optional<std::vector<Value>> items = constants_to_values(lit->items);
    if (!items) return std::nullopt;
    if (!lit->is_map) return Value::vector(std::move(*items));
    ValueSet set;
    for (Value& v : *items) set.insert(std::move(v));
    return Value::set(std::move(set));
}

// Calls literal_to_value for each element, which calls back here for nested lists. An empty input
// gives an empty vector, not none; callers rely on that difference to accept an empty literal.
std::optional<std::vector<Value>> constants_to_values(const std::vector<Expr>& exprs) {
    std::vector<Value> out;
    out.reserve(exprs.size());
    for (const Expr& e : exprs) {
        std::optional<Value> v = literal_to_value(e);
        if (!v) return std::nullopt;
        out.push_back(std::move(*v));
    }
    return out;
}

}  // namespace tesvo
