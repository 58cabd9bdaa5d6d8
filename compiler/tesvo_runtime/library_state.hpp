// What the built-in library keeps for one executor: the instant it started
// (time.clock), the random generator's state (random.integer) and the
// streams program output, diagnostics and Console input go through. Each
// executor owns one; the library functions receive it.
#pragma once
#include <chrono>
#include <cstdint>
#include <iosfwd>

namespace tesvo {

// The random generator: one fixed 64-bit linear congruential generator, so
// every run draws the same sequence.
inline constexpr uint64_t kRngStart = 0x9e3779b97f4a7c15ULL;
inline constexpr uint64_t kRngMultiplier = 6364136223846793005ULL;
inline constexpr uint64_t kRngIncrement = 1442695040888963407ULL;

struct LibraryState {
    // Starts now, with the fixed random start and the standard streams.
    LibraryState();

    std::chrono::steady_clock::time_point start;
    uint64_t rng_state = kRngStart;
    std::ostream* out;  // program output (also the Tree and Graph traversals)
    std::ostream* err;  // diagnostics and traces
    std::istream* in;   // Console input
};

}  // namespace tesvo
