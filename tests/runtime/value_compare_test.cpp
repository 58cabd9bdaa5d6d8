// Strict and loose equality, the total order and the partial order of values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {
namespace {

// Four relations are held against tables of value pairs, and they deliberately disagree at the
// edges. For 2^53 and 2^53 + 1, value_equals says unequal and value_compare says less, while
// loose_equals and compare_numeric treat them as the same number. NaN equals nothing, yet
// value_compare still gives it a place, so sorting and trees can work with it. The last tests show
// what follows for stable sorting and for which values a TreeSet keeps.
Value I(int64_t i) { return Value::integer(i); }
Value D(double d) { return Value::float64(d); }
Value F(float f) { return Value::float32(f); }
Value S(const char* s) { return Value::string(s); }
Value C(char32_t c) { return Value::character(c); }

// From 2^53 on, doubles are 2 apart, so 2^53 + 1 converted to double becomes 2^53. The pair tells
// an exact integer comparison from one that goes through double.
constexpr int64_t k2p53 = int64_t{1} << 53;

// Numbers are equal by value across Int, Float and Double, but other variants never mix here: a
// Vector differs from an Array with the same items, and a Char from a one-letter String.
TEST(ValueCompare, Equality) {
    ValueSet s1;
    s1.insert(I(1));
    s1.insert(S("a"));
    ValueSet s2;
    // Same members as s1 in reverse order; set equality must not depend on insertion order.
    s2.insert(S("a"));
    s2.insert(I(1));
    ValueSet s3;
    s3.insert(D(1.0));
    s3.insert(S("a"));
    ValueMap m1;
    m1.insert_or_assign(I(1), S("x"));
    ValueMap m2;
    m2.insert_or_assign(I(1), S("y"));
    TrieNode t1;
    t1.children[U'a'].terminal = true;
    TrieNode t2 = t1;
    // Indexing adds a non-terminal child below 'a', so t2 differs from t1 only in its shape, one
    // level down.
    t2.children[U'a'].children[U'b'];
    // Compared with itself below and still expected unequal: graphs have no equality, even when
    // both operands share one payload.
    Value g = Value::empty_of(ValueKind::Graph);
    struct Case {
        Value a, b;
        bool equal;
    } cases[] = {
        {I(1), D(1.0), true},
        {I(1), F(1.0f), true},
        {F(0.1f), D(0.1), false},  // 0.1f widened is not 0.1
        {F(0.5f), D(0.5), true},
        {I(1), S("1"), false},
        {C(U'a'), S("a"), false},
        {C(U'a'), I(97), false},
        {D(NAN), D(NAN), false},
        {D(-0.0), I(0), true},
        {I(k2p53), I(k2p53 + 1), false},
        {S("abc"), S("abc"), true},
        {Value::boolean(true), Value::boolean(true), true},
        {Value::vector({I(1), I(2)}), Value::vector({I(1), D(2.0)}), true},
        {Value::vector({I(1)}), Value::array({I(1)}), false},
        {Value::vector({D(NAN)}), Value::vector({D(NAN)}), false},
        {Value::queue({I(1), I(2)}), Value::queue({I(1), I(2)}), true},
        {Value::queue({I(1), I(2)}), Value::queue({I(2), I(1)}), false},
        {Value::set(s1), Value::set(s2), true},
        // Elements are matched by value_equals, across numeric variants.
        {Value::set(s1), Value::set(s3), true},
        {Value::map(m1), Value::map(m1), true},
        {Value::map(m1), Value::map(m2), false},
        {Value::tree(TreeSet{I(1), I(2)}), Value::tree(TreeSet{I(2), I(1)}), true},
        {Value::trie(t1), Value::trie(t1), true},
        {Value::trie(t1), Value::trie(t2), false},
        {g, g, false},
        {Value::structure("P", {{"x", I(1)}}), Value::structure("P", {{"x", I(1)}}), true},
        {Value::structure("P", {{"x", I(1)}}), Value::structure("Q", {{"x", I(1)}}), false},
        {Value::structure("P", {{"x", I(1)}}), Value::structure("P", {{"y", I(1)}}), false},
        {Value::error("E", "m"), Value::error("E", "m"), true},
        {Value::error("E", "m"), Value::error("E", "n"), false},
        {Value(), Value(), true},
        {Value(), I(0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(value_equals(c.a, c.b), c.equal) << value_debug_form(c.a) << " vs " << value_debug_form(c.b);
    }
}

// Int 1 and Double 1.0 both stay in the set, because membership also looks at the variant. The
// tables below rely on that to build sets with two members that are value_equals to each other.
Value set_of(std::vector<Value> items) {
    ValueSet s;
    for (Value& v : items) s.insert(std::move(v));
    return Value::set(std::move(s));
}

// A repeated key would keep its first position and take the later value.
Value map_of(std::vector<std::pair<Value, Value>> entries) {
    ValueMap m;
    for (auto& [k, v] : entries) m.insert_or_assign(std::move(k), std::move(v));
    return Value::map(std::move(m));
}

// Two members of one table may both equal a single member of the other (1 and
// 1.0 against 1; [2^53] and [2^53 + 1] against [2^53 as a Double]): matching
// one way only would make the answer depend on the operands' order.
TEST(ValueCompare, SetAndMapEqualityIsSymmetric) {
    const Value big = D(static_cast<double>(k2p53));
    // Finding a partner for every member in both directions is not enough either. In {1, 1.0, 2}
    // against {1, 2, 2.0} each member has an equal on the other side and both sizes are 3, yet one
    // side holds two ones and the other holds a single one, so the sets differ.
    struct Case {
        Value a, b;
        bool equal;
    } cases[] = {
        {set_of({I(1), D(1.0)}), set_of({I(1), D(2.0)}), false},
        {set_of({I(1), D(1.0)}), set_of({D(1.0), I(1)}), true},
        {set_of({I(1), S("a")}), set_of({D(1.0), S("a")}), true},
        {set_of({F(1.0f), I(1)}), set_of({D(1.0), I(7)}), false},
        // Members match one to one: two numbers of a cannot share one of b.
        {set_of({I(1), D(1.0), I(2)}), set_of({I(1), I(2), D(2.0)}), false},
        {set_of({I(1), D(1.0), I(2)}), set_of({F(1.0f), I(2), I(1)}), true},
        {set_of({D(NAN), I(1)}), set_of({D(NAN), I(1)}), false},
        {map_of({{I(1), S("p")}, {D(1.0), S("q")}}), map_of({{F(1.0f), S("q")}, {I(1), S("p")}}), true},
        {map_of({{I(1), S("p")}, {D(1.0), S("q")}}), map_of({{F(1.0f), S("p")}, {I(1), S("p")}}), false},
        {map_of({{I(1), S("y")}, {D(1.0), S("y")}}), map_of({{I(1), S("y")}, {D(2.0), S("y")}}), false},
        {map_of({{I(1), S("y")}, {D(1.0), S("z")}}), map_of({{D(1.0), S("z")}, {I(1), S("y")}}), true},
        {set_of({Value::vector({I(k2p53)}), Value::vector({I(k2p53 + 1)})}),
         set_of({Value::vector({big}), Value::vector({S("x")})}), false},
        {set_of({Value::vector({I(1)})}), set_of({Value::vector({D(1.0)})}), true},
        {Value::vector({set_of({I(1), D(1.0)})}), Value::vector({set_of({I(1), D(2.0)})}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(value_equals(c.a, c.b), c.equal) << value_debug_form(c.a) << " vs " << value_debug_form(c.b);
        // The swapped call is what exposes a one-way match.
        EXPECT_EQ(value_equals(c.b, c.a), c.equal) << value_debug_form(c.b) << " vs " << value_debug_form(c.a);
    }
    // Set identity of such members no longer depends on the order of insertion.
    for (bool a_first : {true, false}) {
        ValueSet outer;
        Value a = set_of({I(1), D(1.0)});
        Value b = set_of({I(1), D(2.0)});
        outer.insert(a_first ? a : b);
        outer.insert(a_first ? b : a);
        // Both 1 and 1.0 of the first set equal the 1 of the second, so a one-way match would call
        // the sets equal in one insertion order and drop the second one, leaving size 1.
        EXPECT_EQ(outer.size(), 2u);
    }
}

// Loose equality gives the answer of a comparison as doubles, so the two large integers collapse
// into one. It still does not convert between text and numbers.
TEST(ValueCompare, LooseEquality) {
    EXPECT_TRUE(loose_equals(I(k2p53), I(k2p53 + 1)));
    EXPECT_FALSE(value_equals(I(k2p53), I(k2p53 + 1)));
    EXPECT_FALSE(loose_equals(D(NAN), D(NAN)));
    EXPECT_TRUE(loose_equals(I(1), D(1.0)));
    EXPECT_TRUE(loose_equals(S("a"), S("a")));
    EXPECT_FALSE(loose_equals(I(1), S("1")));
}

// Each pair gets a definite answer here. Negative zero sorts before zero, and NaN goes beyond the
// infinity of its own sign. Different variants are ordered by kind, structs by type name before
// their fields count, and errors with the same name are equivalent whatever their message. Two
// vectors are equivalent whatever they contain.
TEST(ValueCompare, TotalOrder) {
    using O = std::weak_ordering;
    struct Case {
        Value a, b;
        O order;
    } cases[] = {
        {D(2.0), I(1), O::greater},
        {I(1), D(2.0), O::less},
        {D(-0.0), D(0.0), O::less},
        {I(0), D(-0.0), O::greater},
        {D(NAN), D(INFINITY), O::greater},
        {D(-NAN), D(-INFINITY), O::less},
        {I(k2p53), I(k2p53 + 1), O::less},
        {C(U'a'), C(U'b'), O::less},
        {S("ab"), S("abc"), O::less},
        {S("\xC3\xB1"), S("z"), O::greater},  // bytes compare unsigned
        {Value::boolean(false), Value::boolean(true), O::less},
        {Value::structure("A", {{"x", I(9)}}), Value::structure("B", {}), O::less},
        {Value::error("E", "z"), Value::error("E", "a"), O::equivalent},
        {Value::vector({I(1)}), Value::vector({I(2)}), O::equivalent},
        {Value(), Value(), O::equivalent},
        {I(5), S("a"), O::less},
        {S("a"), C(U'a'), O::greater},
        {Value::boolean(true), Value::vector({}), O::less},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(value_compare(c.a, c.b), c.order) << value_debug_form(c.a) << " vs " << value_debug_form(c.b);
    }
}

// The numbers sort to 1, 3 ahead of the vectors. [2] and [1] are equivalent under the comparator,
// so they keep their input order; std::sort would be free to swap them.
TEST(ValueCompare, SortIsStableForEquivalentValues) {
    std::vector<Value> items = {Value::vector({I(2)}), I(3), Value::vector({I(1)}), I(1)};
    std::stable_sort(items.begin(), items.end(), value_sort_comparator);
    EXPECT_EQ(value_to_display(Value::vector(items)), "[1, 3, [2], [1]]");
}

// Unlike the total order, this one answers unordered for NaN, for containers and for mixed
// non-numeric variants, and it treats -0.0 and 0 as equivalent. Despite its name, compare_numeric
// also orders strings, characters and booleans among themselves.
TEST(ValueCompare, PartialOrder) {
    using P = std::partial_ordering;
    struct Case {
        Value a, b;
        P order;
    } cases[] = {
        {I(1), D(2.0), P::less},
        {D(-0.0), I(0), P::equivalent},
        {I(k2p53), I(k2p53 + 1), P::equivalent},
        {D(NAN), I(1), P::unordered},
        {I(1), C(U'a'), P::unordered},
        {C(U'b'), C(U'a'), P::greater},
        {S("a"), S("b"), P::less},
        {Value::boolean(true), Value::boolean(false), P::greater},
        {Value::vector({}), Value::vector({}), P::unordered},
        {S("1"), I(1), P::unordered},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare_numeric(c.a, c.b), c.order) << value_debug_form(c.a) << " vs " << value_debug_form(c.b);
    }
}

// Six inserts leave three members. The first of each group stays, so [2] and P(x: 2) are dropped
// rather than replacing what is there.
TEST(ValueCompare, TreeKeepsOneValuePerEquivalenceGroup) {
    TreeSet t;
    t.insert(Value::vector({I(1)}));
    t.insert(Value::vector({I(2)}));
    t.insert(I(1));
    t.insert(D(1.0));  // equivalent to Int 1 under the total order
    t.insert(Value::structure("P", {{"x", I(1)}}));
    t.insert(Value::structure("P", {{"x", I(2)}}));
    // Numbers come before vectors and vectors before structs. The text "1" fits both Int 1 and
    // Double 1.0, so it proves that one of them is left, not which.
    EXPECT_EQ(value_to_display(Value::tree(t)), "{1, [1], P(x: 1)}");
}

}  // namespace
}  // namespace tesvo
