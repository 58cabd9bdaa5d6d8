// Value, the dynamic runtime value (19 variants), and its payload records
// (ordered hash set and map, tree, trie, graph, struct, error); Value itself
// is in value_core.hpp, the hash containers in ordered_table.hpp, and the
// Flow record (flow.hpp) comes along for the executors.
//
// Sharing: every payload that is not a scalar (texts, all collections, tries,
// graphs, struct fields, error texts) lives in one heap box with an intrusive,
// NON-atomic reference count. Copying a Value is a count increment whatever the
// size; the *_mut() accessors unshare first (clone the box when the count is
// above one), so a change never shows through another copy. Values never cross
// threads concurrently (tesvoc moves its whole state to its worker thread), so
// the count needs no atomics. Releasing a box whose count drops to zero uses a
// worklist, never host recursion, so a value nested 100 000 levels deep is freed
// safely.
#pragma once
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tesvo_ast/builtin_names.hpp"
#include "tesvo_ast/types.hpp"
#include "tesvo_runtime/flow.hpp"
#include "tesvo_runtime/ordered_table.hpp"
#include "tesvo_runtime/reloc_vector.hpp"
#include "tesvo_runtime/value_core.hpp"

namespace tesvo {

// ---- trie, graph, struct, error -----------------------------------------------

struct TrieNode {
    std::map<char32_t, TrieNode> children;  // ascending code point
    bool terminal = false;

    TrieNode() = default;
    // Copy and destruction walk the nodes with explicit stacks: a trie holding
    // one very long word is as deep as the word is long.
    TrieNode(const TrieNode& other);
    TrieNode& operator=(const TrieNode& other);
    TrieNode(TrieNode&&) noexcept = default;
    TrieNode& operator=(TrieNode&& other) noexcept;
    ~TrieNode();
};

struct GraphVal {
    std::map<Value, EdgeMap, ValueLess> adj;  // node -> (neighbour -> weight)
};

struct StructVal {
    std::string ty;
    std::vector<std::pair<std::string, Value>> fields;  // declaration order

