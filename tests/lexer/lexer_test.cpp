// Lexer tests: a table of sources with their expected tokens (kind, lexeme,
// span, payload) and diagnostics, plus robustness checks on arbitrary bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tesvo_lexer/lexer.hpp"

namespace tesvo {
namespace {

// Looked up by the numeric value of a TokenKind, so the names must stay in the enum's order; a
// kind added in the middle shifts each later name unless its name goes in at the same place. The
// array size makes too many names a compile error, but with too few the last entries are null
// pointers, and describe would build a string from one.
const char* const kKindNames[kTokenKindCount] = {
    "KwInt", "KwShort", "KwLong", "KwLongLong", "KwUnsignedInt", "KwUnsignedLong", "KwFloat",
    "KwDouble", "KwLongDouble", "KwChar", "KwString", "KwBool", "KwAuto", "KwUnsigned", "KwConst",
    "KwTrue", "KwFalse", "KwVoid", "KwFunc", "KwEmit", "KwStruct", "KwClass", "KwIf", "KwElse",
    "KwSwitch", "KwCase", "KwDefault", "KwBreak", "KwContinue", "KwWhile", "KwDo", "KwFor",
    "KwForeach", "KwIn", "KwStep", "KwTry", "KwCatch", "KwFinally", "KwThrow", "KwSelf",
    "Identifier", "IntLiteral", "FloatLiteral", "DoubleLiteral", "CharLiteral", "StringLiteral",
    "FStringLiteral", "Assign", "Plus", "Minus", "Star", "Slash", "Percent", "StarStar", "PlusPlus",
    "MinusMinus", "PlusAssign", "MinusAssign", "StarAssign", "SlashAssign", "PercentAssign",
    "StarStarAssign", "EqEq", "NotEq", "Less", "LessEq", "Greater", "GreaterEq", "AndAnd", "OrOr",
    "Bang", "Arrow", "FatArrow", "Swap", "ColonAssign", "DotDot", "DotDotDot", "Dot", "Comma",
    "Colon", "LParen", "RParen", "LBrace", "RBrace", "LBracket", "RBracket", "Semicolon",
    "InjectDirective", "SysDirective", "Eof",
};

// Keeps a description on one line by spelling out newline, carriage return, tab and zero bytes. A
// backslash is copied as it is, so in string_escapes the two source characters \t in the lexeme
// and the real tab in the value both show as \t. Other bytes, such as those of é, go through raw.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c == '\0') out += "\\0";
        else out += c;
    }
    return out;
}

// Columns start at 1 and count bytes, and so do string lengths: in byte_columns the literal "é"
// starts at column 4 and is 4 long, two quotes plus two bytes, which puts the y after the space at
// column 9.
std::string pos(Span s) {
    return std::to_string(s.line) + ":" + std::to_string(s.column) + "+" + std::to_string(s.length);
}

// One line per token: kind 'lexeme' line:column+length, then the payload.
std::string describe(const Token& t) {
    std::string out = std::string(kKindNames[static_cast<int>(t.kind)]) + " '" + escape(t.lexeme) + "' " + pos(t.span);
    switch (t.kind) {
        case TokenKind::IntLiteral: out += " =" + std::to_string(t.int_value); break;
        // std::to_string gives six decimals, so 1.5 shows as 1.500000, an overflow as inf and a
        // value far below 0.000001 as 0.000000. The trailing f marks the float payload, which is a
        // separate field from the double one.
        case TokenKind::FloatLiteral: out += " =" + std::to_string(t.float_value) + "f"; break;
        case TokenKind::DoubleLiteral: out += " =" + std::to_string(t.double_value); break;
        // The code point is printed in decimal, so é is U+233 and the replacement character
        // U+65533, unlike the usual hexadecimal form.
        case TokenKind::CharLiteral: out += " =U+" + std::to_string(static_cast<uint32_t>(t.char_value)); break;
        // These kinds carry a text that can differ from the lexeme: a string has its escapes
        // resolved and loses its closing quote, and #inject math has just the text math.
        case TokenKind::Identifier:
        case TokenKind::StringLiteral:
        case TokenKind::InjectDirective:
        case TokenKind::SysDirective: out += " =[" + escape(t.text()) + "]"; break;
        case TokenKind::FStringLiteral:
            out += " =";
            for (const FStringSegment& s : t.fstring()) {
                // Segments have positions of their own, since an interpolated part is lexed again
                // at its place. In fs"Hola {nombre}..." the text starts at column 4, after fs",
                // and the name at column 10, after the brace at column 9.
                out += (s.is_interp ? "{I:" : "{T:") + escape(s.text) + "@" + pos(s.span) + "}";
            }
            break;
        default: break;
    }
    return out;
}

