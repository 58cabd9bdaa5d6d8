// Conversions of values to named and declared types (cast_to_type,
// coerce_to_type), default values, empty collections and text-to-number parsing.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tesvo_ast/types.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

// Which text a failed bool(text) quotes: tesvoi shows the trimmed text, the
// compile-and-run executor the text as it was given.
enum class BoolCastQuote : uint8_t { Trimmed, AsGiven };

// An explicit conversion call such as int(x): only args[0] counts (Void when
// absent). Fails with TQ12 "ErrorValidacion" and `line`.
Result<Value> cast_to_type(std::string_view name, std::vector<Value> args, uint64_t line);
// The same conversion of one value.
Result<Value> cast_value(std::string_view name, Value v, uint64_t line,
                         BoolCastQuote quote = BoolCastQuote::Trimmed);

// The conversion of a value to the declared type of the place it is stored in.
// A failure is TQ60 "ErrorConversion" with coerce_message's text and `line`
// (the tree walkers pass 0, the virtual machine the instruction's line), or the
// TQ92 out-of-memory error for an array too large to build.
Result<Value> coerce_to_type(Value v, const SemaType& declared, uint64_t line);

// The start value of a non-array type: zero, empty text, false, an empty
// collection; Void for the rest (Array, Struct, Unknown, ...).
Value scalar_default(const SemaType& type);

// The default of a declared type: Int 0, "", false, empty collections, Void for
// struct and open types, nested arrays of defaults. Fails only with the TQ92
// out-of-memory error (with `line`) when the array dimensions are too large.
Result<Value> default_value(const SemaType& type, uint64_t line = 0);

// "Vector", "Stack", "Queue", "LinkedList", "Set", "Map", "Tree", "Trie", "Graph"
// give that empty collection; any other name (also "Array") gives Void.
Value empty_collection(std::string_view name);

bool is_primitive_type_name(std::string_view name);   // the twelve conversion names
bool is_collection_type_name(std::string_view name);  // the nine empty_collection names

// Text parsing shared by both conversions (locale-free). The text is trimmed of
// Unicode white space first.
// Integer text: optional sign and decimal digits that fit a signed 64-bit value.
std::optional<int64_t> parse_int_text(std::string_view text);
// Float text: decimal syntax with optional fraction and exponent, or inf,
// infinity, nan in any case; out-of-range magnitudes become infinities.
std::optional<double> parse_double_text(std::string_view text);
std::optional<float> parse_float_text(std::string_view text);
// Removes leading and trailing Unicode white space.
std::string_view trim_unicode_space(std::string_view text);

namespace detail {
constexpr uint32_t kind_bit(ValueKind k) { return uint32_t{1} << static_cast<int>(k); }
inline constexpr uint32_t kAllValueKinds = (uint32_t{1} << kValueKindCount) - 1;
// Per declared kind, the value kinds already_fits takes.
inline constexpr uint32_t kFits[kTypeKindCount] = {
    kind_bit(ValueKind::Int),              // Int
    0, 0, 0, 0, 0, 0,                      // Short .. Float
    kind_bit(ValueKind::Double),           // Double
    0, 0,                                  // LongDouble, Char
    kind_bit(ValueKind::String),           // String
    kind_bit(ValueKind::Bool),             // Bool
    kAllValueKinds, kAllValueKinds, kAllValueKinds,  // Void, Auto, Unknown
    kAllValueKinds, kAllValueKinds,        // Struct, ErrorType
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,          // Array .. Graph
};
static_assert(static_cast<int>(TypeKind::Bool) == 11 && static_cast<int>(TypeKind::Graph) == 26);
// The same with each collection type taking values of its own kind (Array
// excepted: its length and element types are checked).
inline constexpr auto kKeeps = [] {
    std::array<uint32_t, kTypeKindCount> t{};
    for (int k = 0; k < kTypeKindCount; ++k) t[k] = kFits[k];
    const std::pair<TypeKind, ValueKind> own[] = {
        {TypeKind::Vector, ValueKind::Vector}, {TypeKind::Stack, ValueKind::Stack},
        {TypeKind::Queue, ValueKind::Queue},   {TypeKind::SetType, ValueKind::Set},
        {TypeKind::MapType, ValueKind::Map},   {TypeKind::LinkedList, ValueKind::LinkedList},
        {TypeKind::Tree, ValueKind::Tree},     {TypeKind::Trie, ValueKind::Trie},
        {TypeKind::Graph, ValueKind::Graph},
    };
    for (const auto& [ty, vk] : own) t[static_cast<int>(ty)] |= kind_bit(vk);
    return t;
}();
}  // namespace detail

// Values of a declared type that coerce_to_type would return unchanged; the
// common cases skip the call. One mask of value kinds per declared kind.
// (tesvoc's own conversion changes collection elements, so this one leaves
// collections out.)
inline bool already_fits(const Value& v, const SemaType& declared) {
    return (detail::kFits[static_cast<int>(declared.kind)] >> static_cast<int>(v.kind())) & 1;
}

// already_fits, and also a collection under a declared collection type of its
// own kind: everything coerce_to_type returns unchanged, so a collection
// parameter or variable of its own type skips the conversion.
inline bool coerce_keeps(const Value& v, const SemaType& declared) {
    return (detail::kKeeps[static_cast<int>(declared.kind)] >> static_cast<int>(v.kind())) & 1;
}

}  // namespace tesvo
