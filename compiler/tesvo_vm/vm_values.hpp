// Value helpers of the virtual machine: the items a for-each visits, the
// zero value of a declared type, the constant of a literal expression, and
// the removal of Void values from a list literal.
#pragma once
#include <optional>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/types.hpp"
#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

// values_for_iteration, the items of a for-each, is in engine_rules.hpp.
// The zero of a declared type: numbers 0, Char U+0000, "", false, empty
// collections, an empty Trie and Graph; Void for Array, struct, error and the
// types without values.
Value default_value_for_tag(const SemaType& ty);
// The value of a literal expression (through groups, and collection literals
// of literals); none for anything else, a negated number included.
std::optional<Value> literal_to_value(const Expr& expr);
// literal_to_value of each expression; none as soon as one gives none.
std::optional<std::vector<Value>> constants_to_values(const std::vector<Expr>& exprs);
// The list without its Void values, in place.
std::vector<Value> drop_void_values(std::vector<Value> values);

}  // namespace tesvo
