// The functions and structs a run can call, by name and by interned name.
// Every executor fills them with the same rule: the first declaration of a
// name wins, the entry program first, then the imports in load order.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/interner.hpp"

namespace tesvo {

class Declarations {
public:
    // Filled by register_declarations only (the symbol index follows them).
    // They point into the registered programs rather than copying them.
    std::unordered_map<std::string, const FunctionDecl*> functions;
    std::unordered_map<std::string, const StructDecl*> structs;

    // Refills functions and structs from the programs, the first of a name
    // winning, and interns their names. The programs must stay alive and in
    // place until the next registration: every lookup answers a pointer into
    // them.
    void register_declarations(const std::vector<Program>& programs, Interner& names);
    const FunctionDecl* find_function(std::string_view name) const;
    const StructDecl* find_struct(std::string_view name) const;
    // By an id of `names` (the interner given to register_declarations).
    const FunctionDecl* find_function(Symbol s, const Interner& names) const;
    const StructDecl* find_struct(Symbol s, const Interner& names) const;

private:
    void rebuild_index(const Interner& names) const;

    mutable std::vector<const FunctionDecl*> function_index_;
    mutable std::vector<const StructDecl*> struct_index_;
    mutable bool index_stale_ = true;
};

}  // namespace tesvo
