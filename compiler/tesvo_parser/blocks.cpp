// Statement lists: brace blocks, `:` blocks ended by indentation, and the
// undelimited bodies of switch clauses.
#include <utility>

#include "tesvo_parser/parser_internal.hpp"

namespace tesvo {

std::optional<StmtList> parse_block(Parser& p, uint64_t header_line, uint64_t header_column) {
    if (p.check(TokenKind::LBrace)) return parse_brace_block(p);
    if (!p.check(TokenKind::Colon)) {
        p.push_expected_error(p.current().span, "'{' o ':'", p.current().lexeme);
        return std::nullopt;
    }
    p.advance();
    StmtList body;
    const Token& first = p.current();
    if (first.span.line <= header_line) {
        p.report_coded("se esperaba un bloque indentado después de ':'", first.span,
                       ErrorCode::TQ90);
        return body;
    }
    if (first.span.column <= header_column) {
        p.report_coded("faltó indentación del bloque", first.span, ErrorCode::TQ90);
        return body;
    }
    auto block_ended = [&](const Token& t) {
        return t.kind == TokenKind::Eof ||
               (t.span.line > first.span.line && t.span.column <= header_column);
    };
    NestingGuard guard(p, Parser::Skip::None);
    if (!guard.ok()) {
        while (!block_ended(p.current())) p.advance();
        p.quiet_here();
        return body;
    }
    while (!block_ended(p.current())) read_statement_into(p, body);
    return body;
}

StmtList parse_brace_block(Parser& p) {
    StmtList body;
    NestingGuard guard(p);
    if (!guard.ok()) return body;
    const bool had_brace = p.match_kind(TokenKind::LBrace) != nullptr;
    while (!p.check(TokenKind::RBrace) && !p.at_end()) read_statement_into(p, body);
    if (!p.match_kind(TokenKind::RBrace) && had_brace)
        p.push_expected_error(p.current().span, "'}'", p.current().lexeme);
    if (!had_brace && !body.empty())
        p.report_coded("se esperaba {...}", Span{0, 0, 0}, ErrorCode::TQ90);
    return body;
}

StmtList parse_case_body(Parser& p) {
    StmtList body;
    while (!p.check(TokenKind::KwCase) && !p.check(TokenKind::KwDefault) &&
           !p.check(TokenKind::RBrace) && !p.at_end())
        read_statement_into(p, body);
    return body;
}

}  // namespace tesvo
