// Statement lists: brace blocks, `:` blocks ended by indentation, and the
// undelimited bodies of switch clauses.
#include <utility>

#include "tesvo_parser/parser_internal.hpp"

namespace tesvo {

namespace {

// Reads the statements of a block into a list borrowed from the parser, then hands them over in a
// list of their own. parse_block takes either block form and passes `{` on to parse_brace_block;
// parse_case_body stops before the token that ends a clause. BlockBuffer objects share a stack of
// lists in the Parser, so a nested block takes the next slot and must give it back before the
// enclosing one.
StmtList& open_list(Parser& p) {
    if (p.open_list_count == p.open_lists.size()) p.open_lists.push_back(std::make_unique<StmtList>());
    return *p.open_lists[p.open_list_count++];
}

}  // namespace

// The reference survives nested blocks growing open_lists: that vector holds pointers, so the
// lists themselves do not move.
BlockBuffer::BlockBuffer(Parser& p) : p_(p), list_(open_list(p)) {}

BlockBuffer::~BlockBuffer() {
    list_.clear();
    --p_.open_list_count;
}

StmtList BlockBuffer::take() {
    StmtList out;
    out.reserve(list_.size());
    for (Stmt& s : list_) out.push_back(std::move(s));
    list_.clear();
    return out;
}

std::optional<StmtList> parse_block(Parser& p, uint64_t header_line, uint64_t header_column) {
    if (p.check(TokenKind::LBrace)) return parse_brace_block(p);
    if (!p.check(TokenKind::Colon)) {
        p.push_expected_error(p.current().span, "'{' o ':'", p.current().lexeme);
        return std::nullopt;
    }
    p.advance();
    BlockBuffer buffer(p);
    StmtList& body = buffer.list();
    const Token& first = p.current();
    if (first.span.line <= header_line) {
        p.report_coded("se esperaba un bloque indentado después de ':'", first.span,
                       ErrorCode::TQ90);
        return buffer.take();
    }
    if (first.span.column <= header_column) {
        p.report_coded("faltó indentación del bloque", first.span, ErrorCode::TQ90);
        return buffer.take();
    }
    auto block_ended = [&](const Token& t) {
        return t.kind == TokenKind::Eof ||
               (t.span.line > first.span.line && t.span.column <= header_column);
    };
    // Indentation, not a bracket, ends this block, so the loop below does the skipping.
    NestingGuard guard(p, Parser::Skip::None);
    if (!guard.ok()) {
        while (!block_ended(p.current())) p.advance();
        p.quiet_here();
        return buffer.take();
    }
    while (!block_ended(p.current())) read_statement_into(p, body);
    return buffer.take();
}

StmtList parse_brace_block(Parser& p) {
    // Taken while `{` is still current, so that an overflow skips the whole group.
    NestingGuard guard(p);
    if (!guard.ok()) return StmtList{};
    BlockBuffer buffer(p);
    StmtList& body = buffer.list();
    const bool had_brace = p.match_kind(TokenKind::LBrace) != nullptr;
    while (!p.check(TokenKind::RBrace) && !p.at_end()) read_statement_into(p, body);
    if (!p.match_kind(TokenKind::RBrace) && had_brace)
        p.push_expected_error(p.current().span, "'}'", p.current().lexeme);
    if (!had_brace && !body.empty())
        p.report_coded("se esperaba {...}", Span{0, 0, 0}, ErrorCode::TQ90);
    return buffer.take();
}

StmtList parse_case_body(Parser& p) {
    BlockBuffer buffer(p);
    StmtList& body = buffer.list();
    while (!p.check(TokenKind::KwCase) && !p.check(TokenKind::KwDefault) &&
           !p.check(TokenKind::RBrace) && !p.at_end())
        read_statement_into(p, body);
    return buffer.take();
}

}  // namespace tesvo
