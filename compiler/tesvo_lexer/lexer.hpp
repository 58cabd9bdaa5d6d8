// The scanner: turns one source text into tokens (ending with Eof) and
// lexical diagnostics. It never stops early and accepts any bytes.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tesvo_ast/diagnostic.hpp"
#include "tesvo_ast/span.hpp"
#include "tesvo_ast/token.hpp"

namespace tesvo {

// Lexer state for one input. `source` is borrowed: the caller keeps the text
// alive while tokenizing (tokens own copies of everything they hold).
struct Scanner {
    std::string_view source;
    uint64_t pos = 0;
    uint64_t line = 1;
    uint64_t column = 1;
    std::vector<Diagnostic> errors;
    // A byte-order mark is skipped only at the start of a whole file, not in
    // text that is scanned from a position inside another file.
    bool skip_bom = true;

    Scanner() = default;
    explicit Scanner(std::string_view src) : source(src) {}
    // Scans `src` as if its first byte stood at `start.line`/`start.column`
    // (used for the expression text of fs-string interpolations).
    Scanner(std::string_view src, Span start)
        : source(src), line(start.line), column(start.column), skip_bom(false) {}
};

struct LexResult {
    std::vector<Token> tokens;       // always ends with exactly one Eof token
    std::vector<Diagnostic> errors;  // in the order found
};

LexResult tokenize(Scanner scanner);
// Scans on from where `scanner` stands, appending at most `max_tokens` (at
// least one) tokens to `out`; true once the Eof token was appended. The
// scanner keeps its place (a leading byte-order mark is skipped by the first
// call only) and collects the diagnostics in `scanner.errors`, so calls in a
// row give the same tokens and diagnostics as one tokenize of the text.
bool tokenize_into(Scanner& scanner, std::vector<Token>& out, size_t max_tokens);
LexResult tokenize(std::string_view source);
// Tokenizes `source` whose first byte lies at `start` in its file.
LexResult tokenize(std::string_view source, Span start);

// Scans the name starting at `pos` (keyword or identifier), giving the token
// the line and column passed in.
Token scan_identifier(Scanner& s, uint64_t line, uint64_t column);
// Decodes and consumes the UTF-8 character at `pos`; nothing at the end of
// input. A byte that does not begin a valid sequence is consumed alone and
// reads as U+FFFD.
std::optional<char32_t> next_char(Scanner& s);
Token make_swap_token(TokenKind kind, Span span);

// Keyword kind of a whole word, or nothing for a plain name.
std::optional<TokenKind> keyword_kind(std::string_view word);

}  // namespace tesvo
