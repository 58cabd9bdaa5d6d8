// Interned names: every name the trees use gets a small id once, so running
// code compares and indexes ids instead of texts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesvo {

// A name's id; ids start at 1 so that 0 can mean "not interned yet" (the `sym`
// slots of the syntax tree start at 0).
using Symbol = uint32_t;
inline constexpr Symbol kNoSymbol = 0;

class Interner {
public:
    Interner();
    // The id of the name, made on first use.
    Symbol intern(std::string_view name);
    // The id of a name interned before, or kNoSymbol.
    Symbol find(std::string_view name) const;
    // The text of an id given out by intern (empty for kNoSymbol).
    const std::string& name(Symbol s) const { return names_[s]; }
    // One past the largest id given out.
    size_t limit() const { return names_.size(); }

private:
    // Open addressing over ids: a slot holds an id or kNoSymbol; the table is
    // a power of two at most half full. Each id keeps its name's hash, so a
    // probe compares texts only on a hash match and growing never rehashes.
    static uint32_t hash_of(std::string_view name);
    size_t slot_of(std::string_view name, uint32_t hash) const;
    void grow();

    std::vector<std::string> names_;  // index = id
    std::vector<uint32_t> hashes_;    // index = id
    std::vector<Symbol> slots_;
};

}  // namespace tesvo
