// Value helpers of the virtual machine: the zero value of a declared type and
// the constant of a literal expression. The items a for-each visits
// (values_for_iteration) and the removal of Void values from a list literal
// (drop_void_values) are the shared rules of engine_rules.hpp.
#pragma once
#include <optional>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/types.hpp"
#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

// The zero of a declared type: numbers 0, Char U+0000, "", false, empty
// collections, an empty Trie and Graph; Void for Array, struct, error and the
// types without values.
Value default_value_for_tag(const SemaType& ty);
// The value of an integer, float, double, char, string or bool literal; none
// for every other expression (a group included).
std::optional<Value> scalar_literal(const Expr& expr);
// The value of a literal expression (through groups, and collection literals
// of literals); none for anything else, a negated number included.
std::optional<Value> literal_to_value(const Expr& expr);
// literal_to_value of each expression; none as soon as one gives none.
std::optional<std::vector<Value>> constants_to_values(const std::vector<Expr>& exprs);
}  // namespace tesvo