// Severity and help are not part of the line, so the table test checks them on their own.
std::string describe(const Diagnostic& d) {
    return std::string(error_code_text(d.code)) + " " + pos(d.span) + " " + d.message;
}

struct LexCase {
    // Also becomes the suffix of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // A row's literal ends at its first zero byte when it becomes a std::string, so a source that
    // contains one needs a length given with it.
    std::string source;
    std::vector<std::string> tokens;
    // Errors come beside the tokens, not in place of them: 9223372036854775808 is one above the
    // largest 64-bit signed value, so it gives TQ09 and still an IntLiteral with value 0, and the
    // semicolon after it is scanned as usual.
    std::vector<std::string> errors;
};
// Test listings show the case name, not a dump of the record.
void PrintTo(const LexCase& c, std::ostream* os) { *os << c.name; }


// Some conventions run through the rows. An operator of one character has an empty lexeme, a
// longer one keeps its text. A plain string's lexeme starts after the opening quote and includes
// the closing one, if there is one. A char literal has length 3 whatever it holds, even '' or a
// lone quote at the end. A synonym keeps its own spelling under the shared kind, as lanzar does
// under KwThrow. Bytes that start no token become one Identifier each, without a diagnostic: & and
// | under their own text, the others shown as ?.
const LexCase kCases[] = {
    {"empty", "", {"Eof '' 1:1+1"}, {}},
    {"bom_then_tokens", "\xEF\xBB\xBFint x",
     {"KwInt 'int' 1:1+3", "Identifier 'x' 1:5+1 =[x]", "Eof '' 1:6+1"}, {}},
    {"bom_alone", "\xEF\xBB\xBF", {"Eof '' 1:1+1"}, {}},
    {"partial_bom_is_two_bytes", "\xEF\xBB",
     {"Identifier '?' 1:1+1 =[?]", "Identifier '?' 1:2+1 =[?]", "Eof '' 1:3+1"}, {}},
    {"bom_not_at_start", "a\xEF\xBB\xBF",
     {"Identifier 'a' 1:1+1 =[a]", "Identifier '?' 1:2+1 =[?]", "Identifier '?' 1:3+1 =[?]",
      "Identifier '?' 1:4+1 =[?]", "Eof '' 1:5+1"}, {}},
    {"crlf_and_cr", "a\r\nb \r c\n",
     {"Identifier 'a' 1:1+1 =[a]", "Identifier 'b' 2:1+1 =[b]", "Identifier 'c' 2:5+1 =[c]",
      "Eof '' 3:1+1"}, {}},
    {"byte_columns", "\tx \"\xC3\xA9\" y",
     {"Identifier 'x' 1:2+1 =[x]", "StringLiteral '\xC3\xA9\"' 1:4+4 =[\xC3\xA9]", "Identifier 'y' 1:9+1 =[y]",
      "Eof '' 1:10+1"}, {}},
    {"form_feed_is_not_space", "\f",
     {"Identifier '?' 1:1+1 =[?]", "Eof '' 1:2+1"}, {}},
    {"keywords_and_synonyms", "throw lanzar self this long long Int integer fsx",
     {"KwThrow 'throw' 1:1+5", "KwThrow 'lanzar' 1:7+6", "KwSelf 'self' 1:14+4", "KwSelf 'this' 1:19+4",
      "KwLong 'long' 1:24+4", "KwLong 'long' 1:29+4", "Identifier 'Int' 1:34+3 =[Int]",
      "Identifier 'integer' 1:38+7 =[integer]", "Identifier 'fsx' 1:46+3 =[fsx]", "Eof '' 1:49+1"}, {}},
    {"all_keywords", "int short float double char string bool auto unsigned const true false void func "
                     "emit struct class if else switch case default break continue while do for foreach "
                     "in step try catch finally return",
     {"KwInt 'int' 1:1+3", "KwShort 'short' 1:5+5", "KwFloat 'float' 1:11+5", "KwDouble 'double' 1:17+6",
      "KwChar 'char' 1:24+4", "KwString 'string' 1:29+6", "KwBool 'bool' 1:36+4", "KwAuto 'auto' 1:41+4",
      "KwUnsigned 'unsigned' 1:46+8", "KwConst 'const' 1:55+5", "KwTrue 'true' 1:61+4",
      "KwFalse 'false' 1:66+5", "KwVoid 'void' 1:72+4", "KwFunc 'func' 1:77+4", "KwEmit 'emit' 1:82+4",
      "KwStruct 'struct' 1:87+6", "KwClass 'class' 1:94+5", "KwIf 'if' 1:100+2", "KwElse 'else' 1:103+4",
      "KwSwitch 'switch' 1:108+6", "KwCase 'case' 1:115+4", "KwDefault 'default' 1:120+7",
      "KwBreak 'break' 1:128+5", "KwContinue 'continue' 1:134+8", "KwWhile 'while' 1:143+5",
      "KwDo 'do' 1:149+2", "KwFor 'for' 1:152+3", "KwForeach 'foreach' 1:156+7", "KwIn 'in' 1:164+2",
      "KwStep 'step' 1:167+4", "KwTry 'try' 1:172+3", "KwCatch 'catch' 1:176+5",
      "KwFinally 'finally' 1:182+7", "Identifier 'return' 1:190+6 =[return]", "Eof '' 1:196+1"}, {}},
    {"integers_and_suffixes", "42 9223372036854775807 7L 7LL 7u 7uL 7f 007",
     {"IntLiteral '42' 1:1+2 =42", "IntLiteral '9223372036854775807' 1:4+19 =9223372036854775807",
      "IntLiteral '7L' 1:24+2 =7", "IntLiteral '7LL' 1:27+3 =7", "IntLiteral '7u' 1:31+2 =7",
      "IntLiteral '7uL' 1:34+3 =7", "IntLiteral '7f' 1:38+2 =7", "IntLiteral '007' 1:41+3 =7",
      "Eof '' 1:44+1"}, {}},
    {"fractions_and_suffixes", "1.5 1.5f 1.5L 1.5u 1.5LL 2.25uL 0.1",
     {"DoubleLiteral '1.5' 1:1+3 =1.500000", "FloatLiteral '1.5f' 1:5+4 =1.500000f",
      "FloatLiteral '1.5L' 1:10+4 =1.500000f", "FloatLiteral '1.5u' 1:15+4 =1.500000f",
      "DoubleLiteral '1.5LL' 1:20+5 =1.500000", "DoubleLiteral '2.25uL' 1:26+6 =2.250000",
      "DoubleLiteral '0.1' 1:33+3 =0.100000", "Eof '' 1:36+1"}, {}},
    {"numbers_next_to_dots_and_letters", "1..5 1...5 3.x 2e5 7uu",
     {"IntLiteral '1' 1:1+1 =1", "DotDot '..' 1:2+2", "IntLiteral '5' 1:4+1 =5",
      "IntLiteral '1' 1:6+1 =1", "DotDotDot '...' 1:7+3", "IntLiteral '5' 1:10+1 =5",
      "IntLiteral '3' 1:12+1 =3", "Dot '' 1:13+1", "Identifier 'x' 1:14+1 =[x]",
      "IntLiteral '2' 1:16+1 =2", "Identifier 'e5' 1:17+2 =[e5]",
      "IntLiteral '7u' 1:20+2 =7", "Identifier 'u' 1:22+1 =[u]", "Eof '' 1:23+1"}, {}},
    {"integer_out_of_range", "x = 9223372036854775808;",
     {"Identifier 'x' 1:1+1 =[x]", "Assign '' 1:3+1", "IntLiteral '9223372036854775808' 1:5+19 =0",
      "Semicolon '' 1:24+1", "Eof '' 1:25+1"},
     {"TQ09 1:5+19 el literal entero '9223372036854775808' está fuera del rango de int"}},
    {"malformed_numbers", "1.2.3 4.5.6f",
     {"DoubleLiteral '1.2.3' 1:1+5 =0.000000", "FloatLiteral '4.5.6f' 1:7+6 =0.000000f", "Eof '' 1:13+1"},
     {"TQ90 1:1+5 se esperaba un literal numérico válido, se encontró '1.2.3'",
      "TQ90 1:7+6 se esperaba un literal numérico válido, se encontró '4.5.6f'"}},
    {"huge_fraction_overflows_to_infinity", std::string(400, '9') + ".5 0." + std::string(400, '0') + "1",
     {"DoubleLiteral '" + std::string(400, '9') + ".5' 1:1+402 =inf",
      "DoubleLiteral '0." + std::string(400, '0') + "1' 1:404+403 =0.000000", "Eof '' 1:807+1"}, {}},
    {"string_escapes", R"("a\tb\\c\'d\"e\0f\qg\rh\ni")",
     {"StringLiteral 'a\\tb\\\\c\\'d\\\"e\\0f\\qg\\rh\\ni\"' 1:1+27 =[a\\tb\\c'd\"e\\0fqg\\rh\\ni]", "Eof '' 1:28+1"}, {}},
    {"string_over_lines", "\"a\\\nb\nc\" z",
     {"StringLiteral 'a\\\\nb\\nc\"' 1:1+8 =[a\\nb\\nc]", "Identifier 'z' 3:4+1 =[z]", "Eof '' 3:5+1"}, {}},
    {"string_escaped_multibyte", "\"\\\xC3\xA9\" q",
     {"StringLiteral '\\\xC3\xA9\"' 1:1+5 =[\xC3\xA9]", "Identifier 'q' 1:7+1 =[q]", "Eof '' 1:8+1"}, {}},
    {"string_unclosed", "x \"abc",
     {"Identifier 'x' 1:1+1 =[x]", "StringLiteral 'abc' 1:3+4 =[abc]", "Eof '' 1:7+1"},
     {"TQ91 1:3+1 cadena literal sin cerrar; falta '\"'"}},
    {"string_unclosed_after_backslash", "\"ab\\",
     {"StringLiteral 'ab\\' 1:1+4 =[ab]", "Eof '' 1:5+1"},
     {"TQ91 1:1+1 cadena literal sin cerrar; falta '\"'"}},
    {"char_literals_last_unclosed", R"('a' '\n' '\'' '\\' '\0' '\q' '")",
     {"CharLiteral 'a' 1:1+3 =U+97", "CharLiteral '\\n' 1:5+3 =U+10", "CharLiteral ''' 1:10+3 =U+39",
      "CharLiteral '\\' 1:15+3 =U+92", "CharLiteral '\\0' 1:20+3 =U+0", "CharLiteral 'q' 1:25+3 =U+113",
      "CharLiteral '\"' 1:30+3 =U+34", "Eof '' 1:32+1"}, {}},
    {"char_multibyte_and_unclosed", "'\xC3\xA9' 'a b",
     {"CharLiteral '\xC3\xA9' 1:1+3 =U+233", "CharLiteral 'a' 1:6+3 =U+97", "Identifier 'b' 1:9+1 =[b]",
      "Eof '' 1:10+1"}, {}},
    {"char_quote_quote", "''", {"CharLiteral ''' 1:1+3 =U+39", "Eof '' 1:3+1"}, {}},
    {"char_at_end", "'", {"CharLiteral '\\0' 1:1+3 =U+0", "Eof '' 1:2+1"}, {}},
    {"char_backslash_at_end", "'\\", {"CharLiteral '\\0' 1:1+3 =U+0", "Eof '' 1:3+1"}, {}},
    {"char_backslash_newline", "'\\\n' x",
     {"CharLiteral '\\n' 1:1+3 =U+10", "Identifier 'x' 2:3+1 =[x]", "Eof '' 2:4+1"}, {}},
    {"char_invalid_utf8", "'\xFF'", {"CharLiteral '\xEF\xBF\xBD' 1:1+3 =U+65533", "Eof '' 1:4+1"}, {}},
    {"comments", "a // x\nb /* c\n d */e #{ f\n }#g #/* */ h */#i # j\nk #/ l\nm",
     {"Identifier 'a' 1:1+1 =[a]", "Identifier 'b' 2:1+1 =[b]", "Identifier 'e' 3:6+1 =[e]",
      "Identifier 'g' 4:4+1 =[g]", "Identifier 'i' 4:18+1 =[i]", "Identifier 'k' 5:1+1 =[k]",
      "Identifier 'm' 6:1+1 =[m]", "Eof '' 6:2+1"}, {}},
    {"comments_do_not_nest", "/* /* */ x */",
     {"Identifier 'x' 1:10+1 =[x]", "Star '' 1:12+1", "Slash '' 1:13+1", "Eof '' 1:14+1"}, {}},
    {"hash_at_end", "x #", {"Identifier 'x' 1:1+1 =[x]", "Eof '' 1:4+1"}, {}},
    {"unclosed_block_comment", "x\n\n    /* abc\n def",
     {"Identifier 'x' 1:1+1 =[x]", "Eof '' 4:5+1"},
     {"TQ91 3:5+2 comentario de bloque (/*) sin cerrar; falta '*/'"}},
    {"unclosed_hash_brace_comment", "y #{ abc } #",
     {"Identifier 'y' 1:1+1 =[y]", "Eof '' 1:13+1"},
     {"TQ91 1:3+2 comentario de bloque (#{) sin cerrar; falta '}#'"}},
    {"unclosed_hash_star_comment", "#/* abc */ def",
     {"Eof '' 1:15+1"},
     {"TQ91 1:1+3 comentario de bloque (#/*) sin cerrar; falta '*/#'"}},
    {"inject_quoted_and_bare", "#inject \"lib/util.tes\";\n#inject\tmath;\n#inject util.tes\n#inject",
     {"InjectDirective '#inject lib/util.tes' 1:1+22 =[lib/util.tes]", "Semicolon '' 1:23+1",
      "InjectDirective '#inject math' 2:1+12 =[math]", "Semicolon '' 2:13+1",
      "InjectDirective '#inject util' 3:1+12 =[util]", "Dot '' 3:13+1", "Identifier 'tes' 3:14+3 =[tes]",
      "InjectDirective '#inject ' 4:1+7 =[]", "Eof '' 4:8+1"}, {}},
    {"inject_quoted_unclosed", "#inject \"a\nb",
     {"InjectDirective '#inject a\\nb' 1:1+12 =[a\\nb]", "Eof '' 2:2+1"}, {}},
    {"sys_directive", "#sys Console(clear);\n#sys   two words \t\r\n#sys \xC2\xA0x\xE3\x80\x80",
     {"SysDirective '#sys Console(clear)' 1:1+19 =[Console(clear)]", "Semicolon '' 1:20+1",
      "SysDirective '#sys two words' 2:1+19 =[two words]",
      "SysDirective '#sys x' 3:1+11 =[x]", "Eof '' 3:12+1"}, {}},
    {"other_directive_words", "#injection foo bar\n#123 z\nq",
     {"InjectDirective '#injection' 1:1+10 =[]", "InjectDirective '#123' 2:1+4 =[]",
      "Identifier 'q' 3:1+1 =[q]", "Eof '' 3:2+1"}, {}},
    {"operators_longest_match",
     "!= ! %= % && * ** **= *= ++ += + -- -= -> - ... .. . /= / := : <= <--> < == => = >= > || , ; ( ) { } [ ]",
     {"NotEq '!=' 1:1+2", "Bang '' 1:4+1", "PercentAssign '%=' 1:6+2", "Percent '' 1:9+1",
      "AndAnd '&&' 1:11+2", "Star '' 1:14+1", "StarStar '**' 1:16+2", "StarStarAssign '**=' 1:19+3",
      "StarAssign '*=' 1:23+2", "PlusPlus '++' 1:26+2", "PlusAssign '+=' 1:29+2", "Plus '' 1:32+1",
      "MinusMinus '--' 1:34+2", "MinusAssign '-=' 1:37+2", "Arrow '->' 1:40+2", "Minus '' 1:43+1",
      "DotDotDot '...' 1:45+3", "DotDot '..' 1:49+2", "Dot '' 1:52+1", "SlashAssign '/=' 1:54+2",
      "Slash '' 1:57+1", "ColonAssign ':=' 1:59+2", "Colon '' 1:62+1", "LessEq '<=' 1:64+2",
      "Swap '<-->' 1:67+4", "Less '' 1:72+1", "EqEq '==' 1:74+2", "FatArrow '=>' 1:77+2",
      "Assign '' 1:80+1", "GreaterEq '>=' 1:82+2", "Greater '' 1:85+1", "OrOr '||' 1:87+2",
      "Comma '' 1:90+1", "Semicolon '' 1:92+1", "LParen '' 1:94+1", "RParen '' 1:96+1",
      "LBrace '' 1:98+1", "RBrace '' 1:100+1", "LBracket '' 1:102+1", "RBracket '' 1:104+1",
      "Eof '' 1:105+1"}, {}},
    {"less_minus_partial_swaps", "a<-b<--c<->d",
     {"Identifier 'a' 1:1+1 =[a]", "Less '' 1:2+1", "Minus '' 1:3+1", "Identifier 'b' 1:4+1 =[b]",
      "Less '' 1:5+1", "MinusMinus '--' 1:6+2", "Identifier 'c' 1:8+1 =[c]", "Less '' 1:9+1",
      "Arrow '->' 1:10+2", "Identifier 'd' 1:12+1 =[d]", "Eof '' 1:13+1"}, {}},
    {"placeholders", "a & b | c ? @\xC3\xA9\xFF",
     {"Identifier 'a' 1:1+1 =[a]", "Identifier '&' 1:3+1 =[&]", "Identifier 'b' 1:5+1 =[b]",
      "Identifier '|' 1:7+1 =[|]", "Identifier 'c' 1:9+1 =[c]", "Identifier '?' 1:11+1 =[?]",
      "Identifier '?' 1:13+1 =[?]", "Identifier '?' 1:14+1 =[?]", "Identifier '?' 1:15+1 =[?]",
      "Identifier '?' 1:16+1 =[?]", "Eof '' 1:17+1"}, {}},
    {"fstring_parts", "fs\"Hola {nombre}, {{x}} y }\"",
     {"FStringLiteral 'fs\"Hola {nombre}, {{x}} y }\"' 1:1+28 ="
      "{T:Hola @1:4+5}{I:nombre@1:10+6}{T:, {x} y }@1:17+11}",
      "Eof '' 1:29+1"}, {}},
    {"fstring_empty_and_nested", "fs\"\" fs\"{ m[{1}] }\"",
     {"FStringLiteral 'fs\"\"' 1:1+4 =", "FStringLiteral 'fs\"{ m[{1}] }\"' 1:6+14 ={I: m[{1}] @1:10+8}",
      "Eof '' 1:20+1"}, {}},
    {"fstring_interp_positions_over_lines", "x\n  fs\"a\n{b +\n c}\"",
     {"Identifier 'x' 1:1+1 =[x]", "FStringLiteral 'fs\"a\\n{b +\\n c}\"' 2:3+14 ={T:a\\n@2:6+2}{I:b +\\n c@3:2+6}",
      "Eof '' 4:5+1"}, {}},
    {"fstring_no_escapes", "fs\"a\\n{x}\"",
     {"FStringLiteral 'fs\"a\\n{x}\"' 1:1+10 ={T:a\\n@1:4+3}{I:x@1:8+1}", "Eof '' 1:11+1"}, {}},
    {"fstring_unclosed_drops_pending", "fs\"ab {x} cd",
     {"FStringLiteral 'fs\"ab {x} cd' 1:1+12 ={T:ab @1:4+3}{I:x@1:8+1}", "Eof '' 1:13+1"},
     {"TQ91 1:1+1 string interpolado (fs\") sin cerrar; falta '\"'"}},
    {"fstring_unclosed_inside_interp", "fs\"{a + \"",
     {"FStringLiteral 'fs\"{a + \"' 1:1+9 ={I:a + \"@1:5+5}", "Eof '' 1:10+1"},
     {"TQ91 1:1+1 string interpolado (fs\") sin cerrar; falta '\"'"}},
};

