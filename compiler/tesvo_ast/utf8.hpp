// UTF-8 decoding and encoding shared by the lexer, the debug forms and the
// runtime's text operations.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tesvo {

// Decodes the character at the start of `bytes`; returns its byte count, or 0
// when the bytes do not start a valid sequence (overlong forms, surrogates
// and truncated sequences included).
size_t utf8_decode(std::string_view bytes, char32_t& cp);
// Appends `cp` encoded; a surrogate or a value past U+10FFFF becomes U+FFFD.
void append_utf8(std::string& out, char32_t cp);
std::string utf8_encode(char32_t cp);
// A byte that continues a multi-byte sequence (10xxxxxx).
inline bool utf8_is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace tesvo
