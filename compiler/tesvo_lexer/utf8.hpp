// UTF-8 helpers of the scanner: strict decoding, encoding, and trimming of
// Unicode white space.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "tesvo_ast/utf8.hpp"

namespace tesvo {

bool is_unicode_white_space(char32_t cp);
// `text` without the Unicode white space at both ends.
std::string_view utf8_trim_white_space(std::string_view text);

}  // namespace tesvo