    const Value* field(std::string_view name) const;
    Value* field_mut(std::string_view name);
    // Replaces the field of that name in place, or appends it.
    void set_field(std::string_view name, Value v);
};

struct ErrorVal {
    std::string name;
    std::string message;
};

// ---- helpers -----------------------------------------------------------------

// One Char per Unicode scalar value of the UTF-8 text (a malformed byte gives U+FFFD).
std::vector<Value> chars_to_values(std::string_view text);

// The debug form shown by the bytecode listing: Int(5), Double(1.0),
// Vector([Int(1), Int(2)]), Struct { ty: "P", fields: {...} }, Void.
std::string value_debug_form(const Value& v);

// ---- inline payload access ---------------------------------------------------

namespace detail {
struct StringBox : Box {
    std::string s;
    // Whether every byte of s is ASCII: unknown (-1) until asked, forgotten
    // whenever the text is handed out for change.
    mutable int8_t ascii = -1;
};
struct ListBox : Box {
    std::vector<Value> items;
    // What an executor found true of every element (a bit set of its own),
    // forgotten whenever the list is handed out for change.
    mutable uint32_t element_facts = 0;
};
struct DequeBox : Box { std::deque<Value> items; };
struct SetBox : Box { ValueSet items; };
struct MapBox : Box { ValueMap items; };
struct TreeBox : Box { TreeSet items; };
struct TrieBox : Box { TrieNode root; };
struct GraphBox : Box { GraphVal graph; };
struct StructBox : Box { StructVal s; };
struct ErrorBox : Box { ErrorVal e; };
}  // namespace detail

struct ValueInternals {
    template <class B>
    static B* box(const Value& v) { return static_cast<B*>(v.u_.p); }
    // The raw entry storage, erased entries included (check `live()`).
    template <class E>
    static detail::RelocVector<E>& entries(detail::OrderedTable<E>& t) { return t.entries_; }
    template <class E>
    static const detail::RelocVector<E>& entries(const detail::OrderedTable<E>& t) { return t.entries_; }
    // Positions of the live entries whose stored hash equals `hash`.
    template <class E>
    static void candidates(const detail::OrderedTable<E>& t, uint64_t hash, std::vector<size_t>& out) {
        t.candidates(hash, out);
    }
};

inline const std::string& Value::as_string() const {
    assert(kind_ == ValueKind::String);
    return ValueInternals::box<detail::StringBox>(*this)->s;
}
inline const std::vector<Value>& Value::as_list() const {
    assert(is_list());
    return ValueInternals::box<detail::ListBox>(*this)->items;
}
inline const std::deque<Value>& Value::as_deque() const {
    assert(is_deque());
    return ValueInternals::box<detail::DequeBox>(*this)->items;
}
inline const ValueSet& Value::as_set() const {
    assert(kind_ == ValueKind::Set);
    return ValueInternals::box<detail::SetBox>(*this)->items;
}
inline const ValueMap& Value::as_map() const {
    assert(kind_ == ValueKind::Map);
    return ValueInternals::box<detail::MapBox>(*this)->items;
}
inline const TreeSet& Value::as_tree() const {
    assert(kind_ == ValueKind::Tree);
    return ValueInternals::box<detail::TreeBox>(*this)->items;
}
inline const TrieNode& Value::as_trie() const {
    assert(kind_ == ValueKind::Trie);
    return ValueInternals::box<detail::TrieBox>(*this)->root;
}
inline const GraphVal& Value::as_graph() const {
    assert(kind_ == ValueKind::Graph);
    return ValueInternals::box<detail::GraphBox>(*this)->graph;
}
inline const StructVal& Value::as_struct() const {
    assert(kind_ == ValueKind::Struct);
    return ValueInternals::box<detail::StructBox>(*this)->s;
}
inline const ErrorVal& Value::as_error() const {
    assert(kind_ == ValueKind::Error);
    return ValueInternals::box<detail::ErrorBox>(*this)->e;
}

inline std::string& Value::string_mut() {
    assert(kind_ == ValueKind::String);
    if (u_.p->refs > 1) unshare();
    detail::StringBox* box = ValueInternals::box<detail::StringBox>(*this);
    box->ascii = -1;
    return box->s;
}
inline std::vector<Value>& Value::list_mut() {
    assert(is_list());
    if (u_.p->refs > 1) unshare();
    detail::ListBox* box = ValueInternals::box<detail::ListBox>(*this);
    box->element_facts = 0;
    return box->items;
}
inline std::deque<Value>& Value::deque_mut() {
    assert(is_deque());
    if (u_.p->refs > 1) unshare();
    return ValueInternals::box<detail::DequeBox>(*this)->items;
}
inline ValueSet& Value::set_mut() {
    assert(kind_ == ValueKind::Set);
    if (u_.p->refs > 1) unshare();
    return ValueInternals::box<detail::SetBox>(*this)->items;
}
inline ValueMap& Value::map_mut() {
    assert(kind_ == ValueKind::Map);
    if (u_.p->refs > 1) unshare();
    return ValueInternals::box<detail::MapBox>(*this)->items;
}
inline TreeSet& Value::tree_mut() {
    assert(kind_ == ValueKind::Tree);
    if (u_.p->refs > 1) unshare();
    return ValueInternals::box<detail::TreeBox>(*this)->items;
}
inline TrieNode& Value::trie_mut() {
    assert(kind_ == ValueKind::Trie);
    if (u_.p->refs > 1) unshare();
    return ValueInternals::box<detail::TrieBox>(*this)->root;
}
inline GraphVal& Value::graph_mut() {
    assert(kind_ == ValueKind::Graph);
    if (u_.p->refs > 1) unshare();
    return ValueInternals::box<detail::GraphBox>(*this)->graph;
}
inline StructVal& Value::struct_mut() {
    assert(kind_ == ValueKind::Struct);
    if (u_.p->refs > 1) unshare();
    return ValueInternals::box<detail::StructBox>(*this)->s;
}
inline ErrorVal& Value::error_mut() {
    assert(kind_ == ValueKind::Error);
    if (u_.p->refs > 1) unshare();
    return ValueInternals::box<detail::ErrorBox>(*this)->e;
}

inline size_t Value::sequence_size() const {
    if (is_list()) return as_list().size();
    if (is_deque()) return as_deque().size();
    return 0;
}

}  // namespace tesvo
