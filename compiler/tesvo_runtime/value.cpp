// Value construction, copy-on-write unsharing, iterative release, content
// hashing, the ordered hash set/map, trie nodes and struct field access.
#include "tesvo_runtime/value.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>

#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {

namespace {

using namespace detail;

// value_kind_name indexes this table with the numeric value of the kind, so the names must stand
// in the order of the enumerators.
constexpr const char* kKindNames[kValueKindCount] = {
    "Int",   "Float", "Double",     "Char", "String", "Bool", "Array",  "Vector", "Stack", "Queue",
    "LinkedList", "Set", "Map", "Tree", "Trie", "Graph", "Struct", "Error", "Void",
};

// Kinds whose payload holds further Values (and so can nest without bound).
bool holds_values(ValueKind k) {
    switch (k) {
        case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack:
        case ValueKind::Queue: case ValueKind::LinkedList: case ValueKind::Set:
        case ValueKind::Map: case ValueKind::Tree: case ValueKind::Graph:
        case ValueKind::Struct:
            return true;
        // Trie ends up here although it nests: release looks only for child Values, and ~TrieNode
        // takes its nodes apart with a worklist of its own.
        default:
            return false;
    }
}

// Copies the payload into a new box of the same type. The empty braces start a fresh Box base, so
// the copy does not take over the reference count of the source; a copied StringBox likewise
// leaves the cached ascii flag behind.
Box* clone_box(ValueKind k, const Box* b) {
    switch (k) {
        case ValueKind::String: return new StringBox{{}, static_cast<const StringBox*>(b)->s};
        case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack:
            return new ListBox{{}, static_cast<const ListBox*>(b)->items};
        case ValueKind::Queue: case ValueKind::LinkedList:
            return new DequeBox{{}, static_cast<const DequeBox*>(b)->items};
        case ValueKind::Set: return new SetBox{{}, static_cast<const SetBox*>(b)->items};
        case ValueKind::Map: return new MapBox{{}, static_cast<const MapBox*>(b)->items};
        case ValueKind::Tree: return new TreeBox{{}, static_cast<const TreeBox*>(b)->items};
        case ValueKind::Trie: return new TrieBox{{}, static_cast<const TrieBox*>(b)->root};
        case ValueKind::Graph: return new GraphBox{{}, static_cast<const GraphBox*>(b)->graph};
        case ValueKind::Struct: return new StructBox{{}, static_cast<const StructBox*>(b)->s};
        case ValueKind::Error: return new ErrorBox{{}, static_cast<const ErrorBox*>(b)->e};
        // Kinds without a box have nothing to clone. unshare uses the result unchecked, so it may
        // only run on a boxed kind.
        default: return nullptr;
    }
}

// The kind selects the cast, and with it the payload destructor that runs, so it must belong to
// the same box type the box was created as. Array, Vector and Stack are interchangeable here
// because all three use ListBox.
void delete_box(ValueKind k, Box* b) {
    switch (k) {
        case ValueKind::String: delete static_cast<StringBox*>(b); break;
        case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack:
            delete static_cast<ListBox*>(b); break;
        case ValueKind::Queue: case ValueKind::LinkedList: delete static_cast<DequeBox*>(b); break;
        case ValueKind::Set: delete static_cast<SetBox*>(b); break;
        case ValueKind::Map: delete static_cast<MapBox*>(b); break;
        case ValueKind::Tree: delete static_cast<TreeBox*>(b); break;
        case ValueKind::Trie: delete static_cast<TrieBox*>(b); break;
        case ValueKind::Graph: delete static_cast<GraphBox*>(b); break;
        case ValueKind::Struct: delete static_cast<StructBox*>(b); break;
        case ValueKind::Error: delete static_cast<ErrorBox*>(b); break;
        default: break;
    }
}

// Each step can be undone (a shifted xor, or a multiplication by an odd number), so different
// inputs give different outputs. Zero maps to zero, which is why value_hash adds 1 to the kind
// before mixing it.
uint64_t mix64(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// The two arguments play different roles, so folding the same hashes in another order generally
// gives another result. Sequences rely on that; struct fields, whose order must not matter, are
// summed instead.
uint64_t combine(uint64_t seed, uint64_t h) { return mix64(seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6))); }

// std::hash is only guaranteed to repeat its results within one run of the program, so these
// hashes must not be stored or compared across runs.
uint64_t hash_text(std::string_view s) { return std::hash<std::string_view>{}(s); }

uint64_t hash_double(double d) {
    if (d == 0.0) d = 0.0;  // -0.0 and 0.0 are equal
    // A NaN equals nothing, so any hash will do; a fresh one each time keeps
    // a Set that is given NaN after NaN from piling them into one probe chain.
    if (std::isnan(d)) {
        // Two calls for the same NaN return different hashes. A stored entry must therefore keep
        // the hash it was inserted with, as rehash does, instead of computing it again from the
        // key.
        thread_local uint64_t nan_count = 0;
        return mix64(0x7ff8dead00000000ULL + ++nan_count);
    }
    return mix64(std::bit_cast<uint64_t>(d));
}

