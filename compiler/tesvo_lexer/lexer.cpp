// The scanner: one pass over the bytes with at most three bytes of
// look-ahead. Every problem becomes a diagnostic or a placeholder token.
#include "tesvo_lexer/lexer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "tesvo_lexer/utf8.hpp"
#include "tesvo_ast/inline.hpp"

namespace tesvo {

namespace {

inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_alpha(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// One table lookup per byte in the name loop.
constexpr std::array<bool, 256> kNameBytes = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    return t;
}();
inline bool is_name_byte(unsigned char c) { return kNameBytes[c]; }

std::string prefixed(std::string_view prefix, std::string_view rest) {
    std::string out;
    out.reserve(prefix.size() + rest.size());
    out.append(prefix);
    out.append(rest);
    return out;
}

Diagnostic unclosed(const char* message, uint64_t line, uint64_t column, uint64_t length) {
    Diagnostic d;
    d.message = message;
    d.span = Span{line, column, length};
    d.severity = Severity::Error;
    d.code = ErrorCode::TQ91;
    return d;
}

// An identifier's text is its lexeme, so a name token holds one string.
TokenKind name_kind(std::string_view word) {
    return keyword_kind(word).value_or(TokenKind::Identifier);
}

class Lexer {
public:
    Lexer(Scanner& s, std::vector<Token>& out)
        : s_(s), out_(out), src_(s.source.data()), n_(s.source.size()) {}

    void run() { run_some(SIZE_MAX); }

    // Scans until `max_tokens` more tokens were appended or the Eof token
    // was; true once it was.
    bool run_some(size_t max_tokens) {
        if (s_.skip_bom && s_.pos == 0 && n_ > 2 && static_cast<unsigned char>(src_[0]) == 0xEF &&
            static_cast<unsigned char>(src_[1]) == 0xBB && static_cast<unsigned char>(src_[2]) == 0xBF) {
            s_.pos = 3;
        }
        s_.skip_bom = false;  // a later call continues inside the text
        const size_t limit = out_.size() + std::min(max_tokens, SIZE_MAX - out_.size());
        while (out_.size() < limit) {
            skip_whitespace();
            if (s_.pos >= n_) {
                push(TokenKind::Eof, std::string_view(), s_.line, s_.column, 1);
                return true;
            }
            scan_token();
        }
        return false;
    }

private:
    Scanner& s_;
    std::vector<Token>& out_;
    const char* src_;
    size_t n_;

    int peek(size_t k = 0) const {
        size_t p = s_.pos + k;
        return p < n_ ? static_cast<unsigned char>(src_[p]) : -1;
    }

    // Consumes one byte under the position rule.
    void bump() {
        if (src_[s_.pos] == '\n') {
            ++s_.line;
            s_.column = 1;
        } else {
            ++s_.column;
        }
        ++s_.pos;
    }

    // Consumes `k` bytes known to hold no line feed.
    void bump_plain(size_t k) {
        s_.pos += k;
        s_.column += k;
    }

    // Consumes every byte up to `np`, counting line feeds.
    void advance_to(size_t np) {
        const char* p = src_ + s_.pos;
        const char* e = src_ + np;
        const char* last_nl = nullptr;
        for (;;) {
            const void* nl = std::memchr(p, '\n', static_cast<size_t>(e - p));
            if (!nl) break;
            last_nl = static_cast<const char*>(nl);
            ++s_.line;
            p = last_nl + 1;
        }
        if (last_nl) {
            s_.column = 1 + static_cast<uint64_t>(e - (last_nl + 1));
        } else {
            s_.column += np - s_.pos;
        }
        s_.pos = np;
    }

    size_t find(std::string_view needle, size_t from) const {
        return s_.source.find(needle, from);
    }

    // A new token at the end of the list. When the list is full, its new
    // room is extrapolated from the token density seen so far, so that
    // dense input (a long `1+1+...`) moves the list about once instead of
    // once per doubling.
    template <class... Args>
    Token& new_token(Args&&... args) {
        if (out_.size() == out_.capacity()) [[unlikely]] grow();
        return out_.emplace_back(std::forward<Args>(args)...);
    }

