// Source positions: 1-based line and column, counted in bytes.
#pragma once
#include <cstdint>

namespace tesvo {

struct Span {
    uint64_t line = 1;
    uint64_t column = 1;
    uint64_t length = 0;

    bool operator==(const Span&) const = default;
};

}  // namespace tesvo
