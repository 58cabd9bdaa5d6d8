// The `time` module: milliseconds since the interpreter started, and sleep.
#include <cmath>
#include <thread>

#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/modules.hpp"

namespace tesvo::modules {

Value time_clock(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return Value::integer(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::chrono::milliseconds sleep_duration(const std::vector<Value>& args) {
    const std::optional<double> n = args.empty() ? std::optional<double>(0.0) : value_as_number(args[0]);
    if (!n || std::isnan(*n) || *n <= 0.0) return std::chrono::milliseconds(0);
    // Counts up to the largest 64-bit integer are asked for; the cap keeps the
    // clocks' own nanosecond arithmetic from overflowing.
    const double capped = std::trunc(*n);
    if (capped >= static_cast<double>(kMaxSleep.count())) return kMaxSleep;
    return std::chrono::milliseconds(static_cast<int64_t>(capped));
}

void time_sleep(const std::vector<Value>& args) {
    std::chrono::milliseconds left = sleep_duration(args);
    // In pieces of at most a day, so that no platform sleep call gets a count
    // beyond what it accepts. A zero sleep still yields once.
    constexpr std::chrono::milliseconds kPiece = std::chrono::hours(24);
    do {
        const std::chrono::milliseconds piece = left < kPiece ? left : kPiece;
        std::this_thread::sleep_for(piece);
        left -= piece;
    } while (left.count() > 0);
}

}  // namespace tesvo::modules