    TESVO_NOINLINE void grow() {
        const size_t have = out_.size();
        // Tokens never outnumber the bytes consumed, so the estimate stays
        // below 1.125 tokens per remaining byte.
        const double per_byte = static_cast<double>(have + 1) / static_cast<double>(s_.pos + 1);
        const auto rest = static_cast<size_t>(per_byte * static_cast<double>(n_ > s_.pos ? n_ - s_.pos : 0) * 1.125);
        out_.reserve(std::max(have + have / 2, have + rest) + 16);
    }

    Token& push(TokenKind kind, std::string lexeme, uint64_t line, uint64_t column, uint64_t length) {
        return new_token(kind, std::move(lexeme), Span{line, column, length});
    }
    Token& push(TokenKind kind, std::string_view lexeme, uint64_t line, uint64_t column, uint64_t length) {
        return new_token(kind, lexeme, Span{line, column, length});
    }

    // Fixed-text operator of `len` bytes at the current position; the
    // lexeme of a one-byte one is empty.
    void op(TokenKind kind, size_t len) {
        std::string_view lexeme(src_ + s_.pos, len == 1 ? 0 : len);
        push(kind, lexeme, s_.line, s_.column, len);
        bump_plain(len);
    }

    void placeholder(const char* text) {
        uint64_t line = s_.line, col = s_.column;
        ++s_.pos;
        ++s_.column;
        push(TokenKind::Identifier, std::string_view(text), line, col, 1);  // its text is the lexeme
    }

    void skip_whitespace() {
        size_t pos = s_.pos;
        uint64_t line = s_.line, column = s_.column;
        while (pos < n_) {
            char c = src_[pos];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++column;
            } else if (c == '\n') {
                ++line;
                column = 1;
            } else {
                break;
            }
            ++pos;
        }
        s_.pos = pos;
        s_.line = line;
        s_.column = column;
    }

    void scan_token() {
        unsigned char c = static_cast<unsigned char>(src_[s_.pos]);
        int c1 = peek(1);
        switch (c) {
            case '/':
                if (c1 == '*') return block_comment(2, "*/", "comentario de bloque (/*) sin cerrar; falta '*/'", 2);
                if (c1 == '/') return line_comment();
                if (c1 == '=') return op(TokenKind::SlashAssign, 2);
                return op(TokenKind::Slash, 1);
            case '#': return hash();
            case '!': return c1 == '=' ? op(TokenKind::NotEq, 2) : op(TokenKind::Bang, 1);
            case '%': return c1 == '=' ? op(TokenKind::PercentAssign, 2) : op(TokenKind::Percent, 1);
            case '&': return c1 == '&' ? op(TokenKind::AndAnd, 2) : placeholder("&");
            case '|': return c1 == '|' ? op(TokenKind::OrOr, 2) : placeholder("|");
            case '*':
                if (c1 == '*') return peek(2) == '=' ? op(TokenKind::StarStarAssign, 3) : op(TokenKind::StarStar, 2);
                if (c1 == '=') return op(TokenKind::StarAssign, 2);
                return op(TokenKind::Star, 1);
            case '+':
                if (c1 == '+') return op(TokenKind::PlusPlus, 2);
                if (c1 == '=') return op(TokenKind::PlusAssign, 2);
                return op(TokenKind::Plus, 1);
            case '-':
                if (c1 == '-') return op(TokenKind::MinusMinus, 2);
                if (c1 == '=') return op(TokenKind::MinusAssign, 2);
                if (c1 == '>') return op(TokenKind::Arrow, 2);
                return op(TokenKind::Minus, 1);
            case '.':
                if (c1 == '.') return peek(2) == '.' ? op(TokenKind::DotDotDot, 3) : op(TokenKind::DotDot, 2);
                return op(TokenKind::Dot, 1);
            case ':': return c1 == '=' ? op(TokenKind::ColonAssign, 2) : op(TokenKind::Colon, 1);
            case '<':
                if (c1 == '=') return op(TokenKind::LessEq, 2);
                if (c1 == '-' && peek(2) == '-' && peek(3) == '>') {
                    Span sp{s_.line, s_.column, 4};
                    bump_plain(4);
                    new_token(make_swap_token(TokenKind::Swap, sp));
                    return;
                }
                return op(TokenKind::Less, 1);
            case '=':
                if (c1 == '=') return op(TokenKind::EqEq, 2);
                if (c1 == '>') return op(TokenKind::FatArrow, 2);
                return op(TokenKind::Assign, 1);
            case '>': return c1 == '=' ? op(TokenKind::GreaterEq, 2) : op(TokenKind::Greater, 1);
            case '(': return op(TokenKind::LParen, 1);
            case ')': return op(TokenKind::RParen, 1);
            case '{': return op(TokenKind::LBrace, 1);
            case '}': return op(TokenKind::RBrace, 1);
            case '[': return op(TokenKind::LBracket, 1);
            case ']': return op(TokenKind::RBracket, 1);
            case ';': return op(TokenKind::Semicolon, 1);
            case ',': return op(TokenKind::Comma, 1);
            case '"': return string_literal();
            case '\'': return char_literal();
            default: break;
        }
        if (is_digit(c)) return number();
        if (is_alpha(c) || c == '_') {
            if (c == 'f' && c1 == 's' && peek(2) == '"') return fstring();
            return name();
        }
        placeholder("?");
    }

