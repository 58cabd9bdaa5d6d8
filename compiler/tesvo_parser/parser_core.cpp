// Parser cursor, diagnostics, the nesting limit with its skips, and the
// tokenize-and-parse convenience entry.
#include <algorithm>
#include <iterator>
#include <utility>

#include "tesvo_lexer/lexer.hpp"
#include "tesvo_parser/parser.hpp"

namespace tesvo {

namespace {

// Keeps tokens in blocks behind one cursor, either cut from a ready list or scanned block by block
// as lookahead asks for more. Grammar routines look ahead, take tokens and post diagnostics
// through it; a diagnostic is dropped while the cursor stands at quiet_pos, so one fault does not
// echo. The nesting check joins the two: past the limit it reports, skips as the caller asked and
// goes quiet. parse_source runs the whole path from text to program and joined diagnostics.
bool is_open_bracket(TokenKind k) {
    return k == TokenKind::LParen || k == TokenKind::LBracket || k == TokenKind::LBrace;
}
bool is_close_bracket(TokenKind k) {
    return k == TokenKind::RParen || k == TokenKind::RBracket || k == TokenKind::RBrace;
}

}  // namespace

Parser::Parser(std::vector<Token> toks, uint32_t start_depth) : depth(start_depth) {
    // Every cursor read relies on a final Eof token; a hand-made list
    // without one gets it here rather than reading past the end.
    if (toks.empty() || toks.back().kind != TokenKind::Eof) {
        Token eof;
        eof.kind = TokenKind::Eof;
        if (!toks.empty()) eof.span = toks.back().span;
        eof.span.length = 1;
        toks.push_back(std::move(eof));
    }
    available_ = toks.size();
    if (toks.size() <= kBlockTokens) {
        blocks_.push_back(std::move(toks));
        return;
    }
    // Tokens are moved into full blocks, with the remainder in the last: 2 * kBlockTokens + 1
    // tokens give three blocks, the last holding one.
    for (size_t start = 0; start < toks.size(); start += kBlockTokens) {
        const size_t end = std::min(toks.size(), start + kBlockTokens);
        blocks_.emplace_back(std::make_move_iterator(toks.begin() + static_cast<std::ptrdiff_t>(start)),
                             std::make_move_iterator(toks.begin() + static_cast<std::ptrdiff_t>(end)));
    }
}

Parser::Parser(Scanner scanner, uint32_t start_depth)
    : depth(start_depth), scanned_all_(false), scanner_(std::move(scanner)), streaming_(true) {
    read_more();
}

bool Parser::read_more() const {
    if (scanned_all_) return false;
    std::vector<Token>& block = blocks_.emplace_back();
    block.reserve(kBlockTokens);
    scanned_all_ = tokenize_into(scanner_, block, kBlockTokens);
    available_ += block.size();
    return true;
}

// Frees the blocks before the one holding pos - 1, so the token just read stays readable. Emptied
// blocks keep their slot in blocks_, which leaves block numbers unchanged. A token reference into
// a freed block dangles, so none may be held across this call.
void Parser::release_read_tokens() {
    if (!streaming_) return;  // a ready list is kept whole
    const size_t keep_from = (pos == 0 ? 0 : pos - 1) >> kBlockShift;
    for (; first_live_block_ < keep_from; ++first_live_block_)
        std::vector<Token>().swap(blocks_[first_live_block_]);
}

const Token& Parser::peek_token(size_t n) const {
    while (n >= available_ - pos && read_more()) {
    }
    size_t last = available_ - 1;
    // With 10 tokens, pos 8 and n 5, last - pos is 1, so index 9, the Eof token, is used.
    // Comparing before adding keeps a huge n from wrapping around.
    size_t i = n > last - pos ? last : pos + n;  // saturating pos + n
    return at(i);
}

const Token* Parser::match_kind(TokenKind kind) {
    if (!check(kind)) return nullptr;
    return &advance();
}

void Parser::report(Diagnostic d) {
    if (pos == quiet_pos) return;
    errors.push_back(std::move(d));
}

void Parser::report_coded(std::string message, Span span, ErrorCode code) {
    Diagnostic d;
    d.message = std::move(message);
    d.span = span;
    d.severity = Severity::Error;
    d.code = code;
    report(std::move(d));
}

void Parser::push_expected_error(Span span, std::string_view expected, std::string_view found) {
    report(expected_found_error(expected, found, span));
}

void Parser::report_missing_expression() {
    push_expected_error(current().span, "expresión", current().lexeme);
}

// depth is raised even when the answer is false and is not lowered here, so a refused entry needs
// the same decrement as an accepted one. Entering at kMaxNesting - 1 succeeds, at kMaxNesting it
// fails. The report comes before the skip so that its span is the token that went too deep.
bool Parser::enter_nesting(Skip skip) {
    ++depth;
    if (depth <= kMaxNesting) return true;
    report_coded("anidamiento demasiado profundo (máximo " + std::to_string(kMaxNesting) +
                     " niveles)",
                 current().span, ErrorCode::TQ90);
    if (skip == Skip::Group) skip_nested_group();
    if (skip == Skip::Rest) skip_rest_of_group();
    if (skip == Skip::Angle) skip_angle_group();
    if (skip != Skip::None) quiet_here();
    return false;
}

void Parser::skip_nested_group() {
    if (is_open_bracket(current().kind)) {
        // The first token read is an opener, so level is at least 1 before a closer lowers it:
        // `(a[b])` gives 1, 2, 1, 0.
        size_t level = 0;
        while (!at_end()) {
            TokenKind k = advance().kind;
            if (is_open_bracket(k)) {
                ++level;
            } else if (is_close_bracket(k)) {
                if (--level == 0) return;
            }
        }
        return;
    }
    skip_rest_of_group();
}

// Leaves the closer, `;` or `,` it stops at for the caller. In `f(a, b), c` the first comma is
// passed at level 1 and the second one ends the skip.
void Parser::skip_rest_of_group() {
    size_t level = 0;
    while (!at_end()) {
        TokenKind k = current().kind;
        if (is_close_bracket(k)) {
            if (level == 0) return;
            --level;
        } else if (is_open_bracket(k)) {
            ++level;
        } else if ((k == TokenKind::Semicolon || k == TokenKind::Comma) && level == 0) {
            return;
        }
        advance();
    }
}

void Parser::skip_angle_group() {
    if (!check(TokenKind::Less)) return;
    size_t level = 0;
    while (!at_end()) {
        TokenKind k = current().kind;
        // These tokens end the skip at any level and stay unread, so an unclosed `<` cannot
        // swallow the rest of the declaration or a body.
        if (k == TokenKind::Semicolon || k == TokenKind::Assign || k == TokenKind::LBrace ||
            k == TokenKind::RBrace)
            return;
        advance();
        if (k == TokenKind::Less) {
            ++level;
        } else if (k == TokenKind::Greater) {
            if (level <= 1) return;
            --level;
        }
    }
}

// Call it with the cursor on `open`; it ends just past the matching `close`, or at the end of
// input. Other bracket kinds are not counted.
void skip_balanced(Parser& p, TokenKind open, TokenKind close) {
    size_t level = 0;
    while (!p.at_end()) {
        TokenKind k = p.current().kind;
        if (k == open) {
            ++level;
            p.advance();
        } else if (k == close) {
            p.advance();
            if (level <= 1) return;
            --level;
        } else {
            p.advance();
        }
    }
}

ParseResult parse_source(std::string_view source) {
    Parser parser{Scanner(source)};
    ParseResult result;
    result.program = parse_program(parser);
    // parse_program reads up to the Eof token, so the scan is complete.
    result.diagnostics = std::move(parser.lexer_errors());
    result.diagnostics.reserve(result.diagnostics.size() + parser.errors.size());
    for (auto& d : parser.errors) result.diagnostics.push_back(std::move(d));
    return result;
}

}  // namespace tesvo