// One level only: numbers as doubles (equal across Int/Float/Double, as nested
// value_equals sees them), texts by content, collections by kind and size.
uint64_t shallow_hash(const Value& v) {
    const uint64_t k = static_cast<uint64_t>(v.kind());
    switch (v.kind()) {
        // The kind is left out for numbers, so Int 2 and Double 2.0 hash alike inside a
        // collection. Two Ints that round to the same double merely collide; the equality test
        // still tells them apart.
        case ValueKind::Int: return hash_double(static_cast<double>(v.as_int()));
        case ValueKind::Float: return hash_double(static_cast<double>(v.as_float()));
        case ValueKind::Double: return hash_double(v.as_double());
        // Code points need far fewer than 40 bits, so the shifted kind stays clear of them and a
        // Char cannot produce the same input as a Bool.
        case ValueKind::Char: return mix64((k << 40) ^ v.as_char());
        case ValueKind::String: return hash_text(v.as_string());
        case ValueKind::Bool: return mix64((k << 40) ^ (v.as_bool() ? 1 : 0));
        case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack:
        case ValueKind::Queue: case ValueKind::LinkedList:
            return mix64((k << 56) ^ v.sequence_size());
        case ValueKind::Set: return mix64((k << 56) ^ v.as_set().size());
        case ValueKind::Map: return mix64((k << 56) ^ v.as_map().size());
        case ValueKind::Tree: return mix64((k << 56) ^ v.as_tree().size());
        case ValueKind::Struct:
            return combine(hash_text(v.as_struct().ty), v.as_struct().fields.size());
        case ValueKind::Error:
            return combine(hash_text(v.as_error().name), hash_text(v.as_error().message));
        // Trie, Graph and Void count by kind alone here. Keys that are all Graphs thus share one
        // hash, and same_member has to separate them.
        default: return mix64(k << 56);
    }
}

// A Tree iterates in its sort order, so its elements can be hashed by position like those of a
// list.
bool is_ordered_sequence(ValueKind k) { return is_sequence_kind(k) || k == ValueKind::Tree; }

// Appends the first `limit` elements of an ordered sequence, last first.
void push_first_reversed(const Value& seq, size_t limit, std::vector<const Value*>& work) {
    // The work stack may already hold elements waiting from outer levels. Measuring from start
    // applies the limit to the new ones alone and keeps the reversal below from disturbing the
    // rest.
    const size_t start = work.size();
    auto take = [&](const auto& items) {
        for (const Value& x : items) {
            if (work.size() - start == limit) break;
            work.push_back(&x);
        }
    };
    if (seq.kind() == ValueKind::Tree) take(seq.as_tree());
    else if (seq.is_deque()) take(seq.as_deque());
    else take(seq.as_list());
    // The caller pops from the back, so reversing makes the first element come out first.
    std::reverse(work.begin() + static_cast<std::ptrdiff_t>(start), work.end());
}

// An element of a hashed sequence. Sequences nested in it add their elements
// in order, up to a budget shared by the whole value, so keys such as [[i]]
// spread instead of meeting in one slot; Sets, Maps and structs inside count
// by kind and size only (their members compare in any order).
uint64_t element_hash(const Value& e, size_t& budget, std::vector<const Value*>& work) {
    // The element itself is hashed without touching the budget; only what is nested in it costs
    // one unit per Value. For [[1, 2], 3] the visits are [1, 2], then 1, 2 and 3, taking a budget
    // of 64 down to 60.
    uint64_t h = shallow_hash(e);
    if (budget == 0 || !is_ordered_sequence(e.kind())) return h;
    work.clear();
    push_first_reversed(e, budget, work);
    while (!work.empty() && budget > 0) {
        const Value* x = work.back();
        work.pop_back();
        --budget;
        h = combine(h, shallow_hash(*x));
        // Pushing the children on top of the waiting siblings gives a depth-first walk in reading
        // order. More Values may be waiting than the budget allows; the loop condition drops the
        // surplus.
        if (budget > 0 && is_ordered_sequence(x->kind())) push_first_reversed(*x, budget, work);
    }
    return h;
}

// Hashes every direct element but at most 64 nested Values in total, which bounds the cost of deep
// keys. Equal sequences spend the budget at the same places, so they still get equal hashes;
// differences beyond the budget are left to same_member.
template <class Seq>
uint64_t hash_sequence(uint64_t seed, const Seq& items) {
    constexpr size_t kNestedBudget = 64;
    size_t budget = kNestedBudget;
    std::vector<const Value*> work;
    uint64_t h = combine(seed, items.size());
    for (const Value& e : items) h = combine(h, element_hash(e, budget, work));
    return h;
}

}  // namespace