    // Same as scan_identifier, building the token in place.
    void name() {
        size_t e = s_.pos + 1;
        while (e < n_ && is_name_byte(static_cast<unsigned char>(src_[e]))) ++e;
        std::string_view word(src_ + s_.pos, e - s_.pos);
        push(name_kind(word), word, s_.line, s_.column, word.size());
        bump_plain(word.size());
    }

    void line_comment() {
        const void* nl = std::memchr(src_ + s_.pos, '\n', n_ - s_.pos);
        size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - src_) : n_;
        bump_plain(end - s_.pos);
    }

    void block_comment(size_t opener, std::string_view closer, const char* message, uint64_t length) {
        uint64_t line = s_.line, col = s_.column;
        size_t close = find(closer, s_.pos + opener);
        if (close == std::string_view::npos) {
            s_.errors.push_back(unclosed(message, line, col, length));
            advance_to(n_);
        } else {
            advance_to(close + closer.size());
        }
    }

    void hash() {
        int c1 = peek(1);
        if (c1 == '{') {
            return block_comment(2, "}#", "comentario de bloque (#{) sin cerrar; falta '}#'", 2);
        }
        if (c1 == '/' && peek(2) == '*') {
            return block_comment(3, "*/#", "comentario de bloque (#/*) sin cerrar; falta '*/#'", 3);
        }
        if (c1 >= 0 && is_name_byte(static_cast<unsigned char>(c1))) return directive();
        line_comment();
    }

    void directive() {
        uint64_t line = s_.line, col = s_.column;
        size_t hash_pos = s_.pos;
        size_t w = s_.pos + 1;
        while (w < n_ && is_name_byte(static_cast<unsigned char>(src_[w]))) ++w;
        std::string_view word(src_ + hash_pos + 1, w - hash_pos - 1);
        bump_plain(w - s_.pos);

        if (word == "inject") {
            skip_blanks();
            std::string path;
            if (peek() == '"') {
                bump_plain(1);
                size_t close = find("\"", s_.pos);
                size_t end = close == std::string_view::npos ? n_ : close;
                path.assign(src_ + s_.pos, end - s_.pos);
                advance_to(end);
                if (close != std::string_view::npos) bump_plain(1);
            } else {
                size_t e = s_.pos;
                while (e < n_ && is_name_byte(static_cast<unsigned char>(src_[e]))) ++e;
                path.assign(src_ + s_.pos, e - s_.pos);
                bump_plain(e - s_.pos);
            }
            Token& t = push(TokenKind::InjectDirective, prefixed("#inject ", path), line, col, s_.pos - hash_pos);
            t.set_text(std::move(path));
            return;
        }
        if (word == "sys") {
            skip_blanks();
            size_t e = s_.pos;
            while (e < n_ && src_[e] != ';' && src_[e] != '\n') ++e;
            std::string text(utf8_trim_white_space(std::string_view(src_ + s_.pos, e - s_.pos)));
            bump_plain(e - s_.pos);
            Token& t = push(TokenKind::SysDirective, prefixed("#sys ", text), line, col, s_.pos - hash_pos);
            t.set_text(std::move(text));
            return;
        }
        // Any other word: the rest of the line is ignored.
        std::string lexeme = prefixed("#", word);
        line_comment();
        push(TokenKind::InjectDirective, std::move(lexeme), line, col, word.size() + 1);
    }

    void skip_blanks() {
        while (s_.pos < n_ && (src_[s_.pos] == ' ' || src_[s_.pos] == '\t')) bump_plain(1);
    }

