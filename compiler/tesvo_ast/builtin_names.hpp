// The names the language gives meaning to before any program declares one:
// the built-in modules and the error kinds. The parser, the checker and every
// executor read these lists.
#pragma once
#include <string_view>

#include "tesvo_ast/types.hpp"

namespace tesvo {

// The library modules a program calls as module.function(...), in a fixed
// order the executors index by (see LibraryModule).
inline constexpr std::string_view kLibraryModuleNames[] = {
    "math", "file", "time", "string", "random", "network", "graphics",
};
inline constexpr size_t kLibraryModuleCount = sizeof(kLibraryModuleNames) / sizeof(kLibraryModuleNames[0]);
enum class LibraryModule : uint8_t { Math, File, Time, String, Random, Network, Graphics };

// Every module an import may name: the library modules and the collection modules.
inline constexpr std::string_view kBuiltinModuleNames[] = {
    "set",   "map",   "math",   "file",   "time",   "tree",    "trie",     "stack",
    "queue", "graph", "string", "random", "vector", "network", "graphics", "linked_list",
};

// The ten error kinds, each also the name of a type and of a constructor.
inline constexpr std::string_view kErrorKindNames[] = {
    "Error",    "ErrorIndice",  "ErrorValidacion", "ErrorConversion", "ErrorMatematico",
    "ErrorRed", "ErrorArchivo", "ErrorMemoria",    "ErrorDivision",   "ErrorOverflow",
};

// Exact, case-sensitive membership in the lists above.
bool is_library_module_name(std::string_view name);
bool is_builtin_module_name(std::string_view name);
bool is_error_kind_name(std::string_view name);

// Array ... Graph: the types whose values are built-in collections.
inline constexpr bool is_collection(TypeKind k) { return k >= TypeKind::Array && k <= TypeKind::Graph; }

}  // namespace tesvo