const char* value_kind_name(ValueKind kind) {
    // The cast turns a negative value into a huge one, so a single comparison rejects everything
    // outside the table.
    auto i = static_cast<size_t>(kind);
    return i < kValueKindCount ? kKindNames[i] : "?";
}

// ---- construction -----------------------------------------------------------

bool Value::string_is_ascii() const {
    // A negative flag means not yet scanned; 0 and 1 are the remembered answer, shared by all
    // Values that use this box. Code that alters the text in place has to make the flag negative
    // again. An empty string counts as ASCII.
    const StringBox* box = ValueInternals::box<StringBox>(*this);
    if (box->ascii < 0) {
        bool ascii = true;
        for (unsigned char c : box->s) ascii = ascii && c < 0x80;
        box->ascii = ascii ? 1 : 0;
    }
    return box->ascii == 1;
}

Value Value::string(std::string text) { return from_box(ValueKind::String, new StringBox{{}, std::move(text)}); }

// The kind later decides which box type the pointer is cast to, so only kinds stored in a ListBox
// may be passed. The assert checks this in debug builds only.
Value Value::list(ValueKind kind, std::vector<Value> items) {
    assert(is_list_kind(kind));
    return from_box(kind, new ListBox{{}, std::move(items)});
}

// The same rule as for list, with the kinds stored in a DequeBox.
Value Value::deque(ValueKind kind, std::deque<Value> items) {
    assert(is_deque_kind(kind));
    return from_box(kind, new DequeBox{{}, std::move(items)});
}

Value Value::set(ValueSet items) { return from_box(ValueKind::Set, new SetBox{{}, std::move(items)}); }
Value Value::map(ValueMap entries) { return from_box(ValueKind::Map, new MapBox{{}, std::move(entries)}); }
Value Value::tree(TreeSet items) { return from_box(ValueKind::Tree, new TreeBox{{}, std::move(items)}); }
Value Value::trie(TrieNode root) { return from_box(ValueKind::Trie, new TrieBox{{}, std::move(root)}); }
Value Value::graph(GraphVal graph) { return from_box(ValueKind::Graph, new GraphBox{{}, std::move(graph)}); }

Value Value::structure(std::string ty, std::vector<std::pair<std::string, Value>> fields) {
    return from_box(ValueKind::Struct, new StructBox{{}, StructVal{std::move(ty), std::move(fields)}});
}
Value Value::structure(StructVal s) { return from_box(ValueKind::Struct, new StructBox{{}, std::move(s)}); }

Value Value::error(std::string name, std::string message) {
    return from_box(ValueKind::Error, new ErrorBox{{}, ErrorVal{std::move(name), std::move(message)}});
}

// Gives the zero, empty or false value of a kind. A collection kind gets a new box on each call,
// so results can be filled independently.
Value Value::empty_of(ValueKind kind) {
    switch (kind) {
        case ValueKind::Int: return integer(0);
        case ValueKind::Float: return float32(0.0f);
        case ValueKind::Double: return float64(0.0);
        case ValueKind::Char: return character(0);
        case ValueKind::String: return string(std::string());
        case ValueKind::Bool: return boolean(false);
        case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack: return list(kind, {});
        case ValueKind::Queue: case ValueKind::LinkedList: return deque(kind, {});
        case ValueKind::Set: return set(ValueSet());
        case ValueKind::Map: return map(ValueMap());
        case ValueKind::Tree: return tree(TreeSet());
        case ValueKind::Trie: return trie(TrieNode());
        case ValueKind::Graph: return graph(GraphVal());
        case ValueKind::Struct: return structure(StructVal());
        case ValueKind::Error: return error(std::string(), std::string());
        case ValueKind::Void: return Value();
    }
    // Reached only when kind holds a number that matches none of the cases; such a kind yields
    // Void.
    return Value();
}

// ---- sharing ----------------------------------------------------------------

void Value::unshare() {
    // Cloning comes before the count is lowered: if the allocation throws, this Value still owns
    // its old box and the count is still right.
    Box* copy = clone_box(kind_, u_.p);
    // The old box is still owned by another Value, so this never frees it.
    --u_.p->refs;
    u_.p = copy;
}