    void number() {
        uint64_t line = s_.line, col = s_.column;
        size_t start = s_.pos;
        size_t p = s_.pos;
        // The integer value is read with the digits: a decimal digit string
        // reads the same as with from_chars, overflow included.
        uint64_t whole = 0;
        bool too_big = false;
        while (p < n_ && is_digit(static_cast<unsigned char>(src_[p]))) {
            const auto digit = static_cast<uint64_t>(src_[p] - '0');
            too_big |= whole > (uint64_t(INT64_MAX) - digit) / 10;
            whole = whole * 10 + digit;
            ++p;
        }
        int fractions = 0;
        while (p + 1 < n_ && src_[p] == '.' && is_digit(static_cast<unsigned char>(src_[p + 1]))) {
            ++fractions;
            ++p;
            while (p < n_ && is_digit(static_cast<unsigned char>(src_[p]))) ++p;
        }
        size_t text_end = p;
        int suffix = 0;
        if (p < n_) {
            char c = src_[p];
            if ((c == 'L' || c == 'u') && p + 1 < n_ && src_[p + 1] == 'L') {
                suffix = 2;
            } else if (c == 'L' || c == 'u' || c == 'f') {
                suffix = 1;
            }
        }
        p += static_cast<size_t>(suffix);
        bump_plain(p - start);
        std::string_view text(src_ + start, text_end - start);
        std::string_view lexeme(src_ + start, p - start);
        uint64_t length = p - start;

        if (fractions == 0) {
            int64_t value = static_cast<int64_t>(whole);
            if (too_big) {
                value = 0;
                Diagnostic d;
                d.message = "el literal entero '" + std::string(lexeme) + "' está fuera del rango de int";
                d.span = Span{line, col, length};
                d.code = ErrorCode::TQ09;
                s_.errors.push_back(std::move(d));
            }
            Token& t = push(TokenKind::IntLiteral, lexeme, line, col, length);
            t.int_value = value;
            return;
        }
        bool is_float = suffix == 1;
        double dvalue = 0;
        float fvalue = 0;
        if (fractions > 1) {
            s_.errors.push_back(expected_found_error("un literal numérico válido", lexeme, Span{line, col, length}));
        } else if (is_float) {
            auto r = std::from_chars(text.data(), text.data() + text.size(), fvalue);
            if (r.ec != std::errc()) fvalue = overflows(text) ? std::numeric_limits<float>::infinity() : 0.0f;
        } else {
            auto r = std::from_chars(text.data(), text.data() + text.size(), dvalue);
            if (r.ec != std::errc()) dvalue = overflows(text) ? std::numeric_limits<double>::infinity() : 0.0;
        }
        Token& t = push(is_float ? TokenKind::FloatLiteral : TokenKind::DoubleLiteral, lexeme, line, col, length);
        if (is_float) t.float_value = fvalue;
        else t.double_value = dvalue;
    }

    // An out-of-range decimal text overflows when its integer part is not
    // zero; otherwise it underflowed.
    static bool overflows(std::string_view text) {
        for (char c : text) {
            if (c == '.') return false;
            if (c != '0') return true;
        }
        return false;
    }

    void string_literal() {
        uint64_t line = s_.line, col = s_.column;
        size_t start = s_.pos;
        bump_plain(1);
        std::string value;
        bool closed = false;
        while (s_.pos < n_) {
            // Copy the run of ordinary bytes in one go.
            size_t e = s_.pos;
            while (e < n_ && src_[e] != '"' && src_[e] != '\\') ++e;
            value.append(src_ + s_.pos, e - s_.pos);
            advance_to(e);
            if (e >= n_) break;
            if (src_[e] == '"') {
                bump_plain(1);
                closed = true;
                break;
            }
            // Backslash escape.
            bump_plain(1);
            if (s_.pos >= n_) break;
            char c = src_[s_.pos];
            switch (c) {
                case '"': value += '"'; break;
                case '\'': value += '\''; break;
                case '0': value += '\0'; break;
                case '\\': value += '\\'; break;
                case 'n': value += '\n'; break;
                case 'r': value += '\r'; break;
                case 't': value += '\t'; break;
                default: value += c; break;  // continuation bytes follow as ordinary bytes
            }
            bump();
        }
        if (!closed) {
            s_.errors.push_back(unclosed("cadena literal sin cerrar; falta '\"'", line, col, 1));
        }
        Token& t = push(TokenKind::StringLiteral, std::string_view(src_ + start + 1, s_.pos - start - 1), line,
                        col, s_.pos - start);
        t.set_text(std::move(value));
    }

