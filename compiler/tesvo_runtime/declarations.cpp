// The declaration maps and their index by interned name.
#include "tesvo_runtime/declarations.hpp"

namespace tesvo {

void Declarations::register_declarations(const std::vector<Program>& programs, Interner& names) {
    functions.clear();
    structs.clear();
    for (const Program& p : programs) {
        // try_emplace leaves an existing entry alone, so the order of `programs` decides: when
        // programs 0 and 1 both declare `f`, the pointer into program 0 stays.
        for (const StructDecl& s : p.structs) structs.try_emplace(s.name, &s);
        for (const FunctionDecl& f : p.functions) functions.try_emplace(f.name, &f);
    }
    // Interning has to happen here, because rebuild_index gets a const Interner and can only look
    // names up.
    for (const auto& [name, decl] : structs) names.intern(name);
    for (const auto& [name, decl] : functions) names.intern(name);
    // The old index vectors still point into the previous programs; this flag makes the next
    // lookup by symbol replace them first.
    index_stale_ = true;
}

void Declarations::rebuild_index(const Interner& names) const {
    // The writes below are unchecked, so they rely on find giving ids under limit(). Id 0 counts
    // as not found, which leaves slot 0 null.
    function_index_.assign(names.limit(), nullptr);
    struct_index_.assign(names.limit(), nullptr);
    for (const auto& [name, decl] : functions)
        if (Symbol s = names.find(name)) function_index_[s] = decl;
    for (const auto& [name, decl] : structs)
        if (Symbol s = names.find(name)) struct_index_[s] = decl;
    index_stale_ = false;
}

const FunctionDecl* Declarations::find_function(std::string_view name) const {
    // The map is keyed by std::string, so each lookup by text builds a temporary key; the Symbol
    // overload avoids that.
    auto it = functions.find(std::string(name));
    return it == functions.end() ? nullptr : it->second;
}

const StructDecl* Declarations::find_struct(std::string_view name) const {
    auto it = structs.find(std::string(name));
    return it == structs.end() ? nullptr : it->second;
}

const FunctionDecl* Declarations::find_function(Symbol s, const Interner& names) const {
    if (index_stale_) rebuild_index(names);
    // Names interned after the index was built cannot name a registered function.
    return s < function_index_.size() ? function_index_[s] : nullptr;
}

const StructDecl* Declarations::find_struct(Symbol s, const Interner& names) const {
    if (index_stale_) rebuild_index(names);
    return s < struct_index_.size() ? struct_index_[s] : nullptr;
}

}  // namespace tesvo
