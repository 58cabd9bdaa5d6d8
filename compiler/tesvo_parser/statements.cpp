// Statement dispatch and the keyword statements: if/else chains, switch,
// loops, try/catch/finally, throw, emit, break and continue.
#include <utility>

#include "tesvo_parser/parser_internal.hpp"

namespace tesvo {

namespace {

// Reads the statement at the cursor and appends it to the caller's list, choosing the routine by
// the kind of its first token; names go on to parse_simple_statement_into and type words to
// parse_var_decl. True means a statement was appended, false that none was, and
// read_statement_into then steps over a token so its loop moves on. parse_switch and parse_try
// append their node first and fill it in place. The other compound statements gather their parts
// first, so a block that cannot be read leaves the list untouched.
bool starts_declaration(TokenKind k) {
    switch (k) {
        case TokenKind::KwInt: case TokenKind::KwShort: case TokenKind::KwLong:
        case TokenKind::KwFloat: case TokenKind::KwDouble: case TokenKind::KwChar:
        case TokenKind::KwString: case TokenKind::KwBool: case TokenKind::KwAuto:
        case TokenKind::KwUnsigned: case TokenKind::KwLongDouble:
            return true;
        default:
            return false;
    }
}

// Type words that may stand before a foreach variable (`unsigned` may not).
bool foreach_type_word(TokenKind k) {
    switch (k) {
        case TokenKind::KwInt: case TokenKind::KwShort: case TokenKind::KwLong:
        case TokenKind::KwFloat: case TokenKind::KwDouble: case TokenKind::KwChar:
        case TokenKind::KwString: case TokenKind::KwBool: case TokenKind::KwAuto:
        case TokenKind::KwVoid: case TokenKind::KwLongDouble:
            return true;
        default:
            return false;
    }
}

// Consumes the token at a place where the grammar wants a name; any other
// token is reported and its lexeme stands in for the name.
std::string take_name(Parser& p, std::string_view expected) {
    const Token& t = p.advance();
    if (t.kind == TokenKind::Identifier) return t.text();
    p.push_expected_error(t.span, expected, t.lexeme);
    return t.lexeme;
}

// One `if` or `else if` with its condition and body, kept flat until the whole chain has been
// read.
struct IfLink {
    Expr cond;
    StmtList body;
    Span span;
};

// Builds the nested statements of an else-if chain from its last link
// outwards.
TESVO_NOINLINE void fold_if_chain(std::vector<IfLink>& chain, std::optional<StmtList> last_else,
                                  StmtList& out) {
    // The chain must hold at least one link. The last link alone receives the final else.
    Stmt node = Stmt::If{std::move(chain.back().cond), std::move(chain.back().body),
                         std::move(last_else), chain.back().span};
    // For links A, B, C the node starts as C, then i is 1 and C becomes the else body of B, then i
    // is 0 and B becomes that of A. With a single link the loop does not run.
    for (size_t i = chain.size() - 1; i-- > 0;) {
        StmtList else_body;
        // The finished inner statement is moved out first, which frees node to be filled with the
        // next outer link.
        else_body.push_back(std::move(node));
        node.node = Stmt::If{std::move(chain[i].cond), std::move(chain[i].body),
                             std::move(else_body), chain[i].span};
    }
    out.push_back(std::move(node));
}

// An else-if chain is read with a loop, so a long chain does not nest the
// parser's calls. Each link's header is its `if`, or the `else` before it.
TESVO_NOINLINE bool parse_if(Parser& p, StmtList& out) {
    std::vector<IfLink> chain;
    std::optional<StmtList> last_else;
    const Token* header = &p.advance();
    while (true) {
        IfLink& link = chain.emplace_back();
        link.span = header->span;
        link.cond = parse_condition(p);
        std::optional<StmtList> body = parse_block(p, header->span.line, header->span.column);
        // One unreadable body drops the whole chain, including links already read.
        if (!body) return false;
        chain.back().body = std::move(*body);
        if (!p.check(TokenKind::KwElse)) break;
        header = &p.advance();
        if (!p.match_kind(TokenKind::KwIf)) {
            // If this block cannot be read, last_else stays empty and the chain is still appended,
            // as if it had no else.
            last_else = parse_block(p, header->span.line, header->span.column);
            break;
        }
    }
    fold_if_chain(chain, std::move(last_else), out);
    return true;
}

TESVO_NOINLINE bool parse_switch(Parser& p, StmtList& out) {
    Span span = p.advance().span;
    Expr scrutinee = parse_condition(p);
    if (!p.check(TokenKind::LBrace)) {
        p.push_expected_error(p.current().span, "'{'", p.current().lexeme);
        return false;
    }
    // Cases are written through this reference, so nothing may be appended to `out` until the
    // switch is finished; the bodies go to lists of their own.
    Stmt::Switch& sw =
        out.emplace_back(Stmt::Switch{std::move(scrutinee), {}, std::nullopt, span})
            .as<Stmt::Switch>();
    // The guard is made while the cursor is still on `{`, because skip_nested_group takes a whole
    // group only from its opening bracket. If the nesting is refused, the switch stays in the list
    // without cases, hence the true result.
    NestingGuard guard(p);
    if (!guard.ok()) return true;
    p.advance();
    // A missing colon is reported without consuming anything, so the token found there is read as
    // what follows the label.
    auto expect_colon = [&p] {
        if (!p.match_kind(TokenKind::Colon))
            p.push_expected_error(p.current().span, "':'", p.current().lexeme);
    };
    while (true) {
        TokenKind k = p.current().kind;
        if (k == TokenKind::KwCase) {
            CaseClause clause;
            // Labels in a row share one clause: `case 1: case 2...5:` gives two labels, the second
            // a range with value 2 and high 5. Here the upper bound is kept as written, without
            // the minus one that parse_for applies.
            while (p.match_kind(TokenKind::KwCase)) {
                CaseLabel label;
                label.value = parse_expression(p);
                if (p.match_kind(TokenKind::DotDotDot)) {
                    label.is_range = true;
                    label.high = parse_expression(p);
                }
                clause.labels.push_back(std::move(label));
                expect_colon();
            }
            clause.body = parse_case_body(p);
            sw.cases.push_back(std::move(clause));
        } else if (k == TokenKind::KwDefault) {
            p.advance();
            expect_colon();
            sw.default_body = parse_case_body(p);
        } else if (k == TokenKind::RBrace) {
            p.advance();
            // Leaves the while loop, with the closing brace already consumed.
            break;
        } else if (k == TokenKind::Eof) {
            // An unclosed switch is reported once and keeps the cases read so far.
            p.push_expected_error(p.current().span, "'}'", p.current().lexeme);
            break;
        } else {
            // The stray token is consumed, so the loop moves on even when nothing here fits.
            const Token& t = p.advance();
            p.push_expected_error(t.span, "'case' o 'default'", t.lexeme);
        }
    }
    return true;
}

TESVO_NOINLINE bool parse_do_while(Parser& p, StmtList& out) {
    Span span = p.advance().span;
    StmtList body = parse_brace_block(p);
    // The token after the body is consumed whether or not it is `while`; a wrong one is reported
    // and the condition is read from the next token.
    const Token& t = p.advance();
    if (t.kind != TokenKind::KwWhile) p.push_expected_error(t.span, "'while'", t.lexeme);
    Expr cond = parse_condition(p);
    out.emplace_back(Stmt::DoWhile{std::move(body), std::move(cond), span});
    return true;
}

TESVO_NOINLINE bool parse_for(Parser& p, StmtList& out) {
    const Token& for_tok = p.advance();
    p.match_kind(TokenKind::LParen);
    std::string var = take_name(p, "identificador");
    if (!p.match_kind(TokenKind::KwIn))
        p.push_expected_error(p.current().span, "'in'", p.current().lexeme);
    Expr start = parse_expression(p);
    Expr end;
    if (p.match_kind(TokenKind::DotDotDot)) {
        // `a...b` excludes b: stored as the inclusive end b - 1.
        ExprPtr e = parse_expression_node(p);
        // The span is copied first because e is moved into the Binary ahead of the places that use
        // it.
        Span s = e->span();
        // `0...5` stores the tree Sub(5, 1) as its end, while `0..5` stores 5 itself.
        end = Expr::Binary{BinaryOp::Sub, std::move(e), node_of(Expr::IntLit{1, s}), s};
    } else if (p.match_kind(TokenKind::DotDot)) {
        end = parse_expression(p);
    } else {
        // The end is still parsed after the report, so a loop with a wrong range sign keeps its
        // body and statement.
        p.push_expected_error(p.current().span, "'..' o '...'", p.current().lexeme);
        end = parse_expression(p);
    }
    // Stays null when no step is written.
    ExprPtr step;
    if (p.match_kind(TokenKind::KwStep)) step = parse_expression_node(p);
    p.match_kind(TokenKind::RParen);
    std::optional<StmtList> body = parse_block(p, for_tok.span.line, for_tok.span.column);
    if (!body) return false;
    out.emplace_back(Stmt::For{std::move(var), std::move(start), std::move(end), std::move(step),
                               std::move(*body), for_tok.span});
    return true;
}

TESVO_NOINLINE bool parse_foreach(Parser& p, StmtList& out) {
    const Token& kw = p.advance();
    p.match_kind(TokenKind::LParen);
    std::optional<SemaType> elem_ty;
    std::string var;
    const Token& t = p.current();
    // A built-in type word settles it: in `foreach (int x in xs)` the type comes first and a name
    // must follow.
    if (foreach_type_word(t.kind)) {
        elem_ty = parse_type(p);
        var = take_name(p, "identificador");
    } else if (t.kind == TokenKind::Identifier &&
               (p.peek_next() == TokenKind::Less || p.peek_next() == TokenKind::Identifier)) {
        elem_ty = parse_type(p);
        var = take_name(p, "identificador");
    } else if (t.kind == TokenKind::Identifier) {
        var = p.advance().text();
    } else {
        p.push_expected_error(t.span, "variable de iteración", t.lexeme);
        // The unfit token is left unread for the caller to step over.
        return false;
    }
    // Either separator is accepted. If both are missing, the collection is read from the same
    // token after the report.
    if (!p.match_kind(TokenKind::KwIn) && !p.match_kind(TokenKind::Comma))
        p.push_expected_error(p.current().span, "'in' o ','", p.current().lexeme);
    Expr collection = parse_expression(p);
    p.match_kind(TokenKind::RParen);
    std::optional<StmtList> body = parse_block(p, kw.span.line, kw.span.column);
    if (!body) return false;
    out.emplace_back(Stmt::ForEach{std::move(elem_ty), std::move(var), std::move(collection),
                                   std::move(*body), kw.span});
    return true;
}

TESVO_NOINLINE bool parse_try(Parser& p, StmtList& out) {
    Span span = p.advance().span;
    // Nested blocks are returned as separate lists, so this reference into `out` stays valid while
    // the clauses are added.
    Stmt::Try& node = out.emplace_back(Stmt::Try{}).as<Stmt::Try>();
    node.span = span;
    node.body = parse_brace_block(p);
    while (p.check(TokenKind::KwCatch)) {
        CatchClause clause;
        clause.span = p.advance().span;
        p.match_kind(TokenKind::LParen);
        const Token& ty = p.advance();
        // Stands in when the type is not an identifier; that token is reported and consumed, and
        // the clause is kept.
        std::string ty_name = "Error";
        if (ty.kind == TokenKind::Identifier) ty_name = ty.text();
        else p.push_expected_error(ty.span, "tipo de Error", ty.lexeme);
        clause.error_ty = SemaType::error_type(std::move(ty_name));
        // Must be read before take_name moves the cursor past the variable.
        clause.var_span = p.current().span;
        clause.var = take_name(p, "variable");
        p.match_kind(TokenKind::RParen);
        clause.body = parse_brace_block(p);
        node.catches.push_back(std::move(clause));
    }
    // Tested after all the catches, so a `catch` written behind `finally` is not part of this
    // statement.
    if (p.match_kind(TokenKind::KwFinally)) node.finally_body = parse_brace_block(p);
    return true;
}

TESVO_NOINLINE bool parse_declaration(Parser& p, bool is_const, StmtList& out) {
    out.emplace_back(parse_var_decl(p, is_const));
    return true;
}

TESVO_NOINLINE bool parse_while(Parser& p, StmtList& out) {
    const Token& kw = p.advance();
    Expr cond = parse_condition(p);
    std::optional<StmtList> body = parse_block(p, kw.span.line, kw.span.column);
    // The condition has been consumed by now, but no loop without a body is appended.
    if (!body) return false;
    out.emplace_back(Stmt::While{std::move(cond), std::move(*body), kw.span});
    return true;
}

// throw, emit, break and continue.
TESVO_NOINLINE bool parse_jump(Parser& p, StmtList& out) {
    const Token& kw = p.advance();
    switch (kw.kind) {
        case TokenKind::KwThrow: out.emplace_back(Stmt::Throw{parse_expression(p), kw.span}); break;
        case TokenKind::KwEmit: {
            ExprPtr value;
            // A value is read only after an Arrow token; a bare emit keeps a null value.
            if (p.match_kind(TokenKind::Arrow)) value = parse_expression_node(p);
            out.emplace_back(Stmt::Emit{std::move(value), kw.span});
            break;
        }
        case TokenKind::KwBreak: out.emplace_back(Stmt::Break{kw.span}); break;
        // Means continue, since parse_statement_into sends just four kinds here and the other
        // three are named above.
        default: out.emplace_back(Stmt::Continue{kw.span}); break;
    }
    return true;
}

// `case`/`default` outside a switch, `catch`/`finally` without a try: one
// diagnostic, and a stray clause's header and body go with it.
TESVO_NOINLINE bool misplaced_clause(Parser& p) {
    const Token& t = p.advance();
    if (t.kind == TokenKind::KwCase || t.kind == TokenKind::KwDefault) {
        // Only the keyword is consumed here; the label and what follows it are left to the caller.
        p.report_coded("'" + t.lexeme + "' fuera de un switch", t.span, ErrorCode::TQ25);
        return false;
    }
    p.report_coded("'" + t.lexeme + "' sin un bloque try previo", t.span, ErrorCode::TQ40);
    // Each part is skipped only if its opening bracket is at the cursor, as skip_balanced expects.
    // `finally` has no header, so for it the first test simply fails.
    if (p.check(TokenKind::LParen)) skip_balanced(p, TokenKind::LParen, TokenKind::RParen);
    if (p.check(TokenKind::LBrace)) skip_balanced(p, TokenKind::LBrace, TokenKind::RBrace);
    return false;
}

}  // namespace

// The parentheses are optional. After a missing `)` the expression already read is still returned,
// so the statement around it can go on.
Expr parse_condition(Parser& p) {
    if (!p.check(TokenKind::LParen)) return parse_expression(p);
    p.advance();
    Expr e = parse_expression(p);
    if (p.match_kind(TokenKind::RParen)) return e;
    p.push_expected_error(p.current().span, "')'", p.current().lexeme);
    size_t level = 0;
    // Moves to the `)` that closes the condition and consumes it. In `(a b(c) d)` the skip starts
    // at b, the inner pair takes level to 1 and back to 0, and the last `)` ends it. A `;` outside
    // inner parentheses also stops the skip but stays unread.
    while (!p.at_end()) {
        TokenKind k = p.current().kind;
        if (k == TokenKind::LParen) {
            ++level;
        } else if (k == TokenKind::RParen) {
            if (level == 0) {
                p.advance();
                break;
            }
            --level;
        } else if (k == TokenKind::Semicolon && level == 0) {
            break;
        }
        p.advance();
    }
    return e;
}

bool parse_statement_into(Parser& p, StmtList& out) {
    const Token& t = p.current();
    // Type words are tested before the switch, which has no cases for them.
    if (starts_declaration(t.kind)) return parse_declaration(p, false, out);
    switch (t.kind) {
        case TokenKind::KwConst: return parse_declaration(p, true, out);
        case TokenKind::Identifier: parse_simple_statement_into(p, t.text(), out); return true;
        // `self` is a keyword token, so its name is passed as a literal; `self.x = 1` then follows
        // the same path as any other name.
        case TokenKind::KwSelf: parse_simple_statement_into(p, "self", out); return true;
        case TokenKind::KwIf: return parse_if(p, out);
        case TokenKind::KwSwitch: return parse_switch(p, out);
        case TokenKind::KwWhile: return parse_while(p, out);
        case TokenKind::KwDo: return parse_do_while(p, out);
        case TokenKind::KwFor: return parse_for(p, out);
        case TokenKind::KwForeach: return parse_foreach(p, out);
        case TokenKind::KwTry: return parse_try(p, out);
        case TokenKind::KwThrow:
        case TokenKind::KwEmit:
        case TokenKind::KwBreak:
        case TokenKind::KwContinue: return parse_jump(p, out);
        case TokenKind::KwCase:
        case TokenKind::KwDefault:
        case TokenKind::KwCatch:
        case TokenKind::KwFinally: return misplaced_clause(p);
        default:
            // The token is reported but not consumed, so a caller that loops must step over it
            // itself.
            p.push_expected_error(t.span, "sentencia válida", t.lexeme);
            return false;
    }
}

std::optional<Stmt> parse_statement(Parser& p) {
    StmtList one;
    if (!parse_statement_into(p, one)) return std::nullopt;
    // A true result guarantees that the list is not empty, so front() may be read.
    return std::move(one.front());
}

}  // namespace tesvo
