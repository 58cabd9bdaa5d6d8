// ValueLess, the order of Tree members and graph nodes: a strict weak order even
// where Ints beyond 2^53 meet doubles that value_compare rounds them to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {
namespace {

Value I(int64_t i) { return Value::integer(i); }
Value D(double d) { return Value::float64(d); }
Value F(float f) { return Value::float32(f); }

constexpr int64_t k2p53 = int64_t{1} << 53;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr double k2p63 = 9223372036854775808.0;
const double kBelowMin = std::nextafter(-k2p63, -INFINITY);  // the double just below INT64_MIN

using O = std::weak_ordering;

O less_order(const Value& a, const Value& b) {
    const ValueLess less;
    if (less(a, b)) return O::less;
    if (less(b, a)) return O::greater;
    return O::equivalent;
}

TEST(ValueLess, IntAgainstDoubleIsExact) {
    struct Case {
        Value a, b;
        O order;      // under ValueLess
        O rounded;    // under value_compare
    } cases[] = {
        // Rounding makes these look equal; exactly they are not.
        {I(k2p53 + 1), D(0x1p53), O::greater, O::equivalent},
        {D(0x1p53), I(k2p53 + 1), O::less, O::equivalent},
        {I(k2p53 + 3), D(0x1p53 + 4), O::less, O::equivalent},
        {I(kMax), D(k2p63), O::less, O::equivalent},
        {I((int64_t{1} << 60) + 1), F(0x1p60f), O::greater, O::equivalent},
        // Everywhere else both orders agree.
        {I(k2p53), D(0x1p53), O::equivalent, O::equivalent},
        {I(k2p53 + 2), D(0x1p53 + 2), O::equivalent, O::equivalent},
        {I(kMin), D(-k2p63), O::equivalent, O::equivalent},
        {I(kMin), D(kBelowMin), O::greater, O::greater},
        {I(kMax), D(0x1p64), O::less, O::less},
        {I(0), D(0.0), O::equivalent, O::equivalent},
        {I(0), D(-0.0), O::greater, O::greater},
        {I(0), D(-0.5), O::greater, O::greater},
        {I(0), D(0.5), O::less, O::less},
        {I(-1), D(-0.5), O::less, O::less},
        {I(-3), D(-2.5), O::less, O::less},
        {I(3), F(2.5f), O::greater, O::greater},
        {I(kMax), D(INFINITY), O::less, O::less},
        {I(kMin), D(-INFINITY), O::greater, O::greater},
        {I(kMax), D(NAN), O::less, O::less},
        {I(kMin), D(-NAN), O::greater, O::greater},
        {D(NAN), I(5), O::greater, O::greater},
        {I(k2p53), I(k2p53 + 1), O::less, O::less},
        {D(0x1p53), F(0x1p53f), O::equivalent, O::equivalent},
        {D(-0.0), D(0.0), O::less, O::less},
    };
    for (const Case& c : cases) {
        const std::string what = value_debug_form(c.a) + " vs " + value_debug_form(c.b);
        EXPECT_EQ(less_order(c.a, c.b), c.order) << what;
        EXPECT_EQ(value_compare(c.a, c.b), c.rounded) << what;
    }
}

// Apart from an Int meeting a Float/Double, ValueLess is value_compare: the
// pairs it decides on its own (two Ints, Doubles, Chars, Strings) included.
TEST(ValueLess, AgreesWithValueCompareOffTheIntDoubleBoundary) {
    const std::vector<Value> v = {
        I(kMin), I(-1), I(0), I(1), I(kMax), D(-INFINITY), D(-1.5), D(-0.0), D(0.0), D(1e-300), D(2.5),
        D(INFINITY), D(NAN), D(-NAN), F(-0.0f), F(2.5f), F(NAN), Value::character(U'a'),
        Value::character(U'b'), Value::character(U'\u00e9'), Value::character(U'\U0001F600'),
        Value::string(""), Value::string("a"), Value::string("ab"), Value::string("b"),
        Value::string("\xc3\xa9"), Value::string(std::string("a\0b", 3)), Value::boolean(false),
        Value::boolean(true), Value()};
    for (const Value& a : v)
        for (const Value& b : v) {
            const bool boundary = (a.is(ValueKind::Int) && !b.is(ValueKind::Int) && b.is_numeric()) ||
                                  (b.is(ValueKind::Int) && !a.is(ValueKind::Int) && a.is_numeric());
            if (boundary) continue;
            EXPECT_EQ(less_order(a, b), value_compare(a, b)) << value_debug_form(a) << " vs " << value_debug_form(b);
        }
}

std::vector<Value> mixed_numbers() {
    return {I(k2p53 - 1), I(k2p53), I(k2p53 + 1), I(k2p53 + 2), D(0x1p53), D(0x1p53 + 2), D(0x1p53 - 1),
            I(kMax), I(kMax - 1), D(k2p63), I(kMin), I(kMin + 1), D(-k2p63), D(kBelowMin), I(0),
            D(0.0), D(-0.0), D(0.5), D(-0.5), I(1), F(1.0f), F(0x1p60f), I(int64_t{1} << 60),
            I((int64_t{1} << 60) + 1), D(NAN), D(-NAN), D(INFINITY), D(-INFINITY)};
}

// Irreflexive, transitive, and "neither is less" is transitive too: what
// std::set needs of its comparator.
TEST(ValueLess, IsAStrictWeakOrder) {
    const std::vector<Value> v = mixed_numbers();
    const ValueLess less;
    for (const Value& a : v) {
        EXPECT_FALSE(less(a, a)) << value_debug_form(a);
        for (const Value& b : v) {
            for (const Value& c : v) {
                const std::string what = value_debug_form(a) + ", " + value_debug_form(b) + ", " + value_debug_form(c);
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << what;
                }
                const bool ab = !less(a, b) && !less(b, a);
                const bool bc = !less(b, c) && !less(c, b);
                if (ab && bc) {
                    EXPECT_TRUE(!less(a, c) && !less(c, a)) << what;
                }
            }
        }
    }
}