    void char_literal() {
        uint64_t line = s_.line, col = s_.column;
        bump_plain(1);
        char32_t value = 0;
        if (s_.pos < n_) {
            if (src_[s_.pos] == '\\') {
                bump_plain(1);
                if (s_.pos < n_) {
                    switch (src_[s_.pos]) {
                        case '\'': value = '\''; bump(); break;
                        case '0': value = 0; bump(); break;
                        case '\\': value = '\\'; bump(); break;
                        case 'n': value = '\n'; bump(); break;
                        case 'r': value = '\r'; bump(); break;
                        case 't': value = '\t'; bump(); break;
                        default: value = *next_char(s_); break;
                    }
                }
            } else {
                value = *next_char(s_);
            }
        }
        if (peek() == '\'') bump_plain(1);
        Token& t = push(TokenKind::CharLiteral, utf8_encode(value), line, col, 3);
        t.char_value = value;
    }

    void fstring() {
        uint64_t line = s_.line, col = s_.column;
        size_t start = s_.pos;
        bump_plain(3);
        std::vector<FStringSegment> parts;
        std::string pending;
        Span pending_span{s_.line, s_.column, 0};
        size_t pending_start = s_.pos;
        bool closed = false;
        auto flush = [&]() {
            if (!pending.empty()) {
                pending_span.length = s_.pos - pending_start;
                parts.push_back(FStringSegment{false, std::move(pending), pending_span});
                pending.clear();
            }
        };
        while (s_.pos < n_) {
            char c = src_[s_.pos];
            if (pending.empty()) {
                pending_span = Span{s_.line, s_.column, 0};
                pending_start = s_.pos;
            }
            if (c == '"') {
                flush();
                bump_plain(1);
                closed = true;
                break;
            }
            if (c == '{' && peek(1) == '{') {
                pending += '{';
                bump_plain(2);
            } else if (c == '}') {
                pending += '}';
                bump_plain(peek(1) == '}' ? 2 : 1);
            } else if (c == '{') {
                flush();
                bump_plain(1);
                Span expr_span{s_.line, s_.column, 0};
                size_t e = s_.pos;
                int depth = 1;
                for (; e < n_; ++e) {
                    if (src_[e] == '{') {
                        ++depth;
                    } else if (src_[e] == '}' && --depth == 0) {
                        break;
                    }
                }
                std::string expr(src_ + s_.pos, e - s_.pos);
                expr_span.length = e - s_.pos;
                advance_to(e);
                if (e < n_) bump_plain(1);
                parts.push_back(FStringSegment{true, std::move(expr), expr_span});
            } else {
                // Ordinary bytes up to the next special one.
                size_t e = s_.pos + 1;
                while (e < n_ && src_[e] != '"' && src_[e] != '{' && src_[e] != '}') ++e;
                pending.append(src_ + s_.pos, e - s_.pos);
                advance_to(e);
            }
        }
        if (!closed) {
            s_.errors.push_back(unclosed("string interpolado (fs\") sin cerrar; falta '\"'", line, col, 1));
        }
        Token& t = push(TokenKind::FStringLiteral, std::string_view(src_ + start, s_.pos - start), line, col,
                        s_.pos - start);
        t.set_fstring(std::move(parts));
    }
};

// Every keyword has 2 to 8 bytes, so a word is matched by packing it into
// one integer and switching on it.
constexpr uint64_t pack_word(std::string_view w) {
    uint64_t key = 0;
    for (size_t i = 0; i < w.size(); ++i) key |= uint64_t(static_cast<unsigned char>(w[i])) << (8 * i);
    return key;
}

uint64_t pack_runtime(std::string_view w) {
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t key = 0;
        std::memcpy(&key, w.data(), w.size());
        return key;
    } else {
        return pack_word(w);
    }
}

}  // namespace

