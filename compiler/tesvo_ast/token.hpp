// Tokens produced by the lexer and read by the parser.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

struct Token {
    std::string lexeme;
    TokenKind kind = TokenKind::Eof;
    Span span;
    // Payloads; only the one that belongs to `kind` is meaningful.
    int64_t int_value = 0;                 // IntLiteral
    float float_value = 0;                 // FloatLiteral
    double double_value = 0;               // DoubleLiteral
    char32_t char_value = 0;               // CharLiteral
    std::string text;                      // Identifier, StringLiteral, directives
    std::vector<FStringSegment> fstring;   // FStringLiteral
};

}  // namespace tesvo
