// eval_binary over every operator: promotion, saturation, the Add rules,
// division by zero, comparisons and logic; and the numeric helpers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {
namespace {

// Checks binary operators, negation and numeric conversions on runtime values. One-letter helpers
// build the operands, and most operator tests are tables handed to run(), which evaluates each row
// and compares the debug form of the result. Division by zero has its own loop, because run()
// accepts only successful results. The conversion helpers are called directly, with inputs at the
// edges of the integer and float ranges.
Value I(int64_t i) { return Value::integer(i); }
Value D(double d) { return Value::float64(d); }
Value F(float f) { return Value::float32(f); }
Value S(const char* s) { return Value::string(s); }
Value C(char32_t c) { return Value::character(c); }
Value B(bool b) { return Value::boolean(b); }

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

struct Case {
    BinaryOp op;
    Value left, right;
    const char* expected;  // debug form of the result
};

// Comparing debug forms checks the kind along with the value: Int(3) and Double(3.0) differ as
// text. It also lets a row expect NaN, which would never compare equal as a number.
void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        auto r = eval_binary(c.op, c.left, c.right, 7);
        // A failed assertion returns from run() only: the remaining rows of this table are
        // skipped, while the calling test goes on. It also keeps r.value() from being read on an
        // error.
        ASSERT_TRUE(r.ok()) << binary_op_name(c.op) << " " << value_debug_form(c.left);
        EXPECT_EQ(value_debug_form(r.value()), c.expected)
            << value_debug_form(c.left) << " " << binary_op_name(c.op) << " " << value_debug_form(c.right);
    }
}

TEST(ArithBinary, IntegerArithmeticRunsInDoublesAndSaturates) {
    using O = BinaryOp;
    // Int results are cut toward zero, so -7 / 2 = -3.5 gives -3 and 2 to the power -1 = 0.5 gives
    // 0; Mod takes the sign of the left operand. Going through doubles costs precision above 2^53:
    // 9007199254740993 + 0 comes back as 9007199254740992. Results outside the 64-bit range stop
    // at its limits, but a Double operand makes the result Double, where NaN and infinity remain.
    run({
        {O::Div, I(7), I(2), "Int(3)"},
        {O::Div, I(-7), I(2), "Int(-3)"},
        {O::Mod, I(-7), I(3), "Int(-1)"},
        {O::Mod, I(7), I(-3), "Int(1)"},
        {O::Pow, I(2), I(10), "Int(1024)"},
        {O::Pow, I(2), I(-1), "Int(0)"},
        {O::Pow, I(2), I(64), "Int(9223372036854775807)"},
        {O::Pow, I(0), I(0), "Int(1)"},
        {O::Add, I(kMax), I(1), "Int(9223372036854775807)"},
        {O::Sub, I(-kMax), I(10), "Int(-9223372036854775808)"},
        {O::Mul, I(kMin), I(2), "Int(-9223372036854775808)"},
        {O::Add, I((int64_t{1} << 53) + 1), I(0), "Int(9007199254740992)"},
        {O::Sub, I(5), I(8), "Int(-3)"},
        {O::Mul, I(6), I(7), "Int(42)"},
        {O::Pow, I(-8), D(1.0 / 3), "Double(NaN)"},
        {O::Div, I(1), D(NAN), "Double(NaN)"},
        {O::Mul, D(1e308), I(10), "Double(inf)"},
    });
}

