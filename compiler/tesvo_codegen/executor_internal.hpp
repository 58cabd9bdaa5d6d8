// Pieces the executor's source files share: scope and call guards and small
// type helpers. Not for use outside tesvo_codegen.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tesvo_ast/inline.hpp"
#include "tesvo_ast/types.hpp"
#include "tesvo_codegen/executor.hpp"
#include "tesvo_runtime/call_protocol.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

// The declared type `depth` element levels below `declared` (a String's
// element is Char, a Map's its value type); null where a level has none.
const SemaType* element_type_at(const SemaType& declared, size_t depth);

// Whether a value of kind v is kept unchanged by the conversion to the
// declared kind t, for the kinds where nothing but the value's kind decides
// (every kind but Array and Vector, whose elements decide).
constexpr bool fits_kind(ValueKind v, TypeKind t) {
    switch (t) {
        case TypeKind::Int: case TypeKind::Short: case TypeKind::Long: case TypeKind::LongLong:
        case TypeKind::UInt: case TypeKind::ULong:
            return v != ValueKind::Float && v != ValueKind::Double && v != ValueKind::Char && v != ValueKind::Bool &&
                   v != ValueKind::String;
        case TypeKind::Float: return v != ValueKind::Int && v != ValueKind::Double && v != ValueKind::String;
        case TypeKind::Double: return v != ValueKind::Int && v != ValueKind::Float && v != ValueKind::String;
        case TypeKind::LongDouble: return v != ValueKind::Int && v != ValueKind::Float;
        case TypeKind::Char: case TypeKind::Bool: return v != ValueKind::String;
        case TypeKind::String: return v == ValueKind::String;
        case TypeKind::Void: case TypeKind::Auto: case TypeKind::Unknown: case TypeKind::Struct:
        case TypeKind::ErrorType:
            return true;
        case TypeKind::Stack: return v == ValueKind::Stack;
        case TypeKind::Queue: return v == ValueKind::Queue;
        case TypeKind::LinkedList: return v == ValueKind::LinkedList;
        case TypeKind::SetType: return v == ValueKind::Set;
        case TypeKind::MapType: return v == ValueKind::Map;
        case TypeKind::Tree: return v == ValueKind::Tree;
        case TypeKind::Trie: return v == ValueKind::Trie;
        case TypeKind::Graph: return v == ValueKind::Graph;
        default: return false;
    }
}

// A list's element facts: bit k says every element is non-Void and fits the
// declared kind k, for the kinds fits_kind decides. The conversion notes
// them; the list's next change forgets them.
constexpr uint32_t fact_bit(TypeKind k) {
    return k == TypeKind::Array || k == TypeKind::Vector ? 0 : uint32_t{1} << static_cast<int>(k);
}
inline uint32_t& element_facts(const Value& list) {
    return ValueInternals::box<detail::ListBox>(list)->element_facts;
}
// Per value kind, the facts a stored value of that kind leaves standing.
inline constexpr std::array<uint32_t, kValueKindCount> kFactsKeptByKind = [] {
    std::array<uint32_t, kValueKindCount> t{};
    for (int v = 0; v < kValueKindCount; ++v) {
        if (static_cast<ValueKind>(v) == ValueKind::Void) continue;
        for (int k = 0; k < kTypeKindCount; ++k)
            if (fits_kind(static_cast<ValueKind>(v), static_cast<TypeKind>(k)))
                t[static_cast<size_t>(v)] |= fact_bit(static_cast<TypeKind>(k));
    }
    return t;
}();

// A scope open from construction to every way out.
class ExecScope {
public:
    explicit ExecScope(Executor& ex) : ex_(ex) { ex.push_scope(); }
    ~ExecScope() { ex_.pop_scope(); }
    ExecScope(const ExecScope&) = delete;
    ExecScope& operator=(const ExecScope&) = delete;

private:
    Executor& ex_;
};

// One running user call of the executor (see BasicCallFrameGuard).
using ExecCall = BasicCallFrameGuard<Executor>;

}  // namespace tesvo
