// Variable declarations and the statements that start with a name:
// assignments (plain, compound, indexed, member), ++/--, console output and
// expression statements.
#include <utility>

#include "tesvo_parser/parser.hpp"

namespace tesvo {

namespace {

bool compound_op(TokenKind k, BinaryOp& op) {
    switch (k) {
        case TokenKind::PlusAssign: op = BinaryOp::Add; return true;
        case TokenKind::MinusAssign: op = BinaryOp::Sub; return true;
        case TokenKind::StarAssign: op = BinaryOp::Mul; return true;
        case TokenKind::SlashAssign: op = BinaryOp::Div; return true;
        case TokenKind::PercentAssign: op = BinaryOp::Mod; return true;
        case TokenKind::StarStarAssign: op = BinaryOp::Pow; return true;
        default: return false;
    }
}

bool is_assign_op(TokenKind k) {
    BinaryOp op;
    return k == TokenKind::Assign || compound_op(k, op);
}

Expr binary(BinaryOp op, Expr left, Expr right, Span span) {
    return Expr::Binary{op, ExprPtr(std::move(left)), ExprPtr(std::move(right)), span};
}

Stmt expression_statement(Parser& p) { return Stmt::ExprStmt{parse_expression(p)}; }

std::optional<ConsoleOp> console_method(const Token& t) {
    if (t.kind != TokenKind::Identifier) return std::nullopt;
    if (t.text == "print") return ConsoleOp::Print;
    if (t.text == "println") return ConsoleOp::Println;
    if (t.text == "clear") return ConsoleOp::Clear;
    if (t.text == "pause") return ConsoleOp::Pause;
    return std::nullopt;
}

Stmt parse_console_out(Parser& p, ConsoleOp op) {
    Span span = p.advance().span;
    p.advance();  // `.`
    const Token& method = p.advance();
    p.match_kind(TokenKind::LParen);
    std::vector<Expr> args;
    while (!p.check(TokenKind::RParen) && !p.at_end()) {
        args.push_back(parse_expression(p));
        if (!p.match_kind(TokenKind::Comma)) break;
    }
    p.match_kind(TokenKind::RParen);
    if (op == ConsoleOp::Clear && !args.empty())
        p.push_expected_error(method.span, "Console.clear() sin argumentos", "clear");
    if (op == ConsoleOp::Pause && args.size() >= 2)
        p.push_expected_error(method.span, "Console.pause() o Console.pause(mensaje)", "pause");
    return Stmt::Console{op, std::move(args), span};
}

// `name =`, `name :=` and `name op= value`.
Stmt parse_variable_assign(Parser& p, std::string target) {
    Span ts = p.advance().span;
    const Token& op_tok = p.advance();
    Expr rhs = parse_expression(p);
    BinaryOp op;
    Expr value = compound_op(op_tok.kind, op)
                     ? binary(op, Expr::Var{target, ts}, std::move(rhs), op_tok.span)
                     : std::move(rhs);
    p.match_kind(TokenKind::Semicolon);
    return Stmt::Assign{std::move(target), std::nullopt, std::nullopt, std::move(value),
                        op_tok.span, ts};
}

Stmt parse_increment(Parser& p, std::string target) {
    Span ts = p.advance().span;
    const Token& op_tok = p.advance();
    BinaryOp op = op_tok.kind == TokenKind::PlusPlus ? BinaryOp::Add : BinaryOp::Sub;
    Expr value = binary(op, Expr::Var{target, ts}, Expr::IntLit{1, op_tok.span}, op_tok.span);
    return Stmt::Assign{std::move(target), std::nullopt, std::nullopt, std::move(value),
                        op_tok.span, ts};
}

// `name[i]... op value`. When no assignment operator follows the indexes,
// the statement is an expression read again from its first token (so
// `a[0].push(x)` stays a method call); `a[i]++` and `a[i]--` step by one.
Stmt parse_indexed_assign(Parser& p, std::string target) {
    const size_t start = p.pos;
    const size_t errors_before = p.errors.size();
    const size_t quiet_before = p.quiet_pos;
    Span ts = p.advance().span;
    std::vector<Expr> indices;
    while (p.match_kind(TokenKind::LBracket)) {
        indices.push_back(parse_expression(p));
        p.match_kind(TokenKind::RBracket);
    }
    const TokenKind k = p.current().kind;
    BinaryOp op = BinaryOp::Add;
    const bool plain = k == TokenKind::Assign;
    const bool step = k == TokenKind::PlusPlus || k == TokenKind::MinusMinus;
    if (!plain && !step && !compound_op(k, op)) {
        p.pos = start;
        p.errors.resize(errors_before);
        p.quiet_pos = quiet_before;
        return expression_statement(p);
    }
    Span os = p.advance().span;
    Expr lhs;
    if (!plain) {
        lhs = Expr::Var{target, ts};
        for (const Expr& idx : indices) {
            Span s = idx.span();
            lhs = Expr::Index{ExprPtr(std::move(lhs)), ExprPtr(Expr(idx)), s};
        }
    }
    Expr value;
    if (step) {
        op = k == TokenKind::PlusPlus ? BinaryOp::Add : BinaryOp::Sub;
        value = binary(op, std::move(lhs), Expr::IntLit{1, os}, os);
    } else {
        Expr rhs = parse_expression(p);
        value = plain ? std::move(rhs) : binary(op, std::move(lhs), std::move(rhs), os);
        p.match_kind(TokenKind::Semicolon);
    }
    return Stmt::Assign{std::move(target), std::move(indices), std::nullopt, std::move(value), os,
                        ts};
}

// `name.member op value`: one member level only.
Stmt parse_member_assign(Parser& p, std::string target) {
    Span ts = p.advance().span;
    p.advance();  // `.`
    const Token& member = p.advance();
    const Token& op_tok = p.advance();
    Expr rhs = parse_expression(p);
    BinaryOp op;
    Expr value;
    if (compound_op(op_tok.kind, op)) {
        Expr lhs = Expr::Member{ExprPtr(Expr::Var{target, ts}), member.text, member.span};
        value = binary(op, std::move(lhs), std::move(rhs), op_tok.span);
    } else {
        value = std::move(rhs);
    }
    p.match_kind(TokenKind::Semicolon);
    MemberTarget mt{Expr::Var{target, ts}, member.text};
    return Stmt::Assign{std::move(target), std::nullopt, std::move(mt), std::move(value),
                        op_tok.span, ts};
}

}  // namespace

Stmt::VarDecl parse_var_decl(Parser& p, bool is_const) {
    Stmt::VarDecl d;
    Span const_span;
    if (is_const) const_span = p.advance().span;
    d.ty = parse_type(p);
    d.span = is_const ? const_span : p.previous().span;
    const Token& name = p.advance();
    d.name_span = name.span;
    if (name.kind == TokenKind::Identifier) {
        d.name = name.text;
    } else {
        p.push_expected_error(name.span, "identificador", name.lexeme);
        d.name = name.lexeme;
    }
    while (p.match_kind(TokenKind::LBracket)) {
        if (p.match_kind(TokenKind::RBracket)) {
            d.dims.emplace_back();
            continue;
        }
        d.dims.emplace_back(parse_expression(p));
        p.match_kind(TokenKind::RBracket);
    }
    if (d.dims.empty() && d.ty.is(TypeKind::Vector) && p.match_kind(TokenKind::LParen)) {
        d.size_arg = ExprPtr(parse_expression(p));
        p.match_kind(TokenKind::RParen);
    }
    if (p.match_kind(TokenKind::Assign)) d.init = ExprPtr(parse_expression(p));
    bool terminated = true;
    if (!d.init && !d.size_arg && d.dims.empty()) {
        if (!p.match_kind(TokenKind::Semicolon)) {
            p.push_expected_error(p.current().span, "';' después de declaración sin inicializador",
                                  p.current().lexeme);
            terminated = false;
        }
    }
    if (terminated) p.match_kind(TokenKind::Semicolon);
    d.is_const = is_const;
    d.is_auto = d.ty.is(TypeKind::Auto);
    if (d.is_auto && !d.init)
        p.report_coded("'auto " + d.name + "' debe inicializarse en su declaración",
                       is_const ? const_span : d.name_span, ErrorCode::TQ08);
    if (is_const && !d.init)
        p.report_coded("la constante '" + d.name + "' debe inicializarse en su declaración",
                       const_span, ErrorCode::TQ06);
    return d;
}

std::optional<Stmt> parse_simple_statement(Parser& p, std::string_view name) {
    const TokenKind k1 = p.peek_at(1);
    if (name == "Console" && k1 == TokenKind::Dot) {
        if (std::optional<ConsoleOp> op = console_method(p.peek_token(2)))
            return parse_console_out(p, *op);
    }
    std::string target(name);
    switch (k1) {
        case TokenKind::Assign:
        case TokenKind::ColonAssign:
        case TokenKind::PlusAssign:
        case TokenKind::MinusAssign:
        case TokenKind::StarAssign:
        case TokenKind::SlashAssign:
        case TokenKind::PercentAssign:
        case TokenKind::StarStarAssign:
            return parse_variable_assign(p, std::move(target));
        case TokenKind::PlusPlus:
        case TokenKind::MinusMinus:
            return parse_increment(p, std::move(target));
        case TokenKind::LBracket:
            return parse_indexed_assign(p, std::move(target));
        case TokenKind::Dot:
            if (p.peek_at(2) == TokenKind::Identifier && is_assign_op(p.peek_at(3)))
                return parse_member_assign(p, std::move(target));
            return expression_statement(p);
        case TokenKind::Identifier:
        case TokenKind::Less:
            return Stmt(parse_var_decl(p, false));
        default:
            return expression_statement(p);
    }
}

}  // namespace tesvo
