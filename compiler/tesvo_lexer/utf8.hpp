// UTF-8 helpers of the scanner: strict decoding, encoding, and trimming of
// Unicode white space.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tesvo {

// Decodes the character at the start of `bytes`; returns its byte count, or 0
// when the bytes do not start a valid sequence (overlong forms, surrogates
// and truncated sequences included).
size_t utf8_decode(std::string_view bytes, char32_t& cp);
std::string utf8_encode(char32_t cp);
bool is_unicode_white_space(char32_t cp);
// `text` without the Unicode white space at both ends.
std::string_view utf8_trim_white_space(std::string_view text);

}  // namespace tesvo
