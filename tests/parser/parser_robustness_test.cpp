// Robustness: random token soups parse to a Program with only the parser's
// own diagnostic codes, and the resulting trees copy and free cleanly.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tesvo_parser/parser.hpp"

namespace tesvo {
namespace {

// Joins random pieces into sources of 1 to 120 entries and checks each parse. The pieces are
// mostly well-formed tokens, so the input gets beyond the lexer and exercises the parser's
// recovery, while the newline entries with differing indentation let colon blocks begin and end at
// random. An unexpected diagnostic code, a help text or a copy of different length ends the test.
const char* const kPieces[] = {
    "int", "long", "unsigned", "const", "auto", "Vector", "Map", "Trie", "<", ">", ",", ";", ":",
    "(", ")", "[", "]", "{", "}", "=", "+=", "++", "--", "**", "*", "-", "!", "&&", "||", "=>", "<-->",
    "..", "...", ".", "->", "if", "else", "while", "do", "for", "foreach", "in", "step", "switch",
    "case", "default", "try", "catch", "finally", "throw", "emit", "break", "void", "func", "struct",
    "class", "init", "template", "self", "Console", "print", "input", "text", "x", "y", "a", "1",
    "2.5", "'c'", "\"s\"", "fs\"a{x}b\"", "fs\"{}\"", "fs\"{(}\"", "#inject Math", "#sys Console(clear)",
    "true", "\n", "\n    ", "\n  ", "?",
};

TEST(Robustness, RandomTokenSoups) {
    // The fixed seed repeats the same sources on every run, though the distributions may give
    // other values with another standard library.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<size_t> length(1, 120);
    for (int round = 0; round < 3000; ++round) {
        std::string src;
        for (size_t i = length(rng); i > 0; --i) {
            src += kPieces[piece(rng)];
            src += ' ';
        }
        ParseResult r = parse_source(src);
        for (const Diagnostic& d : r.diagnostics) {
            bool known = d.code == ErrorCode::TQ90 || d.code == ErrorCode::TQ25 ||
                         d.code == ErrorCode::TQ40 || d.code == ErrorCode::TQ06 ||
                         d.code == ErrorCode::TQ08 || d.code == ErrorCode::TQ91;
            // The printed source is enough to reproduce a failing round by itself.
            ASSERT_TRUE(known) << src;
            ASSERT_FALSE(d.help.has_value()) << src;
        }
        Program copy = r.program;
        ASSERT_EQ(copy.statements.size(), r.program.statements.size());
    }
}

}  // namespace
}  // namespace tesvo
