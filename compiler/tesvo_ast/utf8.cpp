// UTF-8 decoding and encoding shared by the front end and the runtime.
#include "tesvo_ast/utf8.hpp"

namespace tesvo {

// The lead byte picks the length, and the size test comes before any continuation byte is read. On
// a return of 0, cp keeps its old value.
size_t utf8_decode(std::string_view bytes, char32_t& cp) {
    if (bytes.empty()) return 0;
    auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    auto cont = [&](size_t i) { return utf8_is_continuation(b(i)); };
    unsigned char c = b(0);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    // C0 and C1 are left out because they could only spell values below 0x80. C3 B1 gives (3 << 6)
    // | 0x31 = 0xF1.
    if (c >= 0xC2 && c <= 0xDF) {
        if (bytes.size() < 2 || !cont(1)) return 0;
        cp = (char32_t(c & 0x1F) << 6) | (b(1) & 0x3F);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        if (bytes.size() < 3 || !cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
        // ED A0 80 would decode to 0xD800, the first surrogate.
        if (c == 0xED && b(1) > 0x9F) return 0;  // surrogate
        cp = (char32_t(c & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (bytes.size() < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;  // overlong
        // F4 90 80 80 would give 0x110000, one past the limit.
        if (c == 0xF4 && b(1) > 0x8F) return 0;  // beyond U+10FFFF
        cp = (char32_t(c & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) | (char32_t(b(2) & 0x3F) << 6) |
             (b(3) & 0x3F);
        return 4;
    }
    // Reached by a stray continuation byte and by the leads C0, C1 and F5 to FF.
    return 0;
}

void append_utf8(std::string& out, char32_t cp) {
    // Replaced before the length is chosen, so bad input takes the three-byte branch and comes out
    // as EF BF BD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf8_encode(char32_t cp) {
    std::string out;
    append_utf8(out, cp);
    return out;
}

}  // namespace tesvo
