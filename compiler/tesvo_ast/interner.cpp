// The interner: ids by name and names by id.
#include "tesvo_ast/interner.hpp"

namespace tesvo {

Interner::Interner() { names_.emplace_back(); }  // id 0 is "none"

Symbol Interner::intern(std::string_view name) {
    auto it = ids_.find(name);
    if (it != ids_.end()) return it->second;
    const Symbol id = static_cast<Symbol>(names_.size());
    names_.emplace_back(name);
    ids_.emplace(std::string(name), id);
    return id;
}

Symbol Interner::find(std::string_view name) const {
    auto it = ids_.find(name);
    return it == ids_.end() ? kNoSymbol : it->second;
}

}  // namespace tesvo