TEST(ArithBinary, Promotion) {
    using O = BinaryOp;
    // The wider operand kind decides the result: Int with Float gives Float, and a Double on
    // either side gives Double. The product 3e38 * 10 = 3e39 exceeds the largest float, about
    // 3.4e38, so it becomes infinity and does not saturate as Int does.
    run({
        {O::Add, I(1), F(0.5f), "Float(1.5)"},
        {O::Add, F(0.5f), D(0.25), "Double(0.75)"},
        {O::Add, F(0.5f), F(0.25f), "Float(0.75)"},
        {O::Mul, D(2), I(3), "Double(6.0)"},
        {O::Sub, F(1.5f), I(1), "Float(0.5)"},
        {O::Div, D(5.0), D(NAN), "Double(NaN)"},
        {O::Mul, F(3e38f), F(10.0f), "Float(inf)"},  // beyond float range
        {O::Mul, F(-3e38f), F(10.0f), "Float(-inf)"},
    });
    EXPECT_EQ(numeric_promotion(ValueKind::Int, ValueKind::Int), TypeKind::Int);
    EXPECT_EQ(numeric_promotion(ValueKind::Float, ValueKind::Int), TypeKind::Float);
    EXPECT_EQ(numeric_promotion(ValueKind::Int, ValueKind::Float), TypeKind::Float);
    EXPECT_EQ(numeric_promotion(ValueKind::Float, ValueKind::Double), TypeKind::Double);
    // A String operand does not widen the result, so the Float beside it decides; with no numeric
    // operand at all the answer falls back to Double.
    EXPECT_EQ(numeric_promotion(ValueKind::String, ValueKind::Float), TypeKind::Float);
    EXPECT_EQ(numeric_promotion(ValueKind::String, ValueKind::String), TypeKind::Double);
}

TEST(ArithBinary, AddRules) {
    using O = BinaryOp;
    // A String on either side joins the display texts, where 2.0 reads "2" and Void adds nothing.
    // Two characters also join into a String, but a character with an Int gives the character
    // alone as a String, in either order. The last three rows match none of these rules and return
    // the left operand unchanged.
    run({
        {O::Add, S("a"), I(1), "String(\"a1\")"},
        {O::Add, I(1), S("a"), "String(\"1a\")"},
        {O::Add, S("x"), D(2.0), "String(\"x2\")"},
        {O::Add, S("x"), Value(), "String(\"x\")"},
        {O::Add, S("x"), Value::vector({S("a"), C(U'b')}), "String(\"x[a, b]\")"},
        {O::Add, S("a"), S("b"), "String(\"ab\")"},
        {O::Add, C(U'a'), S("b"), "String(\"ab\")"},
        {O::Add, C(U'a'), C(U'b'), "String(\"ab\")"},
        {O::Add, C(U'a'), I(1), "String(\"a\")"},
        {O::Add, I(1), C(U'a'), "String(\"a\")"},
        {O::Add, B(true), I(1), "Bool(true)"},
        {O::Add, Value::vector({I(1)}), Value::vector({I(2)}), "Vector([Int(1)])"},
        {O::Add, Value(), I(1), "Void"},
    });
}

TEST(ArithBinary, NonNumericOperandsYieldTheLeftOne) {
    using O = BinaryOp;
    // The operand kinds are looked at before the divisor, so true Mod 0 returns true where 5 Mod 0
    // is an error.
    run({
        {O::Sub, I(3), S("x"), "Int(3)"},
        {O::Mul, S("x"), I(3), "String(\"x\")"},
        {O::Div, S("x"), I(0), "String(\"x\")"},  // not numeric: no division error
        {O::Pow, C(U'a'), I(2), "Char('a')"},
        {O::Mod, B(true), I(0), "Bool(true)"},
    });
}

TEST(ArithBinary, DivisionByZero) {
    // Zero counts as a divisor in Int, Float and Double alike, and -0.0 equals zero, so it is
    // refused too instead of giving an infinity.
    struct Z {
        BinaryOp op;
        Value l, r;
    } cases[] = {
        {BinaryOp::Div, I(5), I(0)},
        {BinaryOp::Mod, I(5), I(0)},
        {BinaryOp::Div, D(5.0), D(0.0)},
        {BinaryOp::Div, I(5), D(-0.0)},
        {BinaryOp::Mod, F(1.0f), F(0.0f)},
    };
    for (const Z& c : cases) {
        auto r = eval_binary(c.op, c.l, c.r, 12);
        ASSERT_FALSE(r.ok());
        // The whole error is compared, including the line: the 12 given to eval_binary must come
        // back in it.
        EXPECT_EQ(r.error(), RuntimeError::make("TQ01", "ErrorDivision", "División entre cero", 12));
    }
}