// The caller must hold the last reference, since the box is deleted without looking at its count.
// For [[[1]]] the first pass detaches [[1]] and deletes the outer list, the second detaches [1],
// and the third finds only an Int and returns. Nesting depth thus costs heap space in work, not
// call stack.
void Value::release(ValueKind kind, Box* box) {
    // Children that this box owns alone are detached into the worklist before
    // the box is deleted, so deleting never recurses into nested payloads.
    std::vector<std::pair<ValueKind, Box*>> work;
    auto steal = [&work](Value& v) {
        // The kind is tested first because u_ is a union: for an Int the bits in u_.p are a
        // number, not a pointer. A child shared with another Value stays in place and is dealt
        // with by its own destructor.
        if (holds_values(v.kind_) && v.u_.p->refs == 1) {
            work.emplace_back(v.kind_, v.u_.p);
            // The worklist now owns the child's box. Turning the child into Void keeps its
            // destructor from releasing the same box a second time.
            v.kind_ = ValueKind::Void;
            v.u_.i = 0;
        }
    };
    auto stealable = [](const Value& v) { return holds_values(v.kind_) && v.u_.p->refs == 1; };
    for (;;) {
        switch (kind) {
            case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack:
                for (Value& e : static_cast<ListBox*>(box)->items) steal(e);
                break;
            case ValueKind::Queue: case ValueKind::LinkedList:
                for (Value& e : static_cast<DequeBox*>(box)->items) steal(e);
                break;
            case ValueKind::Set:
                for (SetEntry& e : ValueInternals::entries(static_cast<SetBox*>(box)->items)) steal(e.key);
                break;
            case ValueKind::Map:
                for (MapEntry& e : ValueInternals::entries(static_cast<MapBox*>(box)->items)) {
                    steal(e.key);
                    steal(e.value);
                }
                break;
            case ValueKind::Tree: {
                TreeSet& items = static_cast<TreeBox*>(box)->items;
                // Set elements are const, so stealing from a Tree means taking out its nodes. The
                // scan avoids that work for the common Tree of plain numbers or texts, where there
                // is nothing to steal.
                bool any = false;
                for (const Value& e : items) any = any || stealable(e);
                if (any) {
                    while (!items.empty()) {
                        // The node has left the tree before its value is changed, so the ordering
                        // of the remaining elements is not disturbed. The emptied node is freed at
                        // the end of each pass.
                        auto node = items.extract(items.begin());
                        steal(node.value());
                    }
                }
                break;
            }
            case ValueKind::Graph: {
                auto& adj = static_cast<GraphBox*>(box)->graph.adj;
                // Node and neighbour Values are map keys and therefore const, so the Tree approach
                // applies at both levels: look first, and extract nodes only when some key is
                // solely owned.
                bool any = false;
                for (const auto& [node, edges] : adj) {
                    any = any || stealable(node);
                    for (const auto& edge : edges) any = any || stealable(edge.first);
                }
                if (any) {
                    while (!adj.empty()) {
                        auto node = adj.extract(adj.begin());
                        steal(node.key());
                        EdgeMap& edges = node.mapped();
                        while (!edges.empty()) {
                            auto edge = edges.extract(edges.begin());
                            steal(edge.key());
                        }
                    }
                }
                break;
            }
            case ValueKind::Struct:
                for (auto& field : static_cast<StructBox*>(box)->s.fields) steal(field.second);
                break;
            default:
                break;
        }
        // By now the solely owned children have been detached, so this deletes a single level of
        // nesting.
        delete_box(kind, box);
        if (work.empty()) return;
        std::tie(kind, box) = work.back();
        work.pop_back();
    }
}

// Moves the text out when this Value is the only owner and copies it when the box is shared, so
// other owners keep theirs. This Value is Void afterwards in both cases.
std::string Value::take_string() {
    assert(kind_ == ValueKind::String);
    std::string out = u_.p->refs == 1 ? std::move(ValueInternals::box<StringBox>(*this)->s) : as_string();
    *this = Value();
    return out;
}

// Works like take_string: the elements are moved if solely owned and copied otherwise, and this
// Value ends up Void.
std::vector<Value> Value::take_list() {
    assert(is_list());
    std::vector<Value> out = u_.p->refs == 1 ? std::move(ValueInternals::box<ListBox>(*this)->items) : as_list();
    *this = Value();
    return out;
}

std::deque<Value> Value::take_deque() {
    assert(is_deque());
    std::deque<Value> out = u_.p->refs == 1 ? std::move(ValueInternals::box<DequeBox>(*this)->items) : as_deque();
    *this = Value();
    return out;
}

// Relabels the value without touching its elements, so a Vector becomes a Stack at no copying
// cost. A Vector cannot become a Queue, because the box types differ. The kind lives in the Value
// and not in the box, so others sharing the box keep their own kind.
Value Value::with_kind(ValueKind kind) && {
    assert((is_list_kind(kind) && is_list()) || (is_deque_kind(kind) && is_deque()) || kind == kind_);
    Value r(std::move(*this));
    r.kind_ = kind;
    return r;
}

// ---- hashing and identity -----------------------------------------------------

