// The interner: ids by name and names by id.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tesvo