TEST(ArithBinary, ComparisonAndLogic) {
    using O = BinaryOp;
    // Numbers compare by value across kinds, so Int 1 equals Double 1.0, but a character never
    // equals a string here. Ordering unlike kinds is false in both directions: 1 < "a" and 1 >=
    // "a" both fail, so one operator cannot be written as the negation of the other. And and Or
    // count only Bool operands as true; Int 1 does not qualify.
    run({
        {O::Eq, I(1), D(1.0), "Bool(true)"},
        {O::Ne, I(1), D(1.0), "Bool(false)"},
        {O::Eq, D(NAN), D(NAN), "Bool(false)"},
        {O::Ne, D(NAN), D(NAN), "Bool(true)"},
        {O::Eq, C(U'a'), S("a"), "Bool(false)"},
        {O::Lt, I(1), S("a"), "Bool(false)"},
        {O::Ge, I(1), S("a"), "Bool(false)"},
        {O::Lt, I(1), C(U'a'), "Bool(false)"},
        {O::Le, D(-0.0), I(0), "Bool(true)"},
        {O::Gt, S("b"), S("a"), "Bool(true)"},
        {O::Ge, C(U'a'), C(U'a'), "Bool(true)"},
        {O::Lt, D(NAN), I(1), "Bool(false)"},
        {O::Gt, D(NAN), I(1), "Bool(false)"},
        {O::And, I(1), B(true), "Bool(false)"},
        {O::And, B(true), B(true), "Bool(true)"},
        {O::Or, B(false), B(true), "Bool(true)"},
        {O::Or, I(1), S("x"), "Bool(false)"},
    });
}

TEST(ArithBinary, NumericHelpers) {
    // Fractions are cut toward zero and a character gives its code point. Bool, String and NaN
    // give 0, so a caller cannot tell a real zero from an unusable value.
    EXPECT_EQ(value_to_i64(D(-2.7)), -2);
    EXPECT_EQ(value_to_i64(C(U'A')), 65);
    EXPECT_EQ(value_to_i64(B(true)), 0);
    EXPECT_EQ(value_to_i64(S("12")), 0);
    EXPECT_EQ(value_to_i64(D(NAN)), 0);
    EXPECT_EQ(value_to_i64(D(1e300)), kMax);
    EXPECT_EQ(value_to_i64(F(-1e30f)), kMin);
    EXPECT_EQ(value_to_i64(D(9223372036854775807.0)), kMax);  // rounds to 2^63
    EXPECT_EQ(value_to_i64(D(-9223372036854775808.0)), kMin);
    EXPECT_EQ(saturate_to_i64(-INFINITY), kMin);
    EXPECT_EQ(narrow_to_float(1e300), INFINITY);
    EXPECT_EQ(narrow_to_float(-1e300), -INFINITY);
    // The excess of one part in 10^9 is under half the spacing of floats near FLT_MAX, about 3
    // parts in 10^8, so it rounds back to FLT_MAX and not to infinity.
    EXPECT_EQ(narrow_to_float(static_cast<double>(FLT_MAX) * (1 + 1e-9)), FLT_MAX);
    EXPECT_TRUE(std::isnan(narrow_to_float(NAN)));
    EXPECT_EQ(value_as_number(I(3)), 3.0);
    // The float is widened exactly as stored, so the expected value is 0.1f as a double, not the
    // literal 0.1.
    EXPECT_EQ(value_as_number(F(0.1f)), static_cast<double>(0.1f));
    EXPECT_FALSE(value_as_number(C(U'a')).has_value());
    EXPECT_FALSE(value_into_number(S("1")).has_value());
    EXPECT_EQ(value_into_number(D(2.5)), 2.5);
}

TEST(ArithBinary, Negation) {
    // The positive counterpart of the smallest Int, 2^63, does not fit in 64 bits, so the expected
    // result is the same value again.
    EXPECT_EQ(value_debug_form(value_negate(I(kMin))), "Int(-9223372036854775808)");
    EXPECT_EQ(value_debug_form(value_negate(I(5))), "Int(-5)");
    // The text form is needed here: 0.0 == -0.0 is true, so a numeric comparison would miss a lost
    // sign.
    EXPECT_EQ(value_debug_form(value_negate(D(0.0))), "Double(-0.0)");
    EXPECT_EQ(value_debug_form(value_negate(F(1.5f))), "Float(-1.5)");
    EXPECT_EQ(value_debug_form(value_negate(S("a"))), "String(\"a\")");
}

}  // namespace
}  // namespace tesvo