uint64_t value_hash(const Value& v) {
    // The kind is part of the seed, so an Array and a Vector with the same elements get different
    // hashes, in line with same_member, which tells kinds apart.
    const uint64_t seed = mix64(static_cast<uint64_t>(v.kind()) + 1);
    switch (v.kind()) {
        // Same-variant identity: an Int compares exactly, so it is its own
        // hash. Consecutive keys then fill neighbouring slots (the table's probe
        // sequence spreads strided keys), which keeps big integer sets in cache.
        case ValueKind::Int: return static_cast<uint64_t>(v.as_int());
        // Never kErasedHash: that value marks erased table entries.
        case ValueKind::Void: return 0;
        case ValueKind::Array: case ValueKind::Vector: case ValueKind::Stack:
            return hash_sequence(seed, v.as_list());
        case ValueKind::Queue: case ValueKind::LinkedList: return hash_sequence(seed, v.as_deque());
        case ValueKind::Tree: return hash_sequence(seed, v.as_tree());
        case ValueKind::Struct: {
            // Fields compare by name, in any order: combine them commutatively.
            // (Field names are unique: set_field replaces.)
            const StructVal& s = v.as_struct();
            // Every field is combined with its own name before the sum, so swapping the values of
            // two fields normally changes the result. Overflow wraps, which leaves the sum
            // independent of the order. Nested fields count by shallow_hash only.
            uint64_t sum = 0;
            for (const auto& [name, field] : s.fields) sum += combine(hash_text(name), shallow_hash(field));
            return combine(combine(seed, hash_text(s.ty)), sum);
        }
        default: return combine(seed, shallow_hash(v));
    }
}

// Defines when two keys are the same. The kinds must match at the top level, so Int 1 and Double
// 1.0 are two members of a Set. Whatever this calls equal must also have equal value_hash results,
// or lookups would miss it.
bool same_member(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    if (a.kind() == ValueKind::Int) return a.as_int() == b.as_int();
    return value_equals(a, b);
}

// ---- ordered hash table -------------------------------------------------------

namespace detail {

namespace {
// At most 3/4 of the slots in use (tombstones included): short probe runs.
constexpr bool over_load(size_t used, size_t slots) { return used * 4 > slots * 3; }
// Hashes may keep their keys' order (an Int is its own hash), so the tag mixes
// all of the hash's bits into its top ones.
constexpr uint8_t tag_of(uint64_t hash) { return static_cast<uint8_t>(0x80 | ((hash * 0x9e3779b97f4a7c15ULL) >> 57)); }
// Tags have the top bit set, so kEmpty and kTombstone must both lie below 0x80.
constexpr bool is_full(uint8_t ctrl) { return ctrl >= 0x80; }

// The slots a hash visits: a short run of neighbours from its low bits (so
// consecutive Int keys fill neighbouring slots), then jumps driven by a mix of
// the whole hash, so keys that agree in their low bits (multiples of a power
// of two) part ways at the first jump. Once the mixed bits are used up the
// jumps follow i -> 5i + 1, which reaches every slot of a power-of-two table,
// so a probe always meets an empty slot.
class Probe {
public:
    // The mask must be a power of two minus one; both the masking and the full coverage by the
    // jumps depend on it.
    Probe(uint64_t hash, size_t mask) : hash_(hash), mask_(mask), base_(hash & mask), i_(base_) {}
    size_t slot() const { return i_; }
    void next() {
        // With hash 5 and mask 15 the first eight slots are 5 to 12. The eighth call then jumps,
        // starting from base 5 and not from slot 12.
        if (++run_ < kRun) {
            i_ = (i_ + 1) & mask_;
            return;
        }
        run_ = 0;
        // Shifting by 5 bits leaves zero after at most 13 further jumps. From then on the base
        // runs through the whole table: with mask 7 it goes 0, 1, 6, 7, 4, 5, 2, 3 and back to 0.
        perturb_ = first_jump_ ? mix64(hash_) : perturb_ >> 5;
        first_jump_ = false;
        base_ = (base_ * 5 + 1 + perturb_) & mask_;
        i_ = base_;
    }

private:
    static constexpr unsigned kRun = 8;
    uint64_t hash_;
    size_t mask_;
    size_t base_;
    size_t i_;
    uint64_t perturb_ = 0;
    unsigned run_ = 0;
    bool first_jump_ = true;
};

// A hint to start loading a line that is about to be read or written, so that
// two cache misses of one insert overlap instead of queueing.
template <int Write>
inline void prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    // The builtin requires a constant for its second argument, hence the template parameter. A
    // prefetch does not fault on a bad address.
    __builtin_prefetch(p, Write);
#else
    (void)p;
#endif
}
}  // namespace

template <class Entry>
void OrderedTable<Entry>::clear() {
    // Leaves the table without any slots. locate then reports no slot, and the next place builds a
    // new index.
    entries_.clear();
    ctrl_.clear();
    refs_.clear();
    live_ = 0;
    used_slots_ = 0;
}

