// Variable declarations and the statements that start with a name:
// assignments (plain, compound, indexed, member), ++/--, console output and
// expression statements.
#include <utility>

#include "tesvo_parser/parser_internal.hpp"

namespace tesvo {

namespace {

// Turns a variable declaration, or a statement that starts with a name, into one node at the end
// of the caller's list. parse_simple_statement_into chooses the routine by lookahead and consumes
// nothing itself, so the chosen routine starts with the cursor on the name. Compound and step
// forms have no node of their own: `x += 2` and `x++` become assignments whose value is a Binary
// that reads the target again. compound_op supplies the operator for the compound forms and leaves
// op untouched when it returns false.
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

// The operator itself is thrown away; the caller only needs to know that an assignment follows.
// `:=` is not in this set.
bool is_assign_op(TokenKind k) {
    BinaryOp op;
    return k == TokenKind::Assign || compound_op(k, op);
}

// Takes the expression and no `;` of its own.
TESVO_NOINLINE void expression_statement(Parser& p, StmtList& out) {
    out.emplace_back(Stmt::ExprStmt{parse_expression(p)});
}

// Any other method name gives nullopt, and the statement then goes through the ordinary rules for
// a name followed by a dot.
std::optional<ConsoleOp> console_method(const Token& t) {
    if (t.kind != TokenKind::Identifier) return std::nullopt;
    if (t.text() == "print") return ConsoleOp::Print;
    if (t.text() == "println") return ConsoleOp::Println;
    if (t.text() == "clear") return ConsoleOp::Clear;
    if (t.text() == "pause") return ConsoleOp::Pause;
    return std::nullopt;
}

TESVO_NOINLINE void parse_console_out(Parser& p, ConsoleOp op, StmtList& out) {
    Span span = p.advance().span;
    p.advance();  // `.`
    const Token& method = p.advance();
    p.match_kind(TokenKind::LParen);
    std::vector<Expr> args;
    // The closing parenthesis is tested again after each comma, so `print(a, )` ends with one
    // argument.
    while (!p.check(TokenKind::RParen) && !p.at_end()) {
        args.push_back(parse_expression(p));
        if (!p.match_kind(TokenKind::Comma)) break;
    }
    p.match_kind(TokenKind::RParen);
    // A wrong argument count is reported at the method name, but the statement is still appended
    // with its arguments.
    if (op == ConsoleOp::Clear && !args.empty())
        p.push_expected_error(method.span, "Console.clear() sin argumentos", "clear");
    if (op == ConsoleOp::Pause && args.size() >= 2)
        p.push_expected_error(method.span, "Console.pause() o Console.pause(mensaje)", "pause");
    out.emplace_back(Stmt::Console{op, std::move(args), span});
}

// `name =`, `name :=` and `name op= value`.
TESVO_NOINLINE void parse_variable_assign(Parser& p, std::string_view target, StmtList& out) {
    Span ts = p.advance().span;
    const Token& op_tok = p.advance();
    // The right side is parsed before the node is appended, and nothing is appended afterwards, so
    // `a` stays valid while its value is rewritten below.
    Stmt::Assign& a = out.emplace_back(Stmt::Assign{std::string(target), std::nullopt, std::nullopt,
                                                    parse_expression(p), op_tok.span, ts})
                          .as<Stmt::Assign>();
    BinaryOp op;
    if (compound_op(op_tok.kind, op))
        a.value.node = Expr::Binary{op, node_of(Expr::Var{a.target, ts}), node_of(std::move(a.value)),
                                    op_tok.span};
    p.match_kind(TokenKind::Semicolon);
}

// `i--` becomes `i = i - 1`, where the literal 1 takes the operator's span because it has no
// source text of its own. No `;` is consumed.
TESVO_NOINLINE void parse_increment(Parser& p, std::string_view target, StmtList& out) {
    Span ts = p.advance().span;
    const Token& op_tok = p.advance();
    BinaryOp op = op_tok.kind == TokenKind::PlusPlus ? BinaryOp::Add : BinaryOp::Sub;
    Expr value = Expr::Binary{op, node_of(Expr::Var{std::string(target), ts}),
                              node_of(Expr::IntLit{1, op_tok.span}), op_tok.span};
    out.emplace_back(Stmt::Assign{std::string(target), std::nullopt, std::nullopt, std::move(value),
                                  op_tok.span, ts});
}

// `name[i]... op value`. When no assignment operator follows the indexes,
// the statement is an expression read again from its first token (so
// `a[0].push(x)` stays a method call); `a[i]++` and `a[i]--` step by one.
TESVO_NOINLINE void parse_indexed_assign(Parser& p, std::string_view target, StmtList& out) {
    // These three values are what a second reading must restore: the cursor, the number of errors
    // and the quiet position.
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
    // compound_op is asked last and sets op only when it matches; a plain assignment never uses
    // op, and a step sets it further down.
    if (!plain && !step && !compound_op(k, op)) {
        p.pos = start;
        // Errors found inside the indexes are dropped here because the second reading will report
        // them again. Restoring quiet_pos makes that reading report under the same conditions as
        // the first. Going back also needs the tokens from start onwards to be still held.
        p.errors.resize(errors_before);
        p.quiet_pos = quiet_before;
        expression_statement(p, out);
        return;
    }
    Span os = p.advance().span;
    Expr lhs;
    if (!plain) {
        lhs = Expr::Var{std::string(target), ts};
        // Wraps the name from the inside out: for `a[i][j] += 2`, lhs goes from a to Index(a, i)
        // to Index(Index(a, i), j). The indexes are copied, since the originals are moved into the
        // assignment as its target.
        for (const Expr& idx : indices) {
            Span s = idx.span();
            // The old lhs has to be moved out before lhs.node is overwritten, as it becomes the
            // child of the new node.
            ExprPtr inner = node_of(std::move(lhs));
            lhs.node = Expr::Index{std::move(inner), node_of(idx), s};
        }
    }
    Expr value;
    if (step) {
        op = k == TokenKind::PlusPlus ? BinaryOp::Add : BinaryOp::Sub;
        value = binary_node(op, std::move(lhs), Expr::IntLit{1, os}, os);
    } else {
        Expr rhs = parse_expression(p);
        value = plain ? std::move(rhs) : binary_node(op, std::move(lhs), std::move(rhs), os);
        p.match_kind(TokenKind::Semicolon);
    }
    out.emplace_back(Stmt::Assign{std::string(target), std::move(indices), std::nullopt,
                                  std::move(value), os, ts});
}

// `name.member++` / `name.member--` standing alone as a statement: the
// `++` ends the statement (a `;`, a `}`, the end, or a new line follows).
// Anything else (`p.x++ * 2`) stays an expression, as before.
bool is_member_step(const Parser& p) {
    // Counted from the name at 0, the dot is 1, the member 2, the operator 3 and the token after
    // it 4. Near the end of input the lookahead yields Eof, which also counts as an end.
    const TokenKind k = p.peek_at(3);
    if (k != TokenKind::PlusPlus && k != TokenKind::MinusMinus) return false;
    const Token& after = p.peek_token(4);
    return after.kind == TokenKind::Semicolon || after.kind == TokenKind::RBrace ||
           after.kind == TokenKind::Eof || after.span.line > p.peek_token(3).span.line;
}

// `name.member op value` and `name.member++`/`--`: one member level only.
TESVO_NOINLINE void parse_member_assign(Parser& p, std::string_view target, StmtList& out) {
    Span ts = p.advance().span;
    p.advance();  // `.`
    const Token& member = p.advance();
    const Token& op_tok = p.advance();
    const bool step = op_tok.kind == TokenKind::PlusPlus || op_tok.kind == TokenKind::MinusMinus;
    Expr rhs = step ? Expr(Expr::IntLit{1, op_tok.span}) : parse_expression(p);
    // Settles the operator for a step; a compound token replaces it in the test below, and a plain
    // `=` leaves it unused.
    BinaryOp op = op_tok.kind == TokenKind::MinusMinus ? BinaryOp::Sub : BinaryOp::Add;
    Expr value;
    if (step || compound_op(op_tok.kind, op)) {
        // `p.x += 2` is stored with target p, member x and the value Add(p.x, 2), so the member
        // appears once as the place written and once as a value read.
        Expr lhs = Expr::Member{node_of(Expr::Var{std::string(target), ts}), member.text(), member.span};
        value = binary_node(op, std::move(lhs), std::move(rhs), op_tok.span);
    } else {
        value = std::move(rhs);
    }
    // A step takes no `;`, like `x++` and `a[i]++`.
    if (!step) p.match_kind(TokenKind::Semicolon);
    MemberTarget mt{Expr::Var{std::string(target), ts}, member.text()};
    out.emplace_back(Stmt::Assign{std::string(target), std::nullopt, std::move(mt), std::move(value),
                                  op_tok.span, ts});
}

TESVO_NOINLINE void declaration_into(Parser& p, StmtList& out) {
    out.emplace_back(parse_var_decl(p, false));
}

}  // namespace

// Starts on `const` when is_const is set, otherwise on the type. Problems are reported without
// giving up, so the caller gets a declaration in every case.
Stmt::VarDecl parse_var_decl(Parser& p, bool is_const) {
    Stmt::VarDecl d;
    Span const_span;
    if (is_const) const_span = p.advance().span;
    d.ty = parse_type(p);
    // Without `const` the span is that of the last token of the type, because previous() is read
    // right after parse_type.
    d.span = is_const ? const_span : p.previous().span;
    const Token& name = p.advance();
    d.name_span = name.span;
    if (name.kind == TokenKind::Identifier) {
        d.name = name.text();
    } else {
        p.push_expected_error(name.span, "identificador", name.lexeme);
        d.name = name.lexeme;
    }
    while (p.match_kind(TokenKind::LBracket)) {
        if (p.match_kind(TokenKind::RBracket)) {
            // An empty pair of brackets adds a null entry, so `int a[][3]` has two dims, the first
            // without a size.
            d.dims.emplace_back();
            continue;
        }
        d.dims.push_back(parse_expression_node(p));
        p.match_kind(TokenKind::RBracket);
    }
    // A parenthesised size is read only for a Vector without bracket dims, as in `Vector<int>
    // v(10)`.
    if (d.dims.empty() && d.ty.is(TypeKind::Vector) && p.match_kind(TokenKind::LParen)) {
        d.size_arg = parse_expression_node(p);
        p.match_kind(TokenKind::RParen);
    }
    if (p.match_kind(TokenKind::Assign)) d.init = parse_expression_node(p);
    bool terminated = true;
    // A bare declaration such as `int x` must have its `;`. With an initializer, a size or dims
    // the `;` is optional.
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
    // Both checks look at the initializer alone, so dims or a size do not satisfy them. `const
    // auto x;` fails both and is reported under both codes, here at `const` rather than at the
    // name.
    if (d.is_auto && !d.init)
        p.report_coded("'auto " + d.name + "' debe inicializarse en su declaración",
                       is_const ? const_span : d.name_span, ErrorCode::TQ08);
    if (is_const && !d.init)
        p.report_coded("la constante '" + d.name + "' debe inicializarse en su declaración",
                       const_span, ErrorCode::TQ06);
    return d;
}

void parse_simple_statement_into(Parser& p, std::string_view name, StmtList& out) {
    const TokenKind k1 = p.peek_at(1);
    // Tested before the switch, whose Dot case would otherwise read a console call as an
    // expression.
    if (name == "Console" && k1 == TokenKind::Dot) {
        if (std::optional<ConsoleOp> op = console_method(p.peek_token(2)))
            return parse_console_out(p, *op, out);
    }
    switch (k1) {
        case TokenKind::Assign:
        case TokenKind::ColonAssign:
        case TokenKind::PlusAssign:
        case TokenKind::MinusAssign:
        case TokenKind::StarAssign:
        case TokenKind::SlashAssign:
        case TokenKind::PercentAssign:
        case TokenKind::StarStarAssign:
            return parse_variable_assign(p, name, out);
        case TokenKind::PlusPlus:
        case TokenKind::MinusMinus:
            return parse_increment(p, name, out);
        case TokenKind::LBracket:
            return parse_indexed_assign(p, name, out);
        case TokenKind::Dot:
            // Needs an identifier after the dot and the operator right behind it, so `a.b.c = 1`
            // is handed to the expression parser.
            if (p.peek_at(2) == TokenKind::Identifier && (is_assign_op(p.peek_at(3)) || is_member_step(p)))
                return parse_member_assign(p, name, out);
            return expression_statement(p, out);
        // A name followed by another name or by `<` is read as a type, as in `Shape s` or
        // `Vector<int> v`. A statement that begins `a < b` therefore takes this path too.
        case TokenKind::Identifier:
        case TokenKind::Less:
            return declaration_into(p, out);
        default:
            return expression_statement(p, out);
    }
}

// front() relies on the routines above: whichever one is chosen appends exactly one statement,
// even after reporting errors.
std::optional<Stmt> parse_simple_statement(Parser& p, std::string_view name) {
    StmtList one;
    parse_simple_statement_into(p, name, one);
    return std::move(one.front());
}

}  // namespace tesvo
