// SemaType: the language's types, shared by the parser, the checker and the
// runtime (every binding keeps its declared type).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace tesvo {

// Variant numbers are stable; the type-text table is indexed by them.
enum class TypeKind : uint8_t {
    Int, Short, Long, LongLong, UInt, ULong, Float, Double, LongDouble, Char, String, Bool,
    Void, Auto, Unknown, Struct, ErrorType, Array, Vector, Stack, Queue, SetType, MapType,
    LinkedList, Tree, Trie, Graph,
};

inline constexpr int kTypeKindCount = 27;

// Element types are immutable and shared, so copying a type is cheap while it
// still behaves as a deep value (nothing can change a shared child).
struct SemaType {
    TypeKind kind = TypeKind::Unknown;
    std::string name;                       // Struct, ErrorType
    std::shared_ptr<const SemaType> elem;   // element type; the key type of a Map
    std::shared_ptr<const SemaType> value;  // the value type of a Map
    uint64_t length = 0;                    // Array

    SemaType() = default;
    SemaType(TypeKind k) : kind(k) {}  // NOLINT: implicit on purpose, for payload-free kinds
    SemaType(const SemaType&) = default;
    SemaType(SemaType&&) noexcept = default;
    SemaType& operator=(const SemaType&) = default;
    SemaType& operator=(SemaType&&) noexcept = default;
    ~SemaType();

    static SemaType structure(std::string name);
    static SemaType error_type(std::string name);
    static SemaType array(SemaType elem, uint64_t length);
    // Vector, Stack, Queue, SetType, LinkedList, Tree, Graph.
    static SemaType of(TypeKind kind, SemaType elem);
    static SemaType map(SemaType key, SemaType value);

    // The element (or key) type; Unknown when the kind has none.
    const SemaType& element() const;
    const SemaType& map_value() const;

    bool is(TypeKind k) const { return kind == k; }
    bool operator==(const SemaType& other) const;
};

// Short type text used in messages: depends on the variant alone.
const char* primitive_type_name(TypeKind kind);
std::string type_name_text(const SemaType& type);
// Debug form, e.g. Array(Int, 10), Struct("Punto"), MapType(String, Int).
std::string debug_string(const SemaType& type);
const char* type_kind_name(TypeKind kind);

}  // namespace tesvo
