// The `random` module: one fixed 64-bit linear congruential generator per
// executor, so every run draws the same sequence.
#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/modules.hpp"

namespace tesvo::modules {

namespace {

int64_t bound_arg(const std::vector<Value>& args, size_t i) {
    if (i >= args.size()) return 0;
    const std::optional<double> d = value_as_number(args[i]);
    return d ? saturate_to_i64(*d) : 0;
}

}  // namespace

int64_t random_in_range(uint64_t& rng_state, int64_t low, int64_t high) {
    rng_state = rng_state * kRngMultiplier + kRngIncrement;  // advances on every call
    if (high < low) return low;
    const uint64_t draw = rng_state >> 33;
    // The width wraps in unsigned arithmetic and is then read as signed: the
    // whole 64-bit range gives 0 and takes the draw unreduced; a width beyond
    // the signed range is negative, and the signed remainder of the positive
    // draw by it stays the draw unless the width's magnitude is below 2^31.
    const uint64_t width = static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1;
    const uint64_t offset =
        width == 0 ? draw
                   : static_cast<uint64_t>(static_cast<int64_t>(draw) % static_cast<int64_t>(width));
    return static_cast<int64_t>(static_cast<uint64_t>(low) + offset);
}

Value random_integer(uint64_t& rng_state, const std::vector<Value>& args) {
    return Value::integer(random_in_range(rng_state, bound_arg(args, 0), bound_arg(args, 1)));
}

}  // namespace tesvo::modules
