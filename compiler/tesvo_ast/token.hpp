// Tokens produced by the lexer and read by the parser.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tesvo_ast/box.hpp"
#include "tesvo_ast/span.hpp"

namespace tesvo {

// The numbering is stable (0..89); the parser compares kinds by it.
enum class TokenKind : uint8_t {
    KwInt, KwShort, KwLong, KwLongLong, KwUnsignedInt, KwUnsignedLong, KwFloat, KwDouble,
    KwLongDouble, KwChar, KwString, KwBool, KwAuto, KwUnsigned, KwConst, KwTrue, KwFalse,
    KwVoid, KwFunc, KwEmit, KwStruct, KwClass, KwIf, KwElse, KwSwitch, KwCase, KwDefault,
    KwBreak, KwContinue, KwWhile, KwDo, KwFor, KwForeach, KwIn, KwStep, KwTry, KwCatch,
    KwFinally, KwThrow, KwSelf,
    Identifier,       // 40
    IntLiteral,       // 41
    FloatLiteral,     // 42
    DoubleLiteral,    // 43
    CharLiteral,      // 44
    StringLiteral,    // 45
    FStringLiteral,   // 46
    Assign, Plus, Minus, Star, Slash, Percent, StarStar, PlusPlus, MinusMinus,   // 47..55
    PlusAssign, MinusAssign, StarAssign, SlashAssign, PercentAssign, StarStarAssign,  // 56..61
    EqEq, NotEq, Less, LessEq, Greater, GreaterEq, AndAnd, OrOr, Bang,  // 62..70
    Arrow, FatArrow, Swap, ColonAssign, DotDot, DotDotDot, Dot, Comma, Colon,  // 71..79
    LParen, RParen, LBrace, RBrace, LBracket, RBracket, Semicolon,  // 80..86
    InjectDirective,  // 87
    SysDirective,     // 88
    Eof,              // 89
};

inline constexpr int kTokenKindCount = 90;

// One piece of an fs-string: literal text, or the source text of an
// interpolated expression (without its braces) with its file position.
struct FStringSegment {
    bool is_interp = false;
    std::string text;
    Span span;  // for an interpolation: position of the first byte of `text`
};

// A source file of a few megabytes makes millions of tokens, so a token
// keeps inline only what nearly every token needs (80 bytes with
// libstdc++): the lexeme, the span, one numeric payload and the kind. The
// rarer payloads (a text that differs from the lexeme, fs-string segments)
// live behind a pointer.
struct Token {
    std::string lexeme;
    Span span;
    // Numeric payload; only the member that belongs to `kind` is meaningful.
    union {
        int64_t int_value = 0;  // IntLiteral
        float float_value;      // FloatLiteral
        double double_value;    // DoubleLiteral
        char32_t char_value;    // CharLiteral
    };
    TokenKind kind = TokenKind::Eof;

    Token() = default;
    Token(TokenKind k, std::string_view lex, Span s) : lexeme(lex), span(s), kind(k) {}
    Token(TokenKind k, std::string&& lex, Span s) : lexeme(std::move(lex)), span(s), kind(k) {}

    // Identifier: the name (the lexeme); StringLiteral: the decoded value;
    // directives: the path or text after the directive word; else empty.
    const std::string& text() const {
        if (extra_) return extra_->text;
        return kind == TokenKind::Identifier ? lexeme : empty_text();
    }
    // FStringLiteral: its segments in order; else empty.
    const std::vector<FStringSegment>& fstring() const {
        return extra_ ? extra_->fstring : empty_fstring();
    }
    // Set `kind` (and, for an identifier, `lexeme`) first: a text equal to
    // the one text() already gives takes no storage.
    void set_text(std::string text) {
        if (!extra_ && text == this->text()) return;
        extra().text = std::move(text);
    }
    void set_fstring(std::vector<FStringSegment> segments) {
        if (!extra_ && segments.empty()) return;
        extra().fstring = std::move(segments);
    }

private:
    struct Extra {
        std::string text;
        std::vector<FStringSegment> fstring;
    };
    // Deep-copying, so Token keeps its implicit copy and move operations.
    Box<Extra> extra_;

    Extra& extra() {
        if (!extra_) {
            extra_ = Extra{};
            if (kind == TokenKind::Identifier) extra_->text = lexeme;
        }
        return *extra_;
    }
    static const std::string& empty_text() {
        static const std::string empty;
        return empty;
    }
    static const std::vector<FStringSegment>& empty_fstring() {
        static const std::vector<FStringSegment> empty;
        return empty;
    }
};

static_assert(sizeof(Token) <= 80, "tokens are made by the million: keep them small");

}  // namespace tesvo
