// Value itself: the variant kinds and the value record with its sharing
// (see value.hpp for the payloads and the whole picture).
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

namespace tesvo {

// Variant indices are stable: the total order of values of different kinds
// follows them.
enum class ValueKind : uint8_t {
    Int, Float, Double, Char, String, Bool, Array, Vector, Stack, Queue, LinkedList,
    Set, Map, Tree, Trie, Graph, Struct, Error, Void,
};
inline constexpr int kValueKindCount = 19;

// "Int", "Float", ... "Void" (the debug form's variant names).
const char* value_kind_name(ValueKind kind);

// One mask test: every copy, move and destruction of a Value asks it.
inline constexpr bool is_heap_kind(ValueKind k) {
    constexpr uint32_t kScalars = (uint32_t{1} << static_cast<int>(ValueKind::Int)) |
                                  (uint32_t{1} << static_cast<int>(ValueKind::Float)) |
                                  (uint32_t{1} << static_cast<int>(ValueKind::Double)) |
                                  (uint32_t{1} << static_cast<int>(ValueKind::Char)) |
                                  (uint32_t{1} << static_cast<int>(ValueKind::Bool)) |
                                  (uint32_t{1} << static_cast<int>(ValueKind::Void));
    return ((kScalars >> static_cast<int>(k)) & 1) == 0;
}
inline constexpr bool is_numeric_kind(ValueKind k) {
    return k == ValueKind::Int || k == ValueKind::Float || k == ValueKind::Double;
}
// Array, Vector and Stack share one payload: a std::vector<Value>.
inline constexpr bool is_list_kind(ValueKind k) {
    return k == ValueKind::Array || k == ValueKind::Vector || k == ValueKind::Stack;
}
// Queue and LinkedList share one payload: a std::deque<Value>, front first.
inline constexpr bool is_deque_kind(ValueKind k) {
    return k == ValueKind::Queue || k == ValueKind::LinkedList;
}
inline constexpr bool is_sequence_kind(ValueKind k) { return is_list_kind(k) || is_deque_kind(k); }
// Array ... Graph: the built-in collections.
inline constexpr bool is_collection(ValueKind k) { return k >= ValueKind::Array && k <= ValueKind::Graph; }

class Value;
struct ValueInternals;
class ValueSet;
class ValueMap;
struct TrieNode;
struct GraphVal;
struct StructVal;
struct ErrorVal;

// Strict weak order for Tree and the graph maps: value_compare, except that an
// Int and a Float/Double compare exactly (value_compare rounds the Int to a
// double, so past 2^53 two different Ints could both match one double).
// Two Ints, the common key, are decided inline; every other pair goes to
// the out-of-line order.
struct ValueLess {
    bool operator()(const Value& a, const Value& b) const;
    static bool other_pair(const Value& a, const Value& b);
};

using TreeSet = std::set<Value, ValueLess>;
using EdgeMap = std::map<Value, double, ValueLess>;

namespace detail {
struct Box {
    size_t refs = 1;
};
}  // namespace detail

class Value {
public:
    Value() noexcept : kind_(ValueKind::Void) { u_.i = 0; }
    Value(const Value& o) noexcept : kind_(o.kind_), u_(o.u_) {
        if (is_heap_kind(kind_)) ++u_.p->refs;
    }
    Value(Value&& o) noexcept : kind_(o.kind_), u_(o.u_) {
        o.kind_ = ValueKind::Void;
        o.u_.i = 0;
    }
    Value& operator=(const Value& o) noexcept {
        Value tmp(o);
        swap(tmp);
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        Value tmp(std::move(o));
        swap(tmp);
        return *this;
    }
    ~Value() {
        if (is_heap_kind(kind_) && --u_.p->refs == 0) release(kind_, u_.p);
    }
    void swap(Value& o) noexcept {
        std::swap(kind_, o.kind_);
        std::swap(u_, o.u_);
    }

    // ---- construction -------------------------------------------------------
    static Value integer(int64_t v) { Value r(ValueKind::Int); r.u_.i = v; return r; }
    // Small scalars fill the whole payload word, so copying the Value right
    // after making it reads one store instead of waiting on two partial ones.
    static Value float32(float v) { Value r(ValueKind::Float); r.u_.i = std::bit_cast<uint32_t>(v); return r; }
    static Value float64(double v) { Value r(ValueKind::Double); r.u_.d = v; return r; }
    static Value character(char32_t v) { Value r(ValueKind::Char); r.u_.i = static_cast<int64_t>(v); return r; }
    static Value boolean(bool v) { Value r(ValueKind::Bool); r.u_.i = v ? 1 : 0; return r; }
    static Value void_value() { return Value(); }
    static Value string(std::string text);
    static Value string(std::string_view text) { return string(std::string(text)); }
    static Value string(const char* text) { return string(std::string(text)); }
    // kind: Array, Vector or Stack (the last element is a stack's top).
    static Value list(ValueKind kind, std::vector<Value> items);
    static Value array(std::vector<Value> items) { return list(ValueKind::Array, std::move(items)); }
    static Value vector(std::vector<Value> items) { return list(ValueKind::Vector, std::move(items)); }
    static Value stack(std::vector<Value> items) { return list(ValueKind::Stack, std::move(items)); }
    // kind: Queue or LinkedList (element 0 is the front).
    static Value deque(ValueKind kind, std::deque<Value> items);
    static Value queue(std::deque<Value> items) { return deque(ValueKind::Queue, std::move(items)); }
    static Value linked_list(std::deque<Value> items) { return deque(ValueKind::LinkedList, std::move(items)); }
    static Value set(ValueSet items);
    static Value map(ValueMap entries);
    static Value tree(TreeSet items);
    static Value trie(TrieNode root);
    static Value graph(GraphVal graph);
    static Value structure(std::string ty, std::vector<std::pair<std::string, Value>> fields);
    static Value structure(StructVal s);
    static Value error(std::string name, std::string message);
    // The empty collection of a collection kind (Array..Graph); the zero of a
    // scalar kind (Int 0, Float 0, Double 0, Char U+0000, "", false); an empty
    // struct/error record; Void for Void.
    static Value empty_of(ValueKind kind);