std::optional<TokenKind> keyword_kind(std::string_view word) {
    // A trailing NUL byte would pack like a shorter word.
    if (word.size() < 2 || word.size() > 8 || word.back() == '\0') return std::nullopt;
    switch (pack_runtime(word)) {
        case pack_word("if"): return TokenKind::KwIf;
        case pack_word("do"): return TokenKind::KwDo;
        case pack_word("in"): return TokenKind::KwIn;
        case pack_word("int"): return TokenKind::KwInt;
        case pack_word("for"): return TokenKind::KwFor;
        case pack_word("try"): return TokenKind::KwTry;
        case pack_word("long"): return TokenKind::KwLong;
        case pack_word("char"): return TokenKind::KwChar;
        case pack_word("bool"): return TokenKind::KwBool;
        case pack_word("auto"): return TokenKind::KwAuto;
        case pack_word("true"): return TokenKind::KwTrue;
        case pack_word("void"): return TokenKind::KwVoid;
        case pack_word("func"): return TokenKind::KwFunc;
        case pack_word("emit"): return TokenKind::KwEmit;
        case pack_word("else"): return TokenKind::KwElse;
        case pack_word("case"): return TokenKind::KwCase;
        case pack_word("step"): return TokenKind::KwStep;
        case pack_word("self"): return TokenKind::KwSelf;
        case pack_word("this"): return TokenKind::KwSelf;
        case pack_word("short"): return TokenKind::KwShort;
        case pack_word("float"): return TokenKind::KwFloat;
        case pack_word("const"): return TokenKind::KwConst;
        case pack_word("false"): return TokenKind::KwFalse;
        case pack_word("class"): return TokenKind::KwClass;
        case pack_word("break"): return TokenKind::KwBreak;
        case pack_word("while"): return TokenKind::KwWhile;
        case pack_word("catch"): return TokenKind::KwCatch;
        case pack_word("throw"): return TokenKind::KwThrow;
        case pack_word("double"): return TokenKind::KwDouble;
        case pack_word("string"): return TokenKind::KwString;
        case pack_word("struct"): return TokenKind::KwStruct;
        case pack_word("switch"): return TokenKind::KwSwitch;
        case pack_word("lanzar"): return TokenKind::KwThrow;
        case pack_word("default"): return TokenKind::KwDefault;
        case pack_word("foreach"): return TokenKind::KwForeach;
        case pack_word("finally"): return TokenKind::KwFinally;
        case pack_word("unsigned"): return TokenKind::KwUnsigned;
        case pack_word("continue"): return TokenKind::KwContinue;
        default: return std::nullopt;
    }
}

Token scan_identifier(Scanner& s, uint64_t line, uint64_t column) {
    size_t start = s.pos;
    size_t e = s.pos;
    while (e < s.source.size() && is_name_byte(static_cast<unsigned char>(s.source[e]))) ++e;
    std::string_view word = s.source.substr(start, e - start);
    s.column += e - start;
    s.pos = e;
    return Token(name_kind(word), word, Span{line, column, word.size()});
}

std::optional<char32_t> next_char(Scanner& s) {
    if (s.pos >= s.source.size()) return std::nullopt;
    char32_t cp = 0;
    size_t len = utf8_decode(s.source.substr(s.pos), cp);
    if (len == 0) {
        len = 1;
        cp = 0xFFFD;
    }
    for (size_t i = 0; i < len; ++i) {
        if (s.source[s.pos] == '\n') {
            ++s.line;
            s.column = 1;
        } else {
            ++s.column;
        }
        ++s.pos;
    }
    return cp;
}

Token make_swap_token(TokenKind kind, Span span) { return Token(kind, std::string_view("<-->"), span); }

LexResult tokenize(Scanner scanner) {
    LexResult result;
    // Typical code has about one token per five bytes; a little more room
    // costs only address space, a regrowth a copy of the list. The
    // reservation is capped so that a huge file of mostly comments or text
    // does not claim address space it never uses; beyond the cap the list
    // grows from the density seen (Lexer::grow).
    constexpr size_t kMaxReserve = size_t(1) << 21;
    result.tokens.reserve(std::min(scanner.source.size() / 4 + 4, kMaxReserve));
    Lexer lexer(scanner, result.tokens);
    lexer.run();
    result.errors = std::move(scanner.errors);
    return result;
}

bool tokenize_into(Scanner& scanner, std::vector<Token>& out, size_t max_tokens) {
    Lexer lexer(scanner, out);
    return lexer.run_some(std::max<size_t>(max_tokens, 1));
}

LexResult tokenize(std::string_view source) { return tokenize(Scanner(source)); }

LexResult tokenize(std::string_view source, Span start) { return tokenize(Scanner(source, start)); }

}  // namespace tesvo
