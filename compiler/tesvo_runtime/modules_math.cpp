// The `math` module: every result is a Double; a non-number argument falls
// back to the function's fixed value.
#include <cmath>

#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/modules.hpp"

namespace tesvo::modules {

namespace {

std::optional<double> number_arg(const std::vector<Value>& args, size_t i) {
    return i < args.size() ? value_as_number(args[i]) : std::nullopt;
}

}  // namespace

Value math_function(ModuleFn fn, const std::vector<Value>& args) {
    const std::optional<double> x = number_arg(args, 0);
    const double a = x.value_or(0.0);
    switch (fn) {
        case ModuleFn::MathE: return Value::float64(2.718281828459045);
        case ModuleFn::MathPi: return Value::float64(3.141592653589793);
        case ModuleFn::MathSqrt: return Value::float64(x ? std::sqrt(*x) : 0.0);
        case ModuleFn::MathPow: return Value::float64(std::pow(a, number_arg(args, 1).value_or(0.0)));
        case ModuleFn::MathLog: return Value::float64(x ? std::log(*x) : -HUGE_VAL);
        case ModuleFn::MathAbs: return Value::float64(std::fabs(a));
        // fmin/fmax give the other operand when exactly one is NaN.
        case ModuleFn::MathMin: return Value::float64(std::fmin(a, number_arg(args, 1).value_or(0.0)));
        case ModuleFn::MathMax: return Value::float64(std::fmax(a, number_arg(args, 1).value_or(0.0)));
        case ModuleFn::MathFloor: return Value::float64(std::floor(a));
        case ModuleFn::MathCeil: return Value::float64(std::ceil(a));
        case ModuleFn::MathRound: return Value::float64(std::round(a));
        default: return Value();
    }
}

}  // namespace tesvo::modules
