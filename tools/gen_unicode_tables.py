#!/usr/bin/env python3
"""Generates compiler/tesvo_runtime/unicode_tables.cpp: full case mappings,
the properties the final-sigma rule needs, and the White_Space set.

Run from the repository root:  python3 tools/gen_unicode_tables.py
The data comes from this Python's unicodedata (its str.lower/str.upper apply
the unconditional full mappings, one character becoming up to three)."""

import os
import sys
import unicodedata

SIGMA = "\u03a3"
FINAL = "\u03c2"


def scalars():
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        yield cp


def mappings(fn):
    """(single, multi): single maps cp -> cp, multi maps cp -> tuple of cps."""
    single, multi = {}, {}
    for cp in scalars():
        c = chr(cp)
        m = fn(c)
        if m == c:
            continue
        if len(m) == 1:
            single[cp] = ord(m)
        else:
            multi[cp] = tuple(ord(x) for x in m)
    return single, multi


def runs(single):
    """Compress cp -> target into runs (first, count, stride, delta)."""
    items = sorted(single.items())
    out = []
    i = 0
    while i < len(items):
        first, target = items[i]
        delta = target - first
        count = 1
        stride = 0
        if i + 1 < len(items):
            nxt, ntarget = items[i + 1]
            if ntarget - nxt == delta and nxt - first in (1, 2):
                stride = nxt - first
                j = i + 1
                # A stride-2 run must not span a mapped code point between its
                # members: the lookup takes the last run starting at or below.
                while (j < len(items) and items[j][0] == first + stride * (j - i)
                       and items[j][1] - items[j][0] == delta and count < 0xFFFF
                       and (stride == 1 or items[j][0] - 1 not in single)):
                    count += 1
                    j += 1
        if stride == 0:
            stride = 1
        out.append((first, count, stride, delta))
        i += count
    return out


def check_runs(rs, single):
    """Replays the C++ lookup over every scalar value."""
    firsts = [r[0] for r in rs]
    import bisect
    for cp in scalars():
        k = bisect.bisect_right(firsts, cp) - 1
        got = cp
        if k >= 0:
            first, count, stride, delta = rs[k]
            off = cp - first
            if off % stride == 0 and off // stride < count:
                got = cp + delta
        if got != single.get(cp, cp):
            sys.exit(f"run table wrong at U+{cp:04X}")


def ranges(pred):
    out = []
    start = None
    prev = None
    for cp in scalars():
        if pred(cp):
            if start is None:
                start = cp
            elif prev != cp - 1:
                out.append((start, prev))
                start = cp
            prev = cp
    if start is not None:
        out.append((start, prev))
    return out


def final_sigma_after(prefix, rest=""):
    """Whether the capital sigma between prefix and rest lowers to the final form."""
    lowered_prefix = prefix.lower()
    return (prefix + SIGMA + rest).lower()[len(lowered_prefix)] == FINAL


def case_ignorable(cp):
    # The sigma rule skips ignorable characters in both directions, so a
    # character is ignorable exactly when it changes neither side's verdict.
    c = chr(cp)
    return final_sigma_after("A" + c) and final_sigma_after("A", c)


def cased_not_ignorable(cp):
    # Cased is only ever asked of characters the scan did not skip.
    return final_sigma_after(chr(cp))


def white_space(cp):
    # str.isspace also counts the four information separators U+001C..U+001F,
    # which do not have the White_Space property.
    return chr(cp).isspace() and not (0x1C <= cp <= 0x1F)


def emit_array(decl, items, per_line):
    lines = [decl + " = {"]
    for i in range(0, len(items), per_line):
        lines.append("    " + " ".join(x + "," for x in items[i:i + per_line]))
    lines.append("};")
    return lines


def emit_runs(name, rs):
    items = [f"{{0x{first:X}, {count}, {stride}, {delta}}}" for first, count, stride, delta in rs]
    return emit_array(f"const CaseRun {name}[]", items, 4)


def emit_multi(name, multi):
    items = []
    for cp, m in sorted(multi.items()):
        cps = list(m) + [0] * (3 - len(m))
        body = ", ".join(f"0x{x:X}" for x in cps)
        items.append(f"{{0x{cp:X}, {len(m)}, {{{body}}}}}")
    return emit_array(f"const MultiMapping {name}[]", items, 3)


def emit_ranges(name, rs):
    items = [f"{{0x{a:X}, 0x{b:X}}}" for a, b in rs]
    return emit_array(f"const CodeRange {name}[]", items, 5)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = os.path.join(root, "compiler", "tesvo_runtime", "unicode_tables.cpp")

    lower_single, lower_multi = mappings(str.lower)
    upper_single, upper_multi = mappings(str.upper)
    if max(len(m) for m in list(lower_multi.values()) + list(upper_multi.values())) > 3:
        sys.exit("a mapping longer than three characters does not fit the table")

    lower_runs, upper_runs = runs(lower_single), runs(upper_single)
    check_runs(lower_runs, lower_single)
    check_runs(upper_runs, upper_single)

    out = []
    out.append("// Generated by tools/gen_unicode_tables.py from Unicode "
               f"{unicodedata.unidata_version}; do not edit.")
    out.append("// Full case mappings, the final-sigma properties and the White_Space set.")
    out.append('#include "tesvo_runtime/unicode_case.hpp"')
    out.append("")
    out.append("namespace tesvo::unicode::tables {")
    out.append("")
    out += emit_runs("kLowerRuns", lower_runs)
    out.append("const size_t kLowerRunCount = sizeof(kLowerRuns) / sizeof(kLowerRuns[0]);")
    out.append("")
    out += emit_multi("kLowerMulti", lower_multi)
    out.append("const size_t kLowerMultiCount = sizeof(kLowerMulti) / sizeof(kLowerMulti[0]);")
    out.append("")
    out += emit_runs("kUpperRuns", upper_runs)
    out.append("const size_t kUpperRunCount = sizeof(kUpperRuns) / sizeof(kUpperRuns[0]);")
    out.append("")
    out += emit_multi("kUpperMulti", upper_multi)
    out.append("const size_t kUpperMultiCount = sizeof(kUpperMulti) / sizeof(kUpperMulti[0]);")
    out.append("")
    out += emit_ranges("kCaseIgnorable", ranges(case_ignorable))
    out.append("const size_t kCaseIgnorableCount = sizeof(kCaseIgnorable) / sizeof(kCaseIgnorable[0]);")
    out.append("")
    out += emit_ranges("kCasedNotIgnorable", ranges(cased_not_ignorable))
    out.append("const size_t kCasedNotIgnorableCount = "
               "sizeof(kCasedNotIgnorable) / sizeof(kCasedNotIgnorable[0]);")
    out.append("")
    out += emit_ranges("kWhiteSpace", ranges(white_space))
    out.append("const size_t kWhiteSpaceCount = sizeof(kWhiteSpace) / sizeof(kWhiteSpace[0]);")
    out.append("")
    out.append("}  // namespace tesvo::unicode::tables")
    with open(target, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    print(f"wrote {target}")


if __name__ == "__main__":
    main()
