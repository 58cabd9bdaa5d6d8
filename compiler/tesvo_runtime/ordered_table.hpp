// The ordered hash containers of Set and Map payloads (ValueSet, ValueMap).
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

#include "tesvo_runtime/reloc_vector.hpp"
#include "tesvo_runtime/value_core.hpp"

namespace tesvo {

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

}  // namespace tesvo
