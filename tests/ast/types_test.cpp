// SemaType: equality, type texts, debug form, and deep element chains.
#include <gtest/gtest.h>

#include "tesvo_ast/types.hpp"

namespace tesvo {
namespace {

TEST(SemaType, EqualityAndTexts) {
    SemaType a3 = SemaType::array(TypeKind::Int, 3);
    SemaType a4 = SemaType::array(TypeKind::Int, 4);
    EXPECT_FALSE(a3 == a4);
    EXPECT_EQ(type_name_text(a3), "Array");
    EXPECT_FALSE(SemaType::structure("A") == SemaType::structure("B"));
    EXPECT_EQ(type_name_text(SemaType::structure("A")), "struct");
    EXPECT_EQ(type_name_text(SemaType::map(TypeKind::String, TypeKind::Int)), "Map");
    EXPECT_EQ(type_name_text(SemaType::of(TypeKind::SetType, TypeKind::Bool)), "Set");
    EXPECT_TRUE(SemaType(TypeKind::Trie) == SemaType(TypeKind::Trie));
    EXPECT_EQ(type_name_text(TypeKind::Unknown), "?");
    EXPECT_EQ(debug_string(SemaType::array(TypeKind::Int, 10)), "Array(Int, 10)");
    EXPECT_EQ(debug_string(SemaType::map(TypeKind::String, SemaType::structure("P"))),
              "MapType(String, Struct(\"P\"))");
}

TEST(SemaType, DeepChainsCompareCopyAndFreeWithoutRecursion) {
    SemaType a(TypeKind::Int);
    for (int i = 0; i < 2'000'000; ++i) a = SemaType::array(std::move(a), 1);
    SemaType b = a;  // shares the chain
    EXPECT_TRUE(a == b);
    SemaType c(TypeKind::Int);
    for (int i = 0; i < 2'000'000; ++i) c = SemaType::array(std::move(c), 1);
    EXPECT_TRUE(a == c);
}

// Element types without a payload are one shared node per kind; types with
// a payload keep their own. Either way the types stay values: freeing one
// leaves every other intact, and equality reads the contents.
TEST(SemaType, PlainElementTypesAreSharedAndStayValues) {
    SemaType v1 = SemaType::of(TypeKind::Vector, TypeKind::Int);
    SemaType v2 = SemaType::of(TypeKind::Stack, TypeKind::Int);
    SemaType m = SemaType::map(TypeKind::Int, TypeKind::String);
    EXPECT_EQ(v1.elem.get(), v2.elem.get());
    EXPECT_EQ(v1.elem.get(), m.elem.get());
    EXPECT_NE(m.elem.get(), m.value.get());
    SemaType s1 = SemaType::of(TypeKind::Vector, SemaType::structure("P"));
    SemaType s2 = SemaType::of(TypeKind::Vector, SemaType::structure("P"));
    EXPECT_NE(s1.elem.get(), s2.elem.get());
    EXPECT_TRUE(s1 == s2);
    {
        // A nested chain ending in a shared node frees down to it, not past it.
        SemaType nested = SemaType::of(TypeKind::Vector, SemaType::of(TypeKind::Vector, TypeKind::Int));
        EXPECT_EQ(nested.element().elem.get(), v1.elem.get());
    }
    EXPECT_EQ(v1.element().kind, TypeKind::Int);
    EXPECT_EQ(debug_string(v2), "Stack(Int)");
    EXPECT_EQ(debug_string(m), "MapType(Int, String)");
    EXPECT_EQ(debug_string(SemaType::array(TypeKind::Double, 2)), "Array(Double, 2)");
}

}  // namespace
}  // namespace tesvo
