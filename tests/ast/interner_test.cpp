// The interner: ids by name and names by id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tesvo_ast/interner.hpp"

namespace tesvo {
namespace {

TEST(Interner, IdsAreStableAndStartAtOne) {
    Interner in;
    EXPECT_EQ(in.find("x"), kNoSymbol);
    const Symbol x = in.intern("x");
    const Symbol y = in.intern("y");
    EXPECT_EQ(x, 1u);
    EXPECT_NE(x, y);
    EXPECT_EQ(in.intern("x"), x);
    EXPECT_EQ(in.find("y"), y);
    EXPECT_EQ(in.name(y), "y");
    EXPECT_EQ(in.name(kNoSymbol), "");
    EXPECT_EQ(in.limit(), 3u);
}

// Enough names to grow the table many times: every id stays its name's,
// and names never interned (a prefix, an extension, the empty text) are not
// found.
TEST(Interner, ManyNamesKeepTheirIdsAcrossGrowth) {
    Interner in;
    std::vector<Symbol> ids;
    for (int i = 0; i < 20000; ++i) ids.push_back(in.intern("nombre_" + std::to_string(i)));
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "nombre_" + std::to_string(i);
        ASSERT_EQ(ids[i], static_cast<Symbol>(i + 1));
        EXPECT_EQ(in.find(name), ids[i]);
        EXPECT_EQ(in.intern(name), ids[i]);
        EXPECT_EQ(in.name(ids[i]), name);
    }
    for (const char* absent : {"nombre_", "nombre_20000", "nombre_1x", "", "NOMBRE_1"}) {
        EXPECT_EQ(in.find(absent), kNoSymbol) << absent;
    }
    EXPECT_EQ(in.limit(), 20001u);
    const Symbol empty = in.intern("");
    EXPECT_EQ(empty, 20001u);
    EXPECT_EQ(in.find(""), empty);
}

}  // namespace
}  // namespace tesvo
