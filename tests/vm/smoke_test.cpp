/*
 * Reads a .tqs source and its .out text for each name in a fixed list and requires the program's
 * output to equal that text exactly; each reported error line becomes a separate failure that
 * names the case.
 */
#include "vm_test_support.hpp"
#include <fstream>
#include <iterator>

namespace tesvo::test {
TEST(Smoke, GoldenFiles) {
    for (const char* name : {"language/statements", "language/calls", "language/structs", "language/expressions",
                             "mends/dynamic_sizes", "mends/nan_for", "mends/scoping_calls", "mends/void_result"}) {
        std::string base = std::string(TESVO_SOURCE_DIR) + "/tests/golden/cases/" + name;
        std::ifstream f(base + ".tqs");
        std::string src((std::istreambuf_iterator<char>(f)), {});
        std::ifstream o(base + ".out");
        std::string expected((std::istreambuf_iterator<char>(o)), {});
        RunOutput r = run_source(src);
        EXPECT_EQ(r.out, expected) << name;
        for (auto& e : r.errors) ADD_FAILURE() << name << ": " << e;
    }
}
}
