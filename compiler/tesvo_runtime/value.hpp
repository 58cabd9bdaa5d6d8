// Value, the dynamic runtime value (19 variants), its payload records (ordered
// hash set and map, tree, trie, graph, struct, error) and the Flow record.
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
#include "tesvo_runtime/reloc_vector.hpp"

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

inline constexpr bool is_heap_kind(ValueKind k) {
    return k != ValueKind::Int && k != ValueKind::Float && k != ValueKind::Double &&
           k != ValueKind::Char && k != ValueKind::Bool && k != ValueKind::Void;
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
struct ValueLess {
    bool operator()(const Value& a, const Value& b) const;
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

// ---- ordered hash containers -------------------------------------------------
//
// Set members and Map keys are identified by "same variant and value_equals";
// hashing follows the content consistently (-0.0 and 0.0 hash alike; a NaN never
// equals anything, so it is never found again). Both iterate in insertion order:
// replacing a Map value keeps its key's place, erasing keeps the order of the
// rest, and re-adding an erased member goes to the end. Erased entries leave a
// tombstone that is compacted away once they outnumber the live ones; positions
// obtained from find_pos are invalidated by erase and insert.

// Content hash used by ValueSet/ValueMap (iterative; never recurses into nested
// collections beyond one shallow level).
uint64_t value_hash(const Value& v);
// The identity of Set members and Map keys.
bool same_member(const Value& a, const Value& b);

// An erased entry keeps its place until compaction, marked by a Void key with
// a hash no Void key has (value_hash gives Void a fixed other value); the mark
// costs no extra field, so an entry stays as small as its Values and hash.
inline constexpr uint64_t kErasedHash = ~uint64_t{0};
struct SetEntry {
    Value key;
    uint64_t hash = 0;
    bool live() const { return hash != kErasedHash || key.kind() != ValueKind::Void; }
    void erase() { *this = SetEntry{Value(), kErasedHash}; }
};
struct MapEntry {
    Value key;
    Value value;
    uint64_t hash = 0;
    bool live() const { return hash != kErasedHash || key.kind() != ValueKind::Void; }
    void erase() { *this = MapEntry{Value(), Value(), kErasedHash}; }
};

namespace detail {
template <class Entry>
class OrderedTable {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    // Iterates the live entries in insertion order.
    template <bool Const>
    class Iter {
        using Vec = std::conditional_t<Const, const RelocVector<Entry>, RelocVector<Entry>>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const Entry&, Entry&>;
        using pointer = std::conditional_t<Const, const Entry*, Entry*>;
        Iter() = default;
        Iter(Vec* v, size_t i) : v_(v), i_(i) { skip(); }
        reference operator*() const { return (*v_)[i_]; }
        pointer operator->() const { return &(*v_)[i_]; }
        Iter& operator++() { ++i_; skip(); return *this; }
        Iter operator++(int) { Iter t = *this; ++*this; return t; }
        bool operator==(const Iter& o) const { return i_ == o.i_; }
        bool operator!=(const Iter& o) const { return i_ != o.i_; }

    private:
        void skip() { while (i_ < v_->size() && !(*v_)[i_].live()) ++i_; }
        Vec* v_ = nullptr;
        size_t i_ = 0;
    };
    using const_iterator = Iter<true>;
    using iterator = const_iterator;

    size_t size() const { return live_; }
    bool empty() const { return live_ == 0; }
    void clear();
    void reserve(size_t n);
    // Index into the entry storage of the key's live entry, or npos.
    size_t find_pos(const Value& key) const;
    bool contains(const Value& key) const { return find_pos(key) != npos; }
    bool erase(const Value& key);

    // Iteration is read-only: changing a key in place would corrupt the index
    // (change a Map value through find_mut / insert_or_assign).
    const_iterator begin() const { return const_iterator(&entries_, 0); }
    const_iterator end() const { return const_iterator(&entries_, entries_.size()); }

    // The live entry that comes first / last in insertion order (size() > 0).
    const Entry& front() const;
    const Entry& back() const;

protected:
    friend struct tesvo::ValueInternals;
    size_t find_pos(const Value& key, uint64_t hash) const;
    // find_pos that, when the key is absent, also gives the slot a new entry
    // for it would take (npos when the table must grow first) for place().
    size_t locate(const Value& key, uint64_t hash, size_t& slot) const;
    // Stores a fresh entry at the slot locate() gave; returns its position.
    size_t place(size_t slot, Entry entry);
    void candidates(uint64_t hash, std::vector<size_t>& out) const;
    RelocVector<Entry> entries_;

private:
    // Open addressing (runs of neighbouring slots from the hash's low bits, then
    // jumps that fold in its higher bits; at most 3/4 of the slots in use) over
    // two parallel arrays: ctrl_ has one byte per slot (empty, tombstone, or
    // 0x80 | a 7-bit tag mixed from the whole hash) and refs_ the
    // entry position of a full slot. A probe scans the compact ctrl_ bytes and
    // reads refs_ and the entries only when a tag matches, so adding a new key
    // reads no entry at all and only appends to the entries array.
    static constexpr uint8_t kEmpty = 0;
    static constexpr uint8_t kTombstone = 1;
    void rehash(size_t want);
    void compact();
    size_t free_slot(uint64_t hash) const;
    std::vector<uint8_t> ctrl_;
    std::vector<uint32_t> refs_;
    size_t live_ = 0;
    size_t used_slots_ = 0;  // full slots plus tombstones
};
}  // namespace detail

class ValueSet : public detail::OrderedTable<SetEntry> {
public:
    ValueSet() = default;
    // Adds v at the end unless an identical member is present; true when added.
    bool insert(Value v);
    // The stored member identical to v, or null.
    const Value* find(const Value& v) const;
    std::vector<Value> to_vector() const;
    bool operator==(const ValueSet&) const = delete;  // use value_equals
};

class ValueMap : public detail::OrderedTable<MapEntry> {
public:
    ValueMap() = default;
    // Sets key to value; a present key keeps its place. True when the key is new.
    bool insert_or_assign(Value key, Value value);
    // Adds key with value unless present; true when added.
    bool insert(Value key, Value value);
    const Value* find(const Value& key) const;
    Value* find_mut(const Value& key);
    // The value for key, inserted as Void at the end when absent.
    Value& get_or_insert(Value key);
    std::vector<Value> keys() const;
    std::vector<Value> values() const;
    bool operator==(const ValueMap&) const = delete;  // use value_equals
};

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

// ---- Flow --------------------------------------------------------------------

// How a statement completed in a tree-walking executor.
struct Flow {
    enum class Kind : uint8_t { Normal, Break, Continue, Return };
    Kind kind = Kind::Normal;
    Value value;  // the returned value (Return only; Void otherwise)

    static Flow normal() { return Flow{}; }
    static Flow break_() { return Flow{Kind::Break, Value()}; }
    static Flow continue_() { return Flow{Kind::Continue, Value()}; }
    static Flow return_(Value v) { return Flow{Kind::Return, std::move(v)}; }
    bool is_normal() const { return kind == Kind::Normal; }
    bool is_break() const { return kind == Kind::Break; }
    bool is_continue() const { return kind == Kind::Continue; }
    bool is_return() const { return kind == Kind::Return; }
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
struct ListBox : Box { std::vector<Value> items; };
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
    return ValueInternals::box<detail::ListBox>(*this)->items;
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
