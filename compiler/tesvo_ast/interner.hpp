// Interned names: every name the trees use gets a small id once, so running
// code compares and indexes ids instead of texts.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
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
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Symbol, Hash, std::equal_to<>> ids_;
    std::vector<std::string> names_;  // index = id
};

}  // namespace tesvo
