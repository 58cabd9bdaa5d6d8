// The interner: ids by name and names by id.
#include "tesvo_ast/interner.hpp"

#include <functional>

namespace tesvo {

// Maps names to ids through a table of ids searched by linear probing, and maps ids back by plain
// indexing. intern and find share hash_of and slot_of, while intern alone adds names and calls
// grow. names_ and hashes_ grow together, so one id indexes both.
Interner::Interner() : names_(1), hashes_(1, 0), slots_(64, kNoSymbol) {}  // id 0 is "none"

uint32_t Interner::hash_of(std::string_view name) {
    const size_t h = std::hash<std::string_view>{}(name);
    return static_cast<uint32_t>(h ^ (static_cast<uint64_t>(h) >> 32));
}

// The slot holding the name, or the empty slot where it belongs.
size_t Interner::slot_of(std::string_view name, uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    // The table is kept from filling up, so a probe for an absent name ends at an empty slot.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Symbol id = slots_[i];
        if (id == kNoSymbol || (hashes_[id] == hash && names_[id] == name)) return i;
    }
}

void Interner::grow() {
    std::vector<Symbol> wider(slots_.size() * 2, kNoSymbol);
    const size_t mask = wider.size() - 1;
    for (Symbol id = 1; id < names_.size(); ++id) {
        size_t i = hashes_[id] & mask;
        while (wider[i] != kNoSymbol) i = (i + 1) & mask;
        wider[i] = id;
    }
    slots_ = std::move(wider);
}

Symbol Interner::intern(std::string_view name) {
    const uint32_t hash = hash_of(name);
    size_t slot = slot_of(name, hash);
    if (slots_[slot] != kNoSymbol) return slots_[slot];
    // Entry 0 counts too, so 64 slots become 128 when the 32nd name arrives. Growing moves ids,
    // which makes the slot found earlier stale.
    if (2 * names_.size() >= slots_.size()) {
        grow();
        slot = slot_of(name, hash);
    }
    const auto id = static_cast<Symbol>(names_.size());
    names_.emplace_back(name);
    hashes_.push_back(hash);
    slots_[slot] = id;
    return id;
}

Symbol Interner::find(std::string_view name) const {
    return slots_[slot_of(name, hash_of(name))];
}

}  // namespace tesvo