// Holds no state of its own; it ties the two TEST_P bodies below to the table, so each row is
// scanned both in one go and in pieces.
class LexTable : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexTable, TokensAndDiagnostics) {
    const LexCase& c = GetParam();
    LexResult r = tokenize(c.source);
    std::vector<std::string> got;
    for (const Token& t : r.tokens) got.push_back(describe(t));
    EXPECT_EQ(got, c.tokens);
    std::vector<std::string> errs;
    for (const Diagnostic& d : r.errors) {
        errs.push_back(describe(d));
        EXPECT_EQ(d.severity, Severity::Error);
        EXPECT_FALSE(d.help.has_value());
    }
    EXPECT_EQ(errs, c.errors);
}

// The lambda names each test by its row. The piecewise test further down is covered as well, since
// GoogleTest combines suites and parameters when it starts, not at this line.
INSTANTIATE_TEST_SUITE_P(Lexer, LexTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LexCase>& info) { return std::string(info.param.name); });

// Scanning in pieces (as the parser does) gives the same tokens and
// diagnostics as one tokenize, wherever the pieces end.
TEST_P(LexTable, PiecewiseScanMatchesOneScan) {
    const LexCase& c = GetParam();
    LexResult whole = tokenize(c.source);
    // Size 1 stops after each token, while 2 and 7 end the calls at other places in the list;
    // where a piece ends must not show in the outcome.
    for (size_t piece : {size_t(1), size_t(2), size_t(7)}) {
        // One Scanner serves the whole loop: it holds the position and the diagnostics between
        // calls, while each call appends to tokens. A new one per call would start over at the
        // first byte.
        Scanner s(c.source);
        std::vector<Token> tokens;
        bool done = false;
        for (size_t calls = 0; !done; ++calls) {
            // Each call has to add a token, and these sources give no more than one per byte plus
            // Eof, so the count stays below size + 2. The limit turns a scanner that stands still
            // into a failure instead of an endless loop: for the empty source, one call is needed
            // and two are allowed.
            ASSERT_LT(calls, c.source.size() + 2) << "no progress";
            const size_t before = tokens.size();
            done = tokenize_into(s, tokens, piece);
            EXPECT_GE(tokens.size(), before + 1);
            EXPECT_LE(tokens.size(), before + piece);
        }
        ASSERT_EQ(tokens.size(), whole.tokens.size()) << "piece " << piece;
        for (size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(describe(tokens[i]), describe(whole.tokens[i]));
        std::vector<std::string> errs, whole_errs;
        for (const Diagnostic& d : s.errors) errs.push_back(describe(d));
        for (const Diagnostic& d : whole.errors) whole_errs.push_back(describe(d));
        EXPECT_EQ(errs, whole_errs);
    }
}

TEST(Lexer, DenseInputOutgrowsTheEstimate) {
    // One token per byte, five times the estimate: the list regrows from
    // the density it sees and every token is still in order.
    std::string src;
    // 50,000 pairs make 100,000 one-byte tokens, so with Eof the list holds 100,001, and the token
    // at index i starts at column i + 1. The last three are checked because a loss or a shift
    // while the list grew would show there.
    for (int i = 0; i < 50000; ++i) src += "1+";
    LexResult r = tokenize(src);
    ASSERT_EQ(r.tokens.size(), 100001u);
    EXPECT_EQ(describe(r.tokens[99998]), "IntLiteral '1' 1:99999+1 =1");
    EXPECT_EQ(describe(r.tokens[99999]), "Plus '' 1:100000+1");
    EXPECT_EQ(describe(r.tokens[100000]), "Eof '' 1:100001+1");
}

TEST(Lexer, TokenTextAndCopies) {
    LexResult r = tokenize("name \"a\\tb\" #inject x; fs\"{y}\" 12");
    ASSERT_EQ(r.tokens.size(), 7u);
    EXPECT_EQ(r.tokens[0].text(), "name");
    EXPECT_EQ(r.tokens[1].text(), "a\tb");
    EXPECT_EQ(r.tokens[2].text(), "x");
    EXPECT_EQ(r.tokens[4].fstring().size(), 1u);
    // A number carries neither a text nor segments, and both accessors then give something empty,
    // so they can be called on it without looking at the kind first.
    EXPECT_TRUE(r.tokens[5].text().empty());
    EXPECT_TRUE(r.tokens[5].fstring().empty());
    // Copies are deep: changing one leaves the other as it was.
    Token copy = r.tokens[4];
    // Declared first and filled on the next line so that copy assignment runs; an initialiser
    // would run the copy constructor, which the line above already covers.
    Token assigned;
    assigned = r.tokens[1];
    // The originals are changed and the copies looked at; with shared payloads, copy would lose
    // its segment and assigned would read "other".
    r.tokens[4].set_fstring({});
    r.tokens[1].set_text("other");
    ASSERT_EQ(copy.fstring().size(), 1u);
    EXPECT_EQ(copy.fstring()[0].text, "y");
    EXPECT_EQ(assigned.text(), "a\tb");
    // An identifier given a text of its own keeps it apart from its lexeme.
    Token id = r.tokens[0];
    id.set_text("renamed");
    EXPECT_EQ(id.text(), "renamed");
    EXPECT_EQ(id.lexeme, "name");
}

TEST(Lexer, KeywordLookupNeedsTheWholeWord) {
    EXPECT_EQ(keyword_kind("if"), std::optional<TokenKind>(TokenKind::KwIf));
    EXPECT_EQ(keyword_kind("continue"), std::optional<TokenKind>(TokenKind::KwContinue));
    // The length 3 is needed: built from a plain literal, the view would end at the zero byte and
    // look up "if", which is a keyword.
    EXPECT_EQ(keyword_kind(std::string_view("if\0", 3)), std::nullopt);
    EXPECT_EQ(keyword_kind(std::string_view("i\0f", 3)), std::nullopt);
    EXPECT_EQ(keyword_kind("continues"), std::nullopt);
    EXPECT_EQ(keyword_kind("i"), std::nullopt);
    EXPECT_EQ(keyword_kind(""), std::nullopt);
    EXPECT_EQ(keyword_kind("IF"), std::nullopt);
}

TEST(Lexer, StartPositionForInterpolationText) {
    // The parser re-lexes interpolation text at its place in the file; a
    // leading byte-order mark there is ordinary bytes, not skipped.
    LexResult r = tokenize("a +\n  b", Span{7, 12, 0});
    std::vector<std::string> got;
    for (const Token& t : r.tokens) got.push_back(describe(t));
    EXPECT_EQ(got, (std::vector<std::string>{"Identifier 'a' 7:12+1 =[a]", "Plus '' 7:14+1",
                                             "Identifier 'b' 8:3+1 =[b]", "Eof '' 8:4+1"}));
    // The three mark bytes give one token each at columns 5 to 7, then come x at column 8 and Eof.
    // In the table's bom_then_tokens, where no start is given, the mark is skipped and int begins
    // at column 1.
    LexResult b = tokenize("\xEF\xBB\xBFx", Span{2, 5, 0});
    ASSERT_EQ(b.tokens.size(), 5u);
    EXPECT_EQ(describe(b.tokens[3]), "Identifier 'x' 2:8+1 =[x]");
}

TEST(Lexer, NextCharDecodesWholeCharactersAndRejectsBadBytes) {
    // é in two bytes, a newline, a four-byte character, then three bytes that encode a surrogate
    // and two of a sequence cut short by the end: 12 bytes in total.
    Scanner s("\xC3\xA9\n\xF0\x9F\x98\x80\xED\xA0\x80\xE2\x82");
    EXPECT_EQ(next_char(s), std::optional<char32_t>(0xE9));
    EXPECT_EQ(s.column, 3u);
    EXPECT_EQ(next_char(s), std::optional<char32_t>('\n'));
    EXPECT_EQ(s.line, 2u);
    EXPECT_EQ(s.column, 1u);
    EXPECT_EQ(next_char(s), std::optional<char32_t>(0x1F600));
    // An encoded surrogate and a truncated sequence: one byte each, U+FFFD.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(next_char(s), std::optional<char32_t>(0xFFFD));
    // The five bad bytes were taken one by one, so the end is reached exactly: no byte is skipped
    // and none is read twice.
    EXPECT_EQ(next_char(s), std::nullopt);
    EXPECT_EQ(s.pos, s.source.size());
}

// Invariants that must hold for any input: exactly one Eof, last; spans
// inside the text; never more than one diagnostic per unclosed construct.
TEST(Lexer, ArbitraryBytesKeepInvariants) {
    // The fixed seed makes the same 3000 inputs on each run, since the standard defines the
    // sequence of mt19937; a failing input comes back the next time.
    std::mt19937 rng(1234);
    // Weighted towards characters that open, close or escape something, plus parts of multi-byte
    // characters; evenly random bytes would seldom form a comment, a string or a directive.
    const std::string alphabet = "ab1.fs\"'{}#/*\\\n\r\t <->=!&|;uLe\xC3\xA9\xFF\x80";
    for (int round = 0; round < 3000; ++round) {
        std::string src;
        size_t len = rng() % 60;
        for (size_t i = 0; i < len; ++i) {
            src += (rng() % 4 == 0) ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
        }
        LexResult r = tokenize(src);
        ASSERT_FALSE(r.tokens.empty());
        EXPECT_EQ(r.tokens.back().kind, TokenKind::Eof);
        uint64_t lines = 1;
        for (char c : src) lines += c == '\n';
        // Stops before the last token, the Eof checked above, so an Eof found here would be a
        // second one.
        for (size_t i = 0; i + 1 < r.tokens.size(); ++i) {
            ASSERT_NE(r.tokens[i].kind, TokenKind::Eof) << src;
            ASSERT_LE(r.tokens[i].span.line, lines) << src;
            ASSERT_GE(r.tokens[i].span.column, 1u) << src;
        }
        size_t unclosed = 0;
        // An unclosed comment or string runs to the end of the input, so nothing is left in which
        // a second could start.
        for (const Diagnostic& d : r.errors) unclosed += d.code == ErrorCode::TQ91;
        EXPECT_LE(unclosed, 1u) << src;
    }
}

}  // namespace
}  // namespace tesvo
