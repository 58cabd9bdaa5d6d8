// Display and debug text of every variant, including number texts.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "tesvo_runtime/text.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {
namespace {

// Each test runs a formatter over a table of inputs and exact expected texts, and streams the
// input into the failure message so that a bad row can be told apart. Display text, from
// value_to_display, shows strings bare and writes these numbers without an exponent. Debug text,
// from value_debug_form, wraps most values in their variant name, quotes and escapes strings, and
// uses exponents outside a middle range. The one-letter helpers keep the rows short, and
// containers nest further values in the same form as the outer one.
Value I(int64_t i) { return Value::integer(i); }
Value D(double d) { return Value::float64(d); }
Value F(float f) { return Value::float32(f); }
Value S(const char* s) { return Value::string(s); }

// Display needs the shortest digits that read back as the same double, so 0.1 stays "0.1" while
// 0.1 + 0.2, a different double, needs all 17 digits. The sign of negative zero is kept.
TEST(TextForms, DoubleDisplay) {
    struct Case {
        double d;
        const char* text;
    } cases[] = {
        {1.0, "1"},
        {3.0, "3"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {-0.5, "-0.5"},
        {1e20, "100000000000000000000"},
        {1e-7, "0.0000001"},
        {123456.789, "123456.789"},
        {-0.0, "-0"},
        {0.0, "0"},
        {NAN, "NaN"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
        {0.1 + 0.2, "0.30000000000000004"},
        {5e-324, nullptr},  // checked by shape below
    };
    for (const Case& c : cases) {
        std::string got = double_to_display(c.d);
        // A null text marks the row whose result is too long to spell out.
        if (c.text == nullptr) {
            EXPECT_EQ(got.substr(0, 2), "0.");
            EXPECT_EQ(got.back(), '5');
            // 5e-324 has its only digit at decimal place 324, so the text is "0." (2), then 323
            // zeros, then the 5: 326 characters.
            EXPECT_EQ(got.size(), 2u + 323u + 1u);
            continue;
        }
        EXPECT_EQ(got, c.text) << c.d;
        // The Value route must agree with the direct call.
        EXPECT_EQ(value_to_display(D(c.d)), c.text);
    }
    // DBL_MAX is about 1.7976931348623157e308, which has 309 digits before the point: 17
    // significant ones padded with 292 zeros. The minus sign makes it 310 below.
    EXPECT_EQ(double_to_display(DBL_MAX), "17976931348623157" + std::string(292, '0'));
    EXPECT_EQ(double_to_display(-DBL_MAX).size(), 310u);
}

// Widening 0.1f to double first would print 0.10000000149011612. The digits must therefore be the
// shortest that identify the float, not the double it converts to.
TEST(TextForms, FloatUsesItsOwnDigits) {
    struct Case {
        float f;
        const char* text;
    } cases[] = {
        {0.1f, "0.1"}, {1.0f, "1"}, {0.5f, "0.5"}, {16777216.0f, "16777216"},
        {3.4028235e38f, "340282350000000000000000000000000000000"}, {-0.0f, "-0"},
        {1e-7f, "0.0000001"},
    };
    for (const Case& c : cases) EXPECT_EQ(value_to_display(F(c.f)), c.text) << c.f;
}

// The debug form marks whole numbers with ".0" and switches to an exponent from 1e16 upwards and
// below 1e-4. Doubles near 1e16 are 2 apart, so 9999999999999998.0 is the last one still written
// in full.
TEST(TextForms, DebugNumbers) {
    struct Case {
        double d;
        const char* text;
    } cases[] = {
        {1.0, "1.0"},      {0.5, "0.5"},   {1e16, "1e16"},      {1.5e16, "1.5e16"},     {9999999999999998.0, "9999999999999998.0"},
        {1e-5, "1e-5"},    {1e-4, "0.0001"}, {0.0, "0.0"},      {-0.0, "-0.0"},         {NAN, "NaN"},
        {-INFINITY, "-inf"}, {2.5e-7, "2.5e-7"}, {123.0, "123.0"}, {-1e300, "-1e300"},
    };
    for (const Case& c : cases) EXPECT_EQ(double_to_debug(c.d), c.text) << c.d;
    EXPECT_EQ(float_to_debug(0.1f), "0.1");
    EXPECT_EQ(float_to_debug(1e20f), "1e20");
    // A Float's thresholds are its own 1e-4 and 1e16, not the double ones.
    EXPECT_EQ(float_to_debug(1e-4f), "0.0001");
    // 1e-4f widened to double lies slightly below 1e-4, so a test against the double threshold
    // would wrongly pick the exponent form for it. This value is below the limit as a float too.
    EXPECT_EQ(float_to_debug(9.9999e-5f), "9.9999e-5");
    EXPECT_EQ(float_to_debug(1e16f), "1e16");
    // Just under the upper limit, the seven significant digits are padded with zeros; they are not
    // the exact digits of the stored float.
    EXPECT_EQ(float_to_debug(9.999999e15f), "9999999000000000.0");
    EXPECT_EQ(value_debug_form(F(1e-4f)), "Float(0.0001)");
}

TEST(TextForms, IntDisplay) {
    EXPECT_EQ(value_to_display(I(0)), "0");
    EXPECT_EQ(value_to_display(I(-42)), "-42");
    // The minimum has a magnitude one larger than the maximum, so code that negates first and then
    // prints digits would overflow here.
    EXPECT_EQ(value_to_display(I(std::numeric_limits<int64_t>::min())), "-9223372036854775808");
    EXPECT_EQ(value_to_display(I(std::numeric_limits<int64_t>::max())), "9223372036854775807");
}

// Used by both the display and the debug table, so the two forms of one struct can be compared.
Value sample_struct() { return Value::structure("Punto", {{"x", I(1)}, {"y", S("b")}}); }

// Elements use their own display text, which is why a Void inside a vector leaves an empty place
// between two commas and an error contributes only its message.
TEST(TextForms, DisplayOfEveryVariant) {
    ValueSet set;
    set.insert(I(2));
    set.insert(S("a"));
    ValueMap map;
    // Keys of different variants may share one map; the text lists them in insertion order, "k"
    // before 2.
    map.insert_or_assign(S("k"), Value::vector({I(1)}));
    map.insert_or_assign(I(2), Value::character(U'ñ'));
    TreeSet tree;
    // Inserted as 3, 1, 2 but listed as 1, 2, 3: a tree shows its sorted order, unlike the set
    // above.
    for (int i : {3, 1, 2}) tree.insert(I(i));
    // Keys that are collections themselves: the key's text, then ": ".
    ValueMap nested_keys;
    nested_keys.insert_or_assign(Value::vector({I(1)}), Value::vector({S("x")}));
    nested_keys.insert_or_assign(Value::structure("P", {{"a", Value::map(ValueMap())}}), I(2));
    struct Case {
        Value v;
        const char* text;
    } cases[] = {
        {Value::character(U'ñ'), "ñ"},
        {S("hola"), "hola"},
        {Value::boolean(true), "true"},
        {Value::array({}), "[]"},
        {Value::vector({S("a"), S("b")}), "[a, b]"},
        {Value::stack({I(1), D(2.5)}), "[1, 2.5]"},
        {Value::queue({I(1), I(2)}), "[1, 2]"},
        {Value::linked_list({Value::vector({}), Value::boolean(false)}), "[[], false]"},
        {Value::set(set), "{2, a}"},
        {Value::map(map), "{k: [1], 2: ñ}"},
        {Value::map(ValueMap()), "{}"},
        {Value::tree(tree), "{1, 2, 3}"},
        {Value::empty_of(ValueKind::Trie), "Trie"},
        {Value::empty_of(ValueKind::Graph), "Graph"},
        {sample_struct(), "Punto(x: 1, y: b)"},
        {Value::structure("Vacio", {}), "Vacio()"},
        {Value::error("ErrorIndice", "Índice fuera de rango"), "Índice fuera de rango"},
        {Value(), ""},
        {Value::vector({sample_struct(), Value(), Value::error("E", "m")}), "[Punto(x: 1, y: b), , m]"},
        {Value::vector({Value::set(set), Value::map(map)}), "[{2, a}, {k: [1], 2: ñ}]"},
        {Value::map(nested_keys), "{[1]: [x], P(a: {}): 2}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(value_to_display(c.v), c.text) << value_debug_form(c.v);
        // For these values value_to_text must give the same text as the display form.
        EXPECT_EQ(value_to_text(c.v), c.text);
    }
}

TEST(TextForms, DebugOfEveryVariant) {
    ValueMap map;
    map.insert_or_assign(I(1), S("a"));
    TrieNode trie;
    trie.children[U'a'].terminal = true;
    GraphVal graph;
    graph.adj[I(1)][I(2)] = 1.0;
    // Indexing creates node 2 with no outgoing edges, which must still be printed, as "Int(2):
    // {}".
    graph.adj[I(2)];
    ValueSet set;
    set.insert(I(1));
    struct Case {
        Value v;
        const char* text;
    } cases[] = {
        {I(5), "Int(5)"},
        {D(1.0), "Double(1.0)"},
        {F(0.5f), "Float(0.5)"},
        {Value::boolean(true), "Bool(true)"},
        {Value::character(U'a'), "Char('a')"},
        {Value::character(U'\''), "Char('\\'')"},
        {Value::character(U'\n'), "Char('\\n')"},
        {Value::character(U'"'), "Char('\"')"},
        {S("a\"b\\c\n"), "String(\"a\\\"b\\\\c\\n\")"},
        {S("it's \x01"), "String(\"it's \\u{1}\")"},
        {Value::vector({I(1), I(2)}), "Vector([Int(1), Int(2)])"},
        {Value::array({}), "Array([])"},
        {Value::queue({S("x")}), "Queue([String(\"x\")])"},
        {Value::set(set), "Set({Int(1)})"},
        {Value::map(map), "Map({Int(1): String(\"a\")})"},
        {Value::tree(TreeSet{I(2), I(1)}), "Tree({Int(1), Int(2)})"},
        {Value::trie(trie),
         "Trie(TrieNode { children: {'a': TrieNode { children: {}, terminal: true }}, terminal: false })"},
        {Value::graph(graph), "Graph(GraphVal { adj: {Int(1): {Int(2): 1.0}, Int(2): {}} })"},
        {sample_struct(), "Struct { ty: \"Punto\", fields: {\"x\": Int(1), \"y\": String(\"b\")} }"},
        {Value::error("ErrorIndice", "m"), "Error { name: \"ErrorIndice\", message: \"m\" }"},
        {Value(), "Void"},
    };
    for (const Case& c : cases) EXPECT_EQ(value_debug_form(c.v), c.text);
}

TEST(TextForms, Utf8Helpers) {
    EXPECT_EQ(utf8_of(0x1F600), "\xF0\x9F\x98\x80");
    // A surrogate is encoded as U+FFFD, whose UTF-8 bytes are EF BF BD.
    EXPECT_EQ(utf8_of(0xD800), "\xEF\xBF\xBD");  // not a scalar value
    // The four characters take 1, 2, 3 and 4 bytes, so counting bytes would give 10.
    EXPECT_EQ(utf8_length("añ€😀"), 4u);
    // Overlong and truncated sequences decode one byte at a time.
    EXPECT_EQ(utf8_length("\xC0\xAF"), 2u);
    // These are the first two bytes of the three-byte euro sign; each counts as one character.
    EXPECT_EQ(utf8_length("\xE2\x82"), 2u);
}

}  // namespace
}  // namespace tesvo
