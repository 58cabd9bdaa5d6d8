// Binary operators over runtime values and the numeric conversions they share:
// all arithmetic runs in 64-bit floating point and converts back with
// saturation, so no operand pair has undefined behaviour on the host.
#include "tesvo_runtime/arith.hpp"

#include <cfloat>
#include <cmath>

#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {

namespace {

// Evaluates binary operators and negation on runtime values. eval_binary sends addition to add,
// which handles texts and characters before numbers; the other arithmetic operators widen both
// operands to double with num, compute, and let from_promoted convert the result to the kind
// numeric_promotion picks. Comparisons are left to the shared compare functions. num reads any
// kind but Int and Float as a double, so callers check is_numeric first.
double num(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Int: return static_cast<double>(v.as_int());
        case ValueKind::Float: return static_cast<double>(v.as_float());
        default: return v.as_double();
    }
}

// Int results pass through double, so an integer beyond 2^53 in magnitude may come back rounded.
Value from_promoted(TypeKind kind, double r) {
    switch (kind) {
        case TypeKind::Int: return Value::integer(saturate_to_i64(r));
        case TypeKind::Float: return Value::float32(narrow_to_float(r));
        default: return Value::float64(r);
    }
}

// The order of the tests decides the result: a text on either side wins over a character, and a
// character wins over a number. So "n" + 5 gives "n5", while two characters 'a' + 'b' give the
// text "ab", not a sum.
Value add(Value left, Value right) {
    if (left.is(ValueKind::String)) {
        if (right.is(ValueKind::String)) {
            left.string_mut() += right.as_string();
        } else {
            append_display(left.string_mut(), right);
        }
        return left;
    }
    if (right.is(ValueKind::String)) {
        std::string out = value_to_display(left);
        out += right.as_string();
        return Value::string(std::move(out));
    }
    const bool lc = left.is(ValueKind::Char);
    const bool rc = right.is(ValueKind::Char);
    if (lc && rc) {
        std::string out = utf8_of(left.as_char());
        append_utf8(out, right.as_char());
        return Value::string(std::move(out));
    }
    // A character with anything but a text or another character keeps only the
    // character: the other operand is dropped.
    if (lc) return Value::string(utf8_of(left.as_char()));
    if (rc) return Value::string(utf8_of(right.as_char()));
    if (left.is_numeric() && right.is_numeric())
        return from_promoted(numeric_promotion(left.kind(), right.kind()), num(left) + num(right));
    // Reached when there is no text or character and at least one side is not numeric; the left
    // operand is returned unchanged.
    return left;
}

}  // namespace

float narrow_to_float(double d) {
    if (std::isnan(d) || std::isinf(d)) return static_cast<float>(d);
    // Round-to-nearest sends magnitudes from FLT_MAX plus half an ulp upward to
    // infinity; below that they round to FLT_MAX. Neither may reach the host
    // conversion, which is undefined out of range.
    constexpr double kInfinityFrom = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
    // FLT_MAX is 2^128 - 2^104 and half an ulp there is 2^103, which gives the threshold. A
    // magnitude of exactly 2^128 - 2^103 becomes infinity, and one between FLT_MAX and it becomes
    // FLT_MAX, each with the sign of d.
    const double mag = std::fabs(d);
    if (mag >= kInfinityFrom) return d < 0 ? -INFINITY : INFINITY;
    if (mag > static_cast<double>(FLT_MAX)) return d < 0 ? -FLT_MAX : FLT_MAX;
    return static_cast<float>(d);
}

// Double on either side wins, then Float, then Int. Int with Int stays Int even for division: 7 /
// 2 computes 3.5, which from_promoted then passes to saturate_to_i64.
TypeKind numeric_promotion(ValueKind left, ValueKind right) {
    if (left == ValueKind::Double) return TypeKind::Double;
    if (right == ValueKind::Double) return TypeKind::Double;
    if (right == ValueKind::Float && left != ValueKind::Float) return TypeKind::Float;
    if (left == ValueKind::Int) return TypeKind::Int;
    if (left == ValueKind::Float) return TypeKind::Float;
    return TypeKind::Double;
}

std::optional<double> value_as_number(const Value& v) {
    if (!v.is_numeric()) return std::nullopt;
    return num(v);
}

std::optional<double> value_into_number(Value v) { return value_as_number(v); }

// A character gives its code; kinds that are neither numeric nor characters give 0 instead of an
// error.
int64_t value_to_i64(Value v) {
    switch (v.kind()) {
        case ValueKind::Int: return v.as_int();
        case ValueKind::Float: return saturate_to_i64(static_cast<double>(v.as_float()));
        case ValueKind::Double: return saturate_to_i64(v.as_double());
        case ValueKind::Char: return static_cast<int64_t>(v.as_char());
        default: return 0;
    }
}

Value value_negate(Value v) {
    switch (v.kind()) {
        case ValueKind::Int:
            // Negated as unsigned because negating the smallest int64_t would overflow; here it
            // wraps and yields that same value.
            return Value::integer(static_cast<int64_t>(uint64_t{0} - static_cast<uint64_t>(v.as_int())));
        case ValueKind::Float: return Value::float32(-v.as_float());
        case ValueKind::Double: return Value::float64(-v.as_double());
        default: return v;
    }
}

Result<Value> eval_binary(BinaryOp op, Value left, Value right, uint64_t line) {
    switch (op) {
        case BinaryOp::Add: return add(std::move(left), std::move(right));
        case BinaryOp::Sub: case BinaryOp::Mul: case BinaryOp::Div:
        case BinaryOp::Mod: case BinaryOp::Pow: {
            // Comes before the zero test, so a non-numeric left operand divided by 0 returns
            // itself and raises no error.
            if (!left.is_numeric() || !right.is_numeric()) return left;
            const double l = num(left);
            const double r = num(right);
            // Covers floating-point operands too, and negative zero, which compares equal to 0.0;
            // no division here yields an infinity from a zero divisor.
            if ((op == BinaryOp::Div || op == BinaryOp::Mod) && r == 0.0)
                return RuntimeError::make("TQ01", "ErrorDivision", "División entre cero", line);
            double out = 0;
            switch (op) {
                case BinaryOp::Sub: out = l - r; break;
                case BinaryOp::Mul: out = l * r; break;
                case BinaryOp::Div: out = l / r; break;
                case BinaryOp::Mod: out = std::fmod(l, r); break;
                default: out = std::pow(l, r); break;
            }
            return from_promoted(numeric_promotion(left.kind(), right.kind()), out);
        }
        case BinaryOp::Eq: return Value::boolean(loose_equals(left, right));
        case BinaryOp::Ne: return Value::boolean(!loose_equals(left, right));
        case BinaryOp::Lt: return Value::boolean(compare_numeric(left, right) < 0);
        case BinaryOp::Le: return Value::boolean(compare_numeric(left, right) <= 0);
        case BinaryOp::Gt: return Value::boolean(compare_numeric(left, right) > 0);
        case BinaryOp::Ge: return Value::boolean(compare_numeric(left, right) >= 0);
        // Both operands arrive already evaluated, so nothing is short-circuited here. A value that
        // is not a Bool counts as false: true And 1 is false, true Or 1 is true.
        case BinaryOp::And:
            return Value::boolean(left.is(ValueKind::Bool) && left.as_bool() && right.is(ValueKind::Bool) &&
                                  right.as_bool());
        case BinaryOp::Or:
            return Value::boolean((left.is(ValueKind::Bool) && left.as_bool()) ||
                                  (right.is(ValueKind::Bool) && right.as_bool()));
    }
    return left;
}

}  // namespace tesvo
