// Text forms of runtime values (value_to_display, value_to_text), number texts
// and the small UTF-8 helpers the runtime shares.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "tesvo_ast/utf8.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

// The user-visible text: what printing, string + and string() show.
// Iterative on nested values.
std::string value_to_display(const Value& v);
void append_display(std::string& out, const Value& v);

// The text argument of built-ins: always equal to value_to_display(v).
std::string value_to_text(const Value& v);

// Shortest round-trip digits, never exponent notation, no fraction when whole;
// "-0", "NaN", "inf", "-inf".
std::string double_to_display(double d);
std::string float_to_display(float f);  // shortest digits of the 32-bit value
std::string int_to_display(int64_t i);

// Debug number form: at least one fractional digit ("1.0"); exponent notation
// ("1e16", "1e-5") when |x| >= 1e16 or 0 < |x| < 1e-4; "NaN", "inf", "-inf".
std::string double_to_debug(double d);
std::string float_to_debug(float f);

// UTF-8.
std::string utf8_of(char32_t c);
// Decodes the scalar value at text[pos] and advances pos; a malformed sequence
// consumes one byte and gives U+FFFD.
char32_t decode_utf8(std::string_view text, size_t& pos);
// Number of scalar values in the text.
size_t utf8_length(std::string_view text);
// Length of the text's leading run of ASCII bytes (all of it for an ASCII text).
size_t ascii_prefix(std::string_view text);

}  // namespace tesvo
