// Equality and order of runtime values: value_equals, loose_equals (the ==
// operator), value_compare (total order) and compare_numeric (< <= > >=).
#pragma once
#include <compare>

#include "tesvo_runtime/value.hpp"

namespace tesvo {

// Strict equality: numbers across Int/Float/Double, element-wise sequences,
// Set/Map by matching their members one to one (a number may match an equal
// number of another variant), never for two Graphs. Symmetric, and iterative
// on nested values.
bool value_equals(const Value& a, const Value& b);

// The language's ==: two numbers equal as 64-bit floats, else value_equals.
bool loose_equals(const Value& a, const Value& b);

// Total order: Int by integer, other numbers by the IEEE 754 total order, Char,
// String bytewise, Bool, Struct by type name, Error by name; everything else by
// variant index (two values of one such variant compare equal).
std::weak_ordering value_compare(const Value& a, const Value& b);

// value_compare(a, b) < 0, for std::stable_sort.
bool value_sort_comparator(const Value& a, const Value& b);

// The partial order of < <= > >=: numbers as 64-bit floats (NaN unordered),
// Char, String, Bool; every other pair unordered.
std::partial_ordering compare_numeric(const Value& a, const Value& b);

}  // namespace tesvo