    // ---- inspection ---------------------------------------------------------
    ValueKind kind() const { return kind_; }
    bool is(ValueKind k) const { return kind_ == k; }
    bool is_void() const { return kind_ == ValueKind::Void; }
    bool is_numeric() const { return is_numeric_kind(kind_); }
    bool is_list() const { return is_list_kind(kind_); }
    bool is_deque() const { return is_deque_kind(kind_); }
    bool is_sequence() const { return is_sequence_kind(kind_); }
    bool is_heap() const { return is_heap_kind(kind_); }
    // Number of Values sharing this payload (1 for scalars).
    size_t use_count() const { return is_heap_kind(kind_) ? u_.p->refs : 1; }
    bool is_shared() const { return use_count() > 1; }
    // Both hold the very same heap payload (not merely equal contents).
    bool same_payload(const Value& o) const { return kind_ == o.kind_ && is_heap_kind(kind_) && u_.p == o.u_.p; }

    int64_t as_int() const { assert(kind_ == ValueKind::Int); return u_.i; }
    float as_float() const { assert(kind_ == ValueKind::Float); return std::bit_cast<float>(static_cast<uint32_t>(u_.i)); }
    double as_double() const { assert(kind_ == ValueKind::Double); return u_.d; }
    char32_t as_char() const { assert(kind_ == ValueKind::Char); return static_cast<char32_t>(u_.i); }
    bool as_bool() const { assert(kind_ == ValueKind::Bool); return u_.i != 0; }

    // Read access to a payload; the kind must match (asserted).
    const std::string& as_string() const;
    const std::vector<Value>& as_list() const;   // Array, Vector, Stack
    const std::deque<Value>& as_deque() const;   // Queue, LinkedList
    const ValueSet& as_set() const;
    const ValueMap& as_map() const;
    const TreeSet& as_tree() const;
    const TrieNode& as_trie() const;
    const GraphVal& as_graph() const;
    const StructVal& as_struct() const;
    const ErrorVal& as_error() const;

    // Write access: unshares first, so only this Value sees the change.
    std::string& string_mut();
    // A String whose bytes are all ASCII (characters are bytes): scanned once
    // per text, so indexing such a text by character position is direct.
    bool string_is_ascii() const;
    std::vector<Value>& list_mut();
    std::deque<Value>& deque_mut();
    ValueSet& set_mut();
    ValueMap& map_mut();
    TreeSet& tree_mut();
    TrieNode& trie_mut();
    GraphVal& graph_mut();
    StructVal& struct_mut();
    ErrorVal& error_mut();

    // Take a payload out: moved when this Value is its only owner, copied
    // (elements shared) otherwise. The Value is left Void.
    std::string take_string();
    std::vector<Value> take_list();
    std::deque<Value> take_deque();

    // The same payload under another kind of the same layout (Array/Vector/Stack,
    // or Queue/LinkedList); no element is copied.
    Value with_kind(ValueKind kind) &&;

    // Number of elements of a sequence (the five list and queue kinds); 0 otherwise.
    size_t sequence_size() const;

    // Release of a box whose count reached zero (iterative; public for the
    // payload boxes' own use only).
    static void release(ValueKind kind, detail::Box* box);

private:
    explicit Value(ValueKind k) noexcept : kind_(k) { u_.i = 0; }
    static Value from_box(ValueKind k, detail::Box* box) {
        Value r(k);
        r.u_.p = box;
        return r;
    }
    void unshare();  // clone the box when it is shared

    ValueKind kind_;
    union Bits {
        int64_t i;
        double d;
        detail::Box* p;
    } u_;

    friend struct ValueInternals;
};

inline bool is_collection(const Value& v) { return is_collection(v.kind()); }

inline bool ValueLess::operator()(const Value& a, const Value& b) const {
    if (a.kind() == ValueKind::Int && b.kind() == ValueKind::Int) return a.as_int() < b.as_int();
    return other_pair(a, b);
}

}  // namespace tesvo
