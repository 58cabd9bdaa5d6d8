// Unicode full case mappings, the final-sigma properties and White_Space,
// looked up in the compact tables of unicode_tables.cpp (generated), and a
// quick test of how many scalar values a text holds.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tesvo_runtime/text.hpp"

namespace tesvo::unicode {

// A run of `count` code points first, first+stride, ... that all map by
// adding `delta`.
struct CaseRun {
    uint32_t first;
    uint16_t count;
    uint8_t stride;
    int32_t delta;
};

// A character whose mapping is several characters (the sharp s to "SS").
struct MultiMapping {
    uint32_t from;
    uint8_t length;
    uint32_t to[3];
};

struct CodeRange {
    uint32_t first;
    uint32_t last;  // inclusive
};

namespace tables {
extern const CaseRun kLowerRuns[];
extern const size_t kLowerRunCount;
extern const MultiMapping kLowerMulti[];
extern const size_t kLowerMultiCount;
extern const CaseRun kUpperRuns[];
extern const size_t kUpperRunCount;
extern const MultiMapping kUpperMulti[];
extern const size_t kUpperMultiCount;
extern const CodeRange kCaseIgnorable[];
extern const size_t kCaseIgnorableCount;
extern const CodeRange kCasedNotIgnorable[];
extern const size_t kCasedNotIgnorableCount;
extern const CodeRange kWhiteSpace[];
extern const size_t kWhiteSpaceCount;
}  // namespace tables

namespace detail {

inline bool in_ranges(const CodeRange* rs, size_t n, char32_t c) {
    const CodeRange* end = rs + n;
    const CodeRange* it =
        std::upper_bound(rs, end, uint32_t(c), [](uint32_t v, const CodeRange& r) { return v < r.first; });
    return it != rs && uint32_t(c) <= (it - 1)->last;
}

inline size_t map_one(const CaseRun* runs, size_t nruns, const MultiMapping* multi, size_t nmulti,
                      char32_t c, char32_t out[3]) {
    const MultiMapping* mend = multi + nmulti;
    const MultiMapping* m = std::lower_bound(
        multi, mend, uint32_t(c), [](const MultiMapping& e, uint32_t v) { return e.from < v; });
    if (m != mend && m->from == uint32_t(c)) {
        for (size_t i = 0; i < m->length; ++i) out[i] = char32_t(m->to[i]);
        return m->length;
    }
    const CaseRun* rend = runs + nruns;
    const CaseRun* it = std::upper_bound(runs, rend, uint32_t(c),
                                         [](uint32_t v, const CaseRun& r) { return v < r.first; });
    if (it != runs) {
        const CaseRun& r = *(it - 1);
        uint32_t off = uint32_t(c) - r.first;
        if (off % r.stride == 0 && off / r.stride < r.count) {
            out[0] = char32_t(int64_t(c) + r.delta);
            return 1;
        }
    }
    out[0] = c;
    return 1;
}

}  // namespace detail

// Full lower-case mapping of one character without context (the capital
// sigma gives the ordinary small sigma); returns how many of out[] are set.
inline size_t lower_mapping(char32_t c, char32_t out[3]) {
    return detail::map_one(tables::kLowerRuns, tables::kLowerRunCount, tables::kLowerMulti,
                           tables::kLowerMultiCount, c, out);
}

inline size_t upper_mapping(char32_t c, char32_t out[3]) {
    return detail::map_one(tables::kUpperRuns, tables::kUpperRunCount, tables::kUpperMulti,
                           tables::kUpperMultiCount, c, out);
}

inline bool is_case_ignorable(char32_t c) {
    return detail::in_ranges(tables::kCaseIgnorable, tables::kCaseIgnorableCount, c);
}

// Cased and not case-ignorable: the final-sigma scan skips ignorable
// characters first and only then asks whether a character is cased.
inline bool is_cased_unskipped(char32_t c) {
    return detail::in_ranges(tables::kCasedNotIgnorable, tables::kCasedNotIgnorableCount, c);
}

inline bool is_white_space(char32_t c) {
    return detail::in_ranges(tables::kWhiteSpace, tables::kWhiteSpaceCount, c);
}

// True when the text holds more than `limit` scalar values as utf8_length
// counts them (an ill-formed byte counts as one). Bytes that do not continue
// a sequence are a lower bound and the byte count an upper one, so the full
// decode is only needed between the two.
inline bool more_scalars_than(std::string_view text, uint64_t limit) {
    if (text.size() <= limit) return false;
    uint64_t starts = 0;
    for (const char* p = text.data(), *end = p + text.size(); p != end; ++p)
        starts += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    return starts > limit || utf8_length(text) > limit;
}

}  // namespace tesvo::unicode
