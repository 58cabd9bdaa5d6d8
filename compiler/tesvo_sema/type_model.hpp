// The checker's type rules and its tables of built-in names (modules, error
// kinds, collections, primitive type words, result types of built-ins).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/builtin_names.hpp"
#include "tesvo_ast/types.hpp"

namespace tesvo {

// A checker type: absent when nothing could be determined (and the checks
// that depend on it stay silent); `Unknown` is a type that fits everything.
using OptType = std::optional<SemaType>;

// Declared structs by name, pointing into the checked programs.
using StructTable = std::unordered_map<std::string_view, const StructDecl*>;

inline bool is_numeric(TypeKind k) { return k <= TypeKind::LongDouble; }
inline bool is_integer_kind(TypeKind k) { return k <= TypeKind::ULong; }
inline bool is_numeric_or_auto(TypeKind k) { return is_numeric(k) || k == TypeKind::Auto; }
// Float 1, Double and LongDouble 2, everything else 0.
int numeric_level(TypeKind k);

// Whether a value of type `value` may be stored where `declared` is expected.
bool types_compatible(const SemaType& declared, const SemaType& value);
OptType binary_result_type(BinaryOp op, const OptType& left, const OptType& right, bool lenient);
OptType common_numeric_type(const OptType& a, const OptType& b);
// What `foreach` visits; Unknown for types that cannot be iterated.
SemaType iteration_element_type(const SemaType& type);
// A struct name written in `type` that is not declared.
std::optional<std::string> find_unknown_struct_type(const SemaType& type, const StructTable& structs);
// Like find_unknown_struct_type, but error kind names count as known.
std::optional<std::string> find_unknown_type_name(const SemaType& type, const StructTable& structs);

bool is_collection_kind_name(std::string_view name);
OptType collection_type_from_name(std::string_view name);
bool is_primitive_type_word(std::string_view name);
OptType primitive_type_from_name(std::string_view name);

// Result type of `module.member` (functions and constants alike).
OptType module_function_signature(std::string_view module, std::string_view member);
// Result type of a collection method, chosen by the method name alone.
OptType method_result_type(const SemaType& receiver, std::string_view method);
bool is_mutating_method(std::string_view method);
bool is_length_changing_method(std::string_view method);

}  // namespace tesvo
