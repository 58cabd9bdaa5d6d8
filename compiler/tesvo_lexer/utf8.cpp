// Unicode white space of the scanner (#sys texts are trimmed of it).
#include "tesvo_lexer/utf8.hpp"

namespace tesvo {

bool is_unicode_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

std::string_view utf8_trim_white_space(std::string_view text) {
    char32_t cp = 0;
    while (!text.empty()) {
        size_t len = utf8_decode(text, cp);
        if (len == 0 || !is_unicode_white_space(cp)) break;
        text.remove_prefix(len);
    }
    while (!text.empty()) {
        // Step back to the first byte of the last character (at most 4 bytes).
        size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 && utf8_is_continuation(static_cast<unsigned char>(text[start])))
            --start;
        size_t len = utf8_decode(text.substr(start), cp);
        if (len != text.size() - start || !is_unicode_white_space(cp)) break;
        text.remove_suffix(len);
    }
    return text;
}

}  // namespace tesvo