template <class Entry>
void OrderedTable<Entry>::reserve(size_t n) {
    entries_.reserve(n);
    // Here n is the total number of entries, not an addition to those present. With 128 slots,
    // reserve(100) tests 101 * 4 > 128 * 3, which holds, so rehash moves to 256 slots.
    if (over_load(n + 1, ctrl_.size())) rehash(n);
}

template <class Entry>
size_t OrderedTable<Entry>::find_pos(const Value& key) const {
    // Saves hashing the key, which may be a long text or list, when there is nothing to find.
    if (live_ == 0) return npos;
    return find_pos(key, value_hash(key));
}

template <class Entry>
size_t OrderedTable<Entry>::find_pos(const Value& key, uint64_t hash) const {
    size_t slot;
    return locate(key, hash, slot);
}

// Returns the position of the key, or npos with slot set for a following place: the first
// tombstone passed, else the empty slot that ended the probe, else npos when the index has to grow
// first. The hash must be value_hash of the key, and slot is valid only until the table changes.
template <class Entry>
size_t OrderedTable<Entry>::locate(const Value& key, uint64_t hash, size_t& slot) const {
    slot = npos;
    if (ctrl_.empty()) return npos;
    const size_t mask = ctrl_.size() - 1;
    const uint8_t tag = tag_of(hash);
    prefetch<1>(&refs_[hash & mask]);
    for (Probe p(hash, mask);; p.next()) {
        const size_t i = p.slot();
        const uint8_t c = ctrl_[i];
        if (c == tag) {
            const size_t pos = refs_[i];
            const Entry& e = entries_[pos];
            // The 7 hash bits in the tag weed out most strangers, the full hash nearly all the
            // rest, so the possibly costly same_member runs almost only on real matches.
            if (e.hash == hash && same_member(e.key, key)) return pos;
        } else if (c == kEmpty) {
            // Filling an empty slot raises the load, so it is offered only within the limit: of 8
            // slots a sixth may be used, but not a seventh (28 > 24). Reusing a tombstone needs no
            // such test, as it is already counted.
            if (slot == npos) slot = over_load(used_slots_ + 1, ctrl_.size()) ? npos : i;
            return npos;
        } else if (c == kTombstone && slot == npos) {
            slot = i;
        }
    }
}

// Compares no keys, so the caller must already know that the key is absent.
template <class Entry>
size_t OrderedTable<Entry>::free_slot(uint64_t hash) const {
    Probe p(hash, ctrl_.size() - 1);
    while (is_full(ctrl_[p.slot()])) p.next();
    return p.slot();
}

// Collects the positions of entries with this exact hash and leaves comparing keys to the caller.
// Runs reached by different jumps can overlap, so a position may be listed twice.
template <class Entry>
void OrderedTable<Entry>::candidates(uint64_t hash, std::vector<size_t>& out) const {
    out.clear();
    if (ctrl_.empty()) return;
    const size_t mask = ctrl_.size() - 1;
    const uint8_t tag = tag_of(hash);
    for (Probe p(hash, mask);; p.next()) {
        const size_t i = p.slot();
        const uint8_t c = ctrl_[i];
        if (c == kEmpty) return;
        if (c == tag && entries_[refs_[i]].hash == hash) out.push_back(refs_[i]);
    }
}

template <class Entry>
void OrderedTable<Entry>::rehash(size_t want) {
    // The size is a power of two of at least 2 * (want + 1), so the index starts at most half
    // full: want 6 needs 14 and gets 16 slots. want must not be less than the number of live
    // entries.
    size_t n = 8;
    while (n < (want + 1) * 2) n *= 2;
    ctrl_.assign(n, kEmpty);
    refs_.assign(n, 0);
    used_slots_ = 0;
    const size_t mask = n - 1;
    // The entries are read in order but their slots lie anywhere: start
    // loading the slots of an entry a few places ahead.
    constexpr size_t kAhead = 16;
    for (size_t pos = 0; pos < entries_.size(); ++pos) {
        if (pos + kAhead < entries_.size()) {
            const size_t ahead = entries_[pos + kAhead].hash & mask;
            prefetch<1>(&ctrl_[ahead]);
            prefetch<1>(&refs_[ahead]);
        }
        // Erased entries keep their place in entries_ but get no slot. Positions therefore survive
        // a rehash, while tombstones do not.
        if (!entries_[pos].live()) continue;
        const uint64_t hash = entries_[pos].hash;
        const size_t i = free_slot(hash);  // the fresh index has no tombstones
        ctrl_[i] = tag_of(hash);
        // Positions are kept in 32 bits, so entries_, erased ones included, must not outgrow that
        // range.
        refs_[i] = static_cast<uint32_t>(pos);
        ++used_slots_;
    }
}

