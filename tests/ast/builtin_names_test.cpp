// The built-in name lists: exact, case-sensitive membership.
#include <gtest/gtest.h>

#include "tesvo_ast/builtin_names.hpp"

namespace tesvo {
namespace {

// Holds the built-in name lists to exact lookup: near misses in case, spelling or length, and the
// empty string, must fail. Library modules have to be importable too, while collection modules are
// importable but not library modules.
TEST(BuiltinNames, ErrorKinds) {
    for (std::string_view n : kErrorKindNames) EXPECT_TRUE(is_error_kind_name(n)) << n;
    for (const char* n : {"errorindice", "", "Errors", "ERROR", "ErrorIndice ", "math"})
        EXPECT_FALSE(is_error_kind_name(n)) << n;
}

TEST(BuiltinNames, LibraryModulesAreImportableModules) {
    EXPECT_EQ(kLibraryModuleCount, 7u);
    for (std::string_view n : kLibraryModuleNames) {
        EXPECT_TRUE(is_library_module_name(n)) << n;
        EXPECT_TRUE(is_builtin_module_name(n)) << n;
    }
    // The enum value serves as the index into the name array, so both must keep the same order.
    EXPECT_EQ(kLibraryModuleNames[static_cast<size_t>(LibraryModule::Random)], "random");
    EXPECT_EQ(kLibraryModuleNames[static_cast<size_t>(LibraryModule::Graphics)], "graphics");
}

TEST(BuiltinNames, CollectionModulesAreNotLibraryModules) {
    for (const char* n : {"set", "map", "tree", "trie", "stack", "queue", "graph", "vector", "linked_list"}) {
        EXPECT_TRUE(is_builtin_module_name(n)) << n;
        EXPECT_FALSE(is_library_module_name(n)) << n;
    }
    for (const char* n : {"Math", "", "linkedlist", "LinkedList", "strings", "io"}) {
        EXPECT_FALSE(is_builtin_module_name(n)) << n;
        EXPECT_FALSE(is_library_module_name(n)) << n;
    }
}

TEST(BuiltinNames, CollectionKinds) {
    for (int k = 0; k < kTypeKindCount; ++k) {
        const auto kind = static_cast<TypeKind>(k);
        // Array is the first collection kind: kinds below it must not be collections, and those
        // from it up must be.
        EXPECT_EQ(is_collection(kind), k >= static_cast<int>(TypeKind::Array)) << type_kind_name(kind);
    }
}

}  // namespace
}  // namespace tesvo