// The members a Tree keeps, and their order, no longer depend on the order of
// insertion; each distinct Int stays findable.
TEST(ValueLess, TreeOfLargeIntsAndDoubles) {
    std::vector<Value> items = mixed_numbers();
    TreeSet first(items.begin(), items.end());
    // Equal pairs: 2^53 - 1, 2^53 and 2^53 + 2 with their Doubles, MIN and -2^63,
    // 0 and 0.0, 1 and 1.0f, 2^60 and 2^60f.
    EXPECT_EQ(first.size(), items.size() - 7);
    for (int round = 0; round < 8; ++round) {
        std::reverse(items.begin(), items.end());
        std::rotate(items.begin(), items.begin() + 3 * round % items.size(), items.end());
        TreeSet t(items.begin(), items.end());
        ASSERT_EQ(t.size(), first.size()) << "round " << round;
        for (const Value& v : items) EXPECT_EQ(t.count(v), 1u) << value_debug_form(v);
        // Same positions, member by member (a representative may differ in kind).
        auto it = t.begin();
        for (const Value& m : first) EXPECT_EQ(less_order(*it++, m), O::equivalent) << value_debug_form(m);
    }
    auto odd = first.find(I(k2p53 + 1));
    ASSERT_NE(odd, first.end());
    EXPECT_EQ(value_debug_form(*odd), "Int(9007199254740993)");
    auto below_max = first.find(I(kMax - 1));
    ASSERT_NE(below_max, first.end());
    EXPECT_EQ(value_debug_form(*std::next(below_max)), "Int(9223372036854775807)");
    EXPECT_EQ(value_debug_form(*std::next(below_max, 2)), "Double(9.223372036854776e18)");
}

TEST(ValueLess, GraphNodesOfLargeIntsAndDoubles) {
    GraphVal g;
    const Value nodes[] = {I(k2p53), I(k2p53 + 1), D(0x1p53 + 2), I(k2p53 + 3), I(kMax), D(k2p63)};
    for (const Value& a : nodes)
        for (const Value& b : nodes)
            if (ValueLess()(a, b)) g.adj[a][b] = 1.0;
    for (const Value& a : nodes) g.adj[a];
    ASSERT_EQ(g.adj.size(), 6u);
    EXPECT_EQ(g.adj.at(I(k2p53)).size(), 5u);
    EXPECT_EQ(g.adj.at(I(k2p53 + 1)).size(), 4u);
    EXPECT_EQ(g.adj.at(I(kMax)).size(), 1u);
    EXPECT_TRUE(g.adj.at(D(k2p63)).empty());
    // Node lookups through an equal number of the other kind.
    EXPECT_EQ(g.adj.count(D(0x1p53)), 1u);
    EXPECT_EQ(g.adj.count(I(k2p53 + 2)), 1u);
    EXPECT_EQ(g.adj.at(I(k2p53 + 2)).size(), 3u);
    EXPECT_EQ(g.adj.count(I(k2p53 + 5)), 0u);
}

}  // namespace
}  // namespace tesvo