// Appends an entry whose key is known to be absent. slot must come from locate for the same hash
// with no change to the table in between, and entry.hash must be filled in.
template <class Entry>
size_t OrderedTable<Entry>::place(size_t slot, Entry entry) {
    if (slot == npos) {
        // The new mask makes any earlier slot meaningless, so it is looked up again. The first
        // insertion into an empty table comes this way too and gets 8 slots.
        rehash(live_ + 1);
        slot = free_slot(entry.hash);
    }
    const size_t pos = entries_.size();
    // A tombstone is already included in used_slots_, so only a previously empty slot adds to it.
    if (ctrl_[slot] == kEmpty) ++used_slots_;
    ctrl_[slot] = tag_of(entry.hash);
    refs_[slot] = static_cast<uint32_t>(pos);
    entries_.push_back(std::move(entry));
    ++live_;
    return pos;
}

template <class Entry>
bool OrderedTable<Entry>::erase(const Value& key) {
    if (live_ == 0) return false;
    const uint64_t hash = value_hash(key);
    const size_t mask = ctrl_.size() - 1;
    const uint8_t tag = tag_of(hash);
    for (Probe p(hash, mask);; p.next()) {
        const size_t i = p.slot();
        const uint8_t c = ctrl_[i];
        if (c == kEmpty) return false;
        if (c != tag) continue;
        Entry& e = entries_[refs_[i]];
        if (e.hash != hash || !same_member(e.key, key)) continue;
        // Marking the slot empty would end the probes of other keys that once passed over it, and
        // they could no longer be found. used_slots_ stays as it is because the tombstone still
        // lengthens probes.
        ctrl_[i] = kTombstone;
        e.erase();
        --live_;
        // Of 40 entries, erasing 20 leaves 20 dead and 20 live, which is tolerated; the 21st gives
        // 21 against 19 and triggers compact. The minimum of 17 dead keeps small tables from
        // compacting again and again.
        const size_t dead = entries_.size() - live_;
        if (live_ == 0) {
            clear();
        } else if (dead > 16 && dead > live_) {
            compact();
        }
        return true;
    }
}

// Slides the live entries down in their existing order, so iteration order survives. Positions and
// pointers into entries_ do not.
template <class Entry>
void OrderedTable<Entry>::compact() {
    size_t out = 0;
    for (size_t pos = 0; pos < entries_.size(); ++pos) {
        if (!entries_[pos].live()) continue;
        if (out != pos) entries_[out] = std::move(entries_[pos]);
        ++out;
    }
    entries_.shrink_to(out);
    // refs_ still holds the old positions, so the whole index is rebuilt.
    rehash(live_);
}

template <class Entry>
const Entry& OrderedTable<Entry>::front() const {
    return *begin();
}

template <class Entry>
const Entry& OrderedTable<Entry>::back() const {
    // Erased entries can trail the last live one and are stepped over. The table must hold at
    // least one live entry.
    size_t pos = entries_.size();
    while (pos > 0 && !entries_[pos - 1].live()) --pos;
    assert(pos > 0);
    return entries_[pos - 1];
}

// The member bodies are defined in this source file, so the linker finds them elsewhere only for
// the entry types instantiated here.
template class OrderedTable<SetEntry>;
template class OrderedTable<MapEntry>;

}  // namespace detail

// Returns false and drops v if an equal member exists; the stored one stays. The hash is taken
// before v is moved away, and the slot found by locate saves a second probe.
bool ValueSet::insert(Value v) {
    const uint64_t h = value_hash(v);
    size_t slot;
    if (locate(v, h, slot) != npos) return false;
    place(slot, SetEntry{std::move(v), h});
    return true;
}

// The pointer leads into entries_, so a later insertion or erasure may invalidate it.
const Value* ValueSet::find(const Value& v) const {
    size_t pos = find_pos(v);
    return pos == npos ? nullptr : &entries_[pos].key;
}

// Elements come in the order they were first inserted. One that is erased and added again moves to
// the end.
std::vector<Value> ValueSet::to_vector() const {
    std::vector<Value> out;
    out.reserve(size());
    for (const SetEntry& e : *this) out.push_back(e.key);
    return out;
}

bool ValueMap::insert_or_assign(Value key, Value value) {
    const uint64_t h = value_hash(key);
    size_t slot;
    size_t pos = locate(key, h, slot);
    if (pos != npos) {
        // Only the value is replaced: the stored key and its place in the order stay as they were.
        entries_[pos].value = std::move(value);
        return false;
    }
    place(slot, MapEntry{std::move(key), std::move(value), h});
    return true;
}

// Unlike insert_or_assign, this leaves an existing value alone and discards both arguments.
bool ValueMap::insert(Value key, Value value) {
    const uint64_t h = value_hash(key);
    size_t slot;
    if (locate(key, h, slot) != npos) return false;
    place(slot, MapEntry{std::move(key), std::move(value), h});
    return true;
}

