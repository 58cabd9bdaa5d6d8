// Binary operators over runtime values (eval_binary) and the small numeric
// conversions shared by the executors and the built-in library.
#pragma once
#include <cstdint>
#include <optional>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/types.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

// Every BinaryOp. Arithmetic runs in 64-bit floating point and converts back to
// numeric_promotion's kind (Int results saturate). Fails only on division or
// remainder by zero: TQ01 "ErrorDivision" "División entre cero" with `line`.
Result<Value> eval_binary(BinaryOp op, Value left, Value right, uint64_t line);

// Result kind of arithmetic: Double when either is Double, else Float when
// either is Float, else Int (TypeKind::Int / Float / Double).
TypeKind numeric_promotion(ValueKind left, ValueKind right);

// Int converted, Float widened, Double unchanged; absent for any other kind.
std::optional<double> value_as_number(const Value& v);
std::optional<double> value_into_number(Value v);

// Int unchanged, Float/Double truncated and saturated (NaN 0), Char its scalar
// value, anything else 0.
int64_t value_to_i64(Value v);

// Float-to-integer conversion with explicit saturation: NaN gives 0, values at or
// beyond the 64-bit limits give the limit, others are truncated toward zero.
inline int64_t saturate_to_i64(double d) {
    if (d != d) return 0;  // NaN
    if (d >= 9223372036854775808.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(d);
}
// Double to the nearest float; beyond the float range gives an infinity.
float narrow_to_float(double d);

// The unary minus: Int wraps (the smallest integer stays itself), Float/Double
// flip their sign (0.0 and NaN too), any other value is returned unchanged.
Value value_negate(Value v);

}  // namespace tesvo