const Value* ValueMap::find(const Value& key) const {
    size_t pos = find_pos(key);
    return pos == npos ? nullptr : &entries_[pos].value;
}

// Changing the value in place is fine because the index depends on the key alone.
Value* ValueMap::find_mut(const Value& key) {
    size_t pos = find_pos(key);
    return pos == npos ? nullptr : &entries_[pos].value;
}

// A missing key is added with a Void value for the caller to fill. The reference may become
// invalid with the next insertion or erasure.
Value& ValueMap::get_or_insert(Value key) {
    const uint64_t h = value_hash(key);
    size_t slot;
    size_t pos = locate(key, h, slot);
    if (pos == npos) pos = place(slot, MapEntry{std::move(key), Value(), h});
    return entries_[pos].value;
}

std::vector<Value> ValueMap::keys() const {
    std::vector<Value> out;
    out.reserve(size());
    for (const MapEntry& e : *this) out.push_back(e.key);
    return out;
}

// Walks the entries in the same order as keys(), so equal indexes in the two results belong
// together.
std::vector<Value> ValueMap::values() const {
    std::vector<Value> out;
    out.reserve(size());
    for (const MapEntry& e : *this) out.push_back(e.value);
    return out;
}

// ---- trie nodes -----------------------------------------------------------------

TrieNode::TrieNode(const TrieNode& other) : terminal(other.terminal) {
    // Copies with a worklist, so a trie as deep as its longest word does not use up the call
    // stack. The stored pointers stay valid because std::map does not move its nodes when others
    // are added.
    std::vector<std::pair<const TrieNode*, TrieNode*>> work{{&other, this}};
    while (!work.empty()) {
        auto [src, dst] = work.back();
        work.pop_back();
        for (const auto& [c, child] : src->children) {
            // The source is read in ascending key order, so each child belongs at the end and the
            // hint saves the search.
            auto it = dst->children.emplace_hint(dst->children.end(), std::piecewise_construct,
                                                 std::forward_as_tuple(c), std::forward_as_tuple());
            it->second.terminal = child.terminal;
            if (!child.children.empty()) work.emplace_back(&child, &it->second);
        }
    }
}

TrieNode& TrieNode::operator=(const TrieNode& other) {
    if (this != &other) {
        // The copy is complete before anything is replaced: a failed allocation leaves this node
        // unchanged, and other may even lie inside this node's own subtree.
        TrieNode copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TrieNode& TrieNode::operator=(TrieNode&& other) noexcept {
    if (this != &other) {
        // old keeps the previous children alive until the end of the block, so other can still be
        // read if it is one of them. Afterwards other has no children but keeps its terminal flag.
        TrieNode old;
        old.children.swap(children);  // freed iteratively by old's destructor
        children.swap(other.children);
        terminal = other.terminal;
    }
    return *this;
}

TrieNode::~TrieNode() {
    if (children.empty()) return;
    // Destroying nested maps directly would recurse once per letter. Here each pass frees one map:
    // for the single word "abc" it takes a, then b, then c. Swapping maps moves no nodes.
    std::vector<std::map<char32_t, TrieNode>> work;
    work.emplace_back().swap(children);
    while (!work.empty()) {
        std::map<char32_t, TrieNode> level;
        level.swap(work.back());
        work.pop_back();
        for (auto& entry : level) {
            if (!entry.second.children.empty()) work.emplace_back().swap(entry.second.children);
        }
        // level's nodes have no children left, so their destructors return at once.
    }
}

// ---- struct fields ----------------------------------------------------------------

const Value* StructVal::field(std::string_view name) const {
    // A linear search that returns the first exact match, or null if there is none.
    for (const auto& f : fields)
        if (f.first == name) return &f.second;
    return nullptr;
}

Value* StructVal::field_mut(std::string_view name) {
    for (auto& f : fields)
        if (f.first == name) return &f.second;
    return nullptr;
}

// Replacing in place keeps field names unique, which the struct hash relies on, and keeps the
// field order. Adding a field may move the others, so pointers from field and field_mut can become
// invalid.
void StructVal::set_field(std::string_view name, Value v) {
    if (Value* slot = field_mut(name)) {
        *slot = std::move(v);
        return;
    }
    fields.emplace_back(std::string(name), std::move(v));
}

// ---- helpers ------------------------------------------------------------------------

std::vector<Value> chars_to_values(std::string_view text) {
    std::vector<Value> out;
    out.reserve(utf8_length(text));
    // decode_utf8 moves pos past the character it read; the loop depends on that to end. Empty
    // text gives an empty vector.
    size_t pos = 0;
    while (pos < text.size()) out.push_back(Value::character(decode_utf8(text, pos)));
    return out;
}

}  // namespace tesvo
