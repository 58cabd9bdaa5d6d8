// Expressions: the ternary, the binary-operator chain, prefix and postfix
// operators, primaries, collection literals, fs-strings and Console.input.
#include <utility>

#include "tesvo_lexer/lexer.hpp"
#include "tesvo_parser/parser_internal.hpp"
#include "tesvo_parser/parser.hpp"

namespace tesvo {

namespace {

// Binding strength of the left-associative binary operators; 0 for any
// other token. `**` and the prefix operators are handled apart.
int binary_prec(TokenKind k, BinaryOp& op) {
    // Higher numbers bind tighter: `a || b && c == d` groups as `a || (b && (c == d))`. `op` is
    // written only when the result is nonzero.
    switch (k) {
        case TokenKind::OrOr: op = BinaryOp::Or; return 2;
        case TokenKind::AndAnd: op = BinaryOp::And; return 3;
        case TokenKind::EqEq: op = BinaryOp::Eq; return 4;
        case TokenKind::NotEq: op = BinaryOp::Ne; return 4;
        case TokenKind::Less: op = BinaryOp::Lt; return 5;
        case TokenKind::LessEq: op = BinaryOp::Le; return 5;
        case TokenKind::Greater: op = BinaryOp::Gt; return 5;
        case TokenKind::GreaterEq: op = BinaryOp::Ge; return 5;
        case TokenKind::Plus: op = BinaryOp::Add; return 6;
        case TokenKind::Minus: op = BinaryOp::Sub; return 6;
        case TokenKind::Star: op = BinaryOp::Mul; return 7;
        case TokenKind::Slash: op = BinaryOp::Div; return 7;
        case TokenKind::Percent: op = BinaryOp::Mod; return 7;
        default: return 0;
    }
}

// Replaces the top two operands and the top operator with one Binary node, leaving each stack one
// shorter. The operand pushed last is the right one; the left one's slot is reused for the result.
void reduce_top(Parser& p) {
    PendingOp top = p.op_stack.back();
    p.op_stack.pop_back();
    ExprPtr right = std::move(p.operand_stack.back());
    p.operand_stack.pop_back();
    ExprPtr& left = p.operand_stack.back();
    left = node_of(Expr::Binary{top.op, std::move(left), std::move(right), top.span});
}

Expr parse_power(Parser& p);

// Levels `||` down to `* / %`, all left-associative, read with one loop and
// the parser's operand stacks, so a million-term chain needs no recursion.
// `result` holds the first operand and becomes the whole chain.
TESVO_NOINLINE void continue_binary_chain(Parser& p, Expr& result, BinaryOp op, int prec) {
    // The stacks are shared with chains nested inside an operand. While `2 * 3` in `1 + (2 * 3)`
    // is read, the outer `+` lies below op_base, and this bound keeps the inner chain from
    // reducing it.
    const size_t op_base = p.op_stack.size();
    p.operand_stack.push_back(node_of(std::move(result)));
    // For `1 - 2 * 3 + 4`: `*` (7) does not reduce the waiting `-` (6), so both wait. Then `+` (6)
    // reduces `*` and, because the test is >=, also `-`, leaving `1 - (2 * 3)` as the left operand
    // of `+`. Using > instead would make equal operators group to the right.
    while (prec != 0) {
        while (p.op_stack.size() > op_base && p.op_stack.back().prec >= prec) reduce_top(p);
        p.op_stack.push_back(PendingOp{op, prec, p.advance().span});
        // The value returned by parse_power is constructed directly in the heap node, with no
        // temporary Expr to move from.
        p.operand_stack.push_back(ExprPtr::adopt(std::unique_ptr<Expr>(new Expr(parse_power(p)))));
        prec = binary_prec(p.current().kind, op);
    }
    while (p.op_stack.size() > op_base + 1) reduce_top(p);
    // The last operator is reduced straight into `result` instead of through reduce_top, which
    // saves allocating a node only to unpack it. At least one operator is present because callers
    // enter with a nonzero `prec`. Afterwards both stacks are back at their size on entry.
    PendingOp top = p.op_stack.back();
    p.op_stack.pop_back();
    ExprPtr right = std::move(p.operand_stack.back());
    p.operand_stack.pop_back();
    ExprPtr left = std::move(p.operand_stack.back());
    p.operand_stack.pop_back();
    result.node = Expr::Binary{top.op, std::move(left), std::move(right), top.span};
}

// Operand placeholder where the nesting limit cut the input.
TESVO_NOINLINE ExprPtr cut_node(const Parser& p) { return node_of(Expr::IntLit{0, p.current().span}); }

// A ternary branch: a whole expression, one nesting level down.
TESVO_NOINLINE ExprPtr parse_branch(Parser& p) {
    NestingGuard guard(p);
    if (!guard.ok()) return cut_node(p);
    return parse_expression_node(p);
}

Expr parse_power(Parser& p) {
    // Prefix operators are read before `**` is looked for, so `-2 ** 2` is `(-2) ** 2`.
    Expr result = parse_unary(p);
    if (p.check(TokenKind::StarStar)) {
        Span span = p.advance().span;
        NestingGuard guard(p);
        // The right side is read by parse_power itself, which makes `**` group to the right: `2 **
        // 3 ** 2` is `2 ** (3 ** 2)`. Each further `**` recurses, hence the nesting level.
        ExprPtr right = guard.ok()
                            ? ExprPtr::adopt(std::unique_ptr<Expr>(new Expr(parse_power(p))))
                            : cut_node(p);
        ExprPtr left = node_of(std::move(result));
        result.node = Expr::Binary{BinaryOp::Pow, std::move(left), std::move(right), span};
    }
    return result;
}

// Tokens that can only follow an expression: a missing operand before one
// of them becomes IntLit 0 at its position, and the token stays.
bool ends_expression(TokenKind k) {
    switch (k) {
        case TokenKind::KwIf: case TokenKind::KwElse: case TokenKind::KwCase:
        case TokenKind::KwDefault: case TokenKind::KwWhile: case TokenKind::KwDo:
        case TokenKind::KwIn: case TokenKind::KwStep: case TokenKind::FatArrow:
        case TokenKind::Swap: case TokenKind::DotDot: case TokenKind::DotDotDot:
        case TokenKind::Comma: case TokenKind::Colon: case TokenKind::RParen:
        case TokenKind::RBrace: case TokenKind::RBracket: case TokenKind::Semicolon:
            return true;
        default:
            return false;
    }
}

// Name of a type keyword used as a conversion or module name.
const char* type_keyword_name(TokenKind k) {
    switch (k) {
        case TokenKind::KwInt: return "int";
        case TokenKind::KwShort: return "short";
        case TokenKind::KwLong: return "long";
        case TokenKind::KwFloat: return "float";
        case TokenKind::KwDouble: return "double";
        case TokenKind::KwChar: return "char";
        case TokenKind::KwString: return "string";
        case TokenKind::KwBool: return "bool";
        case TokenKind::KwVoid: return "void";
        default: return nullptr;
    }
}

// Arguments up to `)` (consumed when present); a trailing comma adds none.
TESVO_NOINLINE std::vector<Expr> parse_arguments(Parser& p) {
    std::vector<Expr> args;
    // Each pass either consumes a comma or leaves the loop, so a token that parse_expression does
    // not consume cannot hold it here. `f(,a)` yields two arguments, the first a reported 0.
    while (!p.check(TokenKind::RParen) && !p.at_end()) {
        args.push_back(parse_expression(p));
        if (!p.match_kind(TokenKind::Comma)) break;
    }
    p.match_kind(TokenKind::RParen);
    args.shrink_to_fit();  // three arguments would otherwise hold room for four
    return args;
}

TESVO_NOINLINE Expr parse_group(Parser& p) {
    // Copied before the guard, which on overflow moves the parser past the group. The guard in
    // turn must come before advance(), since it recognises the group by its opening token.
    Span span = p.current().span;
    NestingGuard guard(p);
    if (!guard.ok()) return Expr::IntLit{0, span};
    p.advance();
    ExprPtr inner = parse_expression_node(p);
    p.match_kind(TokenKind::RParen);
    return Expr::Group{std::move(inner), span};
}

TESVO_NOINLINE Expr parse_bracket_literal(Parser& p) {
    Expr result = Expr::CollectionLit{{}, {}, false, p.current().span};
    // `lit` refers into `result`, so `result` must not be given another node while the items are
    // read.
    auto& lit = result.as<Expr::CollectionLit>();
    NestingGuard guard(p);
    if (!guard.ok()) return result;
    p.advance();
    while (!p.check(TokenKind::RBracket) && !p.at_end()) {
        lit.items.push_back(parse_expression(p));
        if (!p.match_kind(TokenKind::Comma)) break;
    }
    p.match_kind(TokenKind::RBracket);
    return result;
}

TESVO_NOINLINE Expr parse_brace_literal(Parser& p) {
    Expr result = Expr::CollectionLit{{}, {}, true, p.current().span};
    auto& lit = result.as<Expr::CollectionLit>();
    NestingGuard guard(p);
    if (!guard.ok()) return result;
    p.advance();
    // Plain elements and `key: value` pairs are sorted one by one: `{a: 1, b}` ends with one entry
    // and `b` in items. An empty `{}` leaves both lists empty.
    while (!p.check(TokenKind::RBrace) && !p.at_end()) {
        lit.items.push_back(parse_expression(p));
        if (p.match_kind(TokenKind::Colon)) {
            // The element read was a key: it moves to the entries with its value.
            auto& entry = lit.entries.emplace_back(std::move(lit.items.back()), Expr());
            lit.items.pop_back();
            entry.second = parse_expression(p);
        }
        if (!p.match_kind(TokenKind::Comma)) break;
    }
    p.match_kind(TokenKind::RBrace);
    return result;
}

// Each interpolation is lexed and parsed on its own, from its position in
// the file; its diagnostics are re-reported at the fs-string token.
TESVO_NOINLINE Expr parse_fstring(Parser& p) {
    const Token& tok = p.current();
    Expr::FString fs;
    fs.span = tok.span;
    // The whole fs-string is a single token, so there is no group to skip. advance() comes before
    // the ok() test so that the token is consumed on overflow too.
    NestingGuard guard(p, Parser::Skip::None);
    p.advance();
    if (!guard.ok()) return fs;
    fs.parts.reserve(tok.fstring().size());
    for (const FStringSegment& seg : tok.fstring()) {
        FStringPart part;
        if (!seg.is_interp) {
            part.text = seg.text;
        } else if (seg.text.empty()) {
            Diagnostic d;
            d.message = "interpolación vacía en fs\"...\"";
            d.span = tok.span;
            d.code = ErrorCode::TQ90;
            p.errors.push_back(std::move(d));
        } else {
            LexResult lex = tokenize(seg.text, seg.span);
            // Starting at p.depth makes kMaxNesting one limit for the whole nest; counting from 0
            // would let fs-strings inside interpolations recurse past it.
            Parser inner(std::move(lex.tokens), p.depth);
            part.expr = parse_expression_node(inner);
            for (Diagnostic& d : inner.errors) {
                d.help.reset();
                d.span = tok.span;
                // TQ54 is passed on as a warning and every other code as an error, whatever
                // severity the inner parser gave it.
                d.severity = d.code == ErrorCode::TQ54 ? Severity::Warning : Severity::Error;
                p.errors.push_back(std::move(d));
            }
            part.is_interp = true;
            part.span = tok.span;
        }
        fs.parts.push_back(std::move(part));
    }
    return fs;
}

// `Console.` followed by a name: only `input(` is an expression.
TESVO_NOINLINE Expr parse_console_form(Parser& p) {
    Span console_span = p.advance().span;
    p.advance();  // the `.`
    const Token& name = p.advance();
    // The view points into the token's own storage, which stays in place while later tokens are
    // scanned.
    std::string_view method = name.kind == TokenKind::Identifier ? std::string_view(name.text())
                                                                 : std::string_view(name.lexeme);
    if (method == "input" && p.check(TokenKind::LParen)) return parse_console_input(p, console_span);
    // The name is already consumed here, and the empty literal takes the place of the operand. A
    // following `(` is then read by the postfix chain as a call on that literal.
    p.push_expected_error(console_span, "uso válido de Console", "Console");
    return Expr::StringLit{std::string(), console_span};
}

TESVO_NOINLINE Expr parse_atom(Parser& p) {
    // `t` is still used after advance() in the cases below; that works because advancing neither
    // moves nor frees tokens.
    const Token& t = p.current();
    switch (t.kind) {
        case TokenKind::IntLiteral: p.advance(); return Expr::IntLit{t.int_value, t.span};
        case TokenKind::FloatLiteral: p.advance(); return Expr::FloatLit{t.float_value, t.span};
        case TokenKind::DoubleLiteral: p.advance(); return Expr::DoubleLit{t.double_value, t.span};
        case TokenKind::CharLiteral: p.advance(); return Expr::CharLit{t.char_value, t.span};
        case TokenKind::StringLiteral: p.advance(); return Expr::StringLit{t.text(), t.span};
        case TokenKind::FStringLiteral: return parse_fstring(p);
        case TokenKind::KwTrue: p.advance(); return Expr::BoolLit{true, t.span};
        case TokenKind::KwFalse: p.advance(); return Expr::BoolLit{false, t.span};
        case TokenKind::KwSelf: p.advance(); return Expr::Var{"self", t.span};
        case TokenKind::Identifier:
            // `Console` is special only directly before a dot; elsewhere it is an ordinary
            // variable name.
            if (t.text() == "Console" && p.peek_next() == TokenKind::Dot) return parse_console_form(p);
            p.advance();
            return Expr::Var{t.text(), t.span};
        default: break;
    }
    if (const char* name = type_keyword_name(t.kind)) {
        p.advance();
        // A type keyword counts as an operand only in forms such as `int(x)` or `string.name`,
        // where it becomes a Var with the keyword's spelling.
        if (p.check(TokenKind::LParen) || p.check(TokenKind::Dot)) return Expr::Var{name, t.span};
        p.push_expected_error(t.span, "expresión", t.lexeme);
        return Expr::StringLit{std::string(), t.span};
    }
    // Leaving the token lets the enclosing construct match it. In `(1 + )` the missing operand
    // becomes 0 and parse_group still finds its `)`.
    if (ends_expression(t.kind)) {
        p.report_missing_expression();
        return Expr::IntLit{0, t.span};
    }
    // An unexpected token of any other kind is consumed, so the parser moves on instead of meeting
    // it again.
    p.advance();
    p.push_expected_error(t.span, "expresión", t.lexeme);
    return Expr::StringLit{std::string(), t.span};
}

bool is_postfix(TokenKind k) {
    return k == TokenKind::Dot || k == TokenKind::LBracket || k == TokenKind::LParen ||
           k == TokenKind::PlusPlus || k == TokenKind::MinusMinus;
}

// The nesting forms are dispatched here so that the recursion through them
// does not carry parse_atom's frame.
Expr start_primary(Parser& p) {
    switch (p.current().kind) {
        case TokenKind::LParen: return parse_group(p);
        case TokenKind::LBracket: return parse_bracket_literal(p);
        case TokenKind::LBrace: return parse_brace_literal(p);
        default: return parse_atom(p);
    }
}

// Member, index, call, ++ and -- steps, left to right. Every step deepens
// the tree by one, so each holds a nesting level until the chain ends.
TESVO_NOINLINE void parse_postfix_chain(Parser& p, Expr& result) {
    uint32_t steps = 0;
    while (is_postfix(p.current().kind)) {
        // Counted before enter_nesting, because a refused level is still added to p.depth and has
        // to be given back below.
        ++steps;
        if (!p.enter_nesting(Parser::Skip::Rest)) break;
        const Token& t = p.advance();
        switch (t.kind) {
            case TokenKind::Dot: {
                const Token& name = p.advance();
                std::string member;
                if (name.kind == TokenKind::Identifier) {
                    member = name.text();
                } else {
                    p.push_expected_error(name.span, "miembro (identificador)", name.lexeme);
                    member = name.lexeme;
                }
                ExprPtr target = node_of(std::move(result));
                result.node = Expr::Member{std::move(target), std::move(member), name.span};
                break;
            }
            case TokenKind::LBracket: {
                ExprPtr index = parse_expression_node(p);
                p.match_kind(TokenKind::RBracket);
                // Read before `index` is moved into the new node.
                Span span = index->span();
                ExprPtr target = node_of(std::move(result));
                result.node = Expr::Index{std::move(target), std::move(index), span};
                break;
            }
            case TokenKind::LParen: {
                Span span{t.span.line, t.span.column, 1};
                std::vector<Expr> args = parse_arguments(p);
                ExprPtr callee = node_of(std::move(result));
                result.node = Expr::Call{std::move(callee), std::move(args), span};
                break;
            }
            default: {
                // In an expression `x++` is built as the Binary `x + 1` and `x--` as `x - 1`, with
                // the operator's span on both the literal and the node.
                BinaryOp op = t.kind == TokenKind::PlusPlus ? BinaryOp::Add : BinaryOp::Sub;
                ExprPtr left = node_of(std::move(result));
                result.node =
                    Expr::Binary{op, std::move(left), node_of(Expr::IntLit{1, t.span}), t.span};
                break;
            }
        }
    }
    // Gives back all levels at once: `f(a).b[c]` took three steps and so subtracts 3.
    p.depth -= steps;
}

// `result` is the condition; the branches follow the `=>`.
TESVO_NOINLINE void finish_ternary(Parser& p, Expr& result) {
    p.advance();
    ExprPtr then_branch = parse_branch(p);
    p.match_kind(TokenKind::Swap);
    // The else branch is a whole expression, so a second condition with its own `=>` there becomes
    // a ternary nested in this one's else side.
    ExprPtr else_branch = parse_branch(p);
    // The span is that of the last token consumed by the else branch, not of the `=>`.
    Span span = p.previous().span;
    ExprPtr cond = node_of(std::move(result));
    result.node = Expr::Ternary{std::move(cond), std::move(then_branch), std::move(else_branch), span};
}

}  // namespace

// Reads one operand first and enters the chain or the ternary only when the next token calls for
// it. The ternary is tested last, so the whole binary chain before `=>` is its condition: `a || b
// => ...` tests `a || b`.
Expr parse_expression(Parser& p) {
    Expr result = parse_power(p);
    BinaryOp op{};
    if (int prec = binary_prec(p.current().kind, op)) continue_binary_chain(p, result, op, prec);
    if (p.check(TokenKind::FatArrow)) finish_ternary(p, result);
    return result;
}

Expr parse_unary(Parser& p) {
    UnaryOp op;
    if (p.check(TokenKind::Minus)) op = UnaryOp::Neg;
    else if (p.check(TokenKind::Bang)) op = UnaryOp::Not;
    else return parse_primary(p);
    Span span = p.advance().span;
    // Each prefix operator holds a level while its operand is read, so `- - x` uses two. The
    // operand stops before binary operators, which makes `!a == b` mean `(!a) == b`.
    NestingGuard guard(p);
    ExprPtr operand = guard.ok() ? ExprPtr::adopt(std::unique_ptr<Expr>(new Expr(parse_unary(p))))
                                 : cut_node(p);
    return Expr::Unary{op, std::move(operand), span};
}

Expr parse_primary(Parser& p) {
    // Postfix steps are completed here, before any prefix operator is applied by parse_unary:
    // `-a.b` negates the member `a.b`.
    Expr result = start_primary(p);
    if (is_postfix(p.current().kind)) parse_postfix_chain(p, result);
    return result;
}

Expr parse_console_input(Parser& p, Span console_span) {
    Expr::InputCall call;
    call.span = console_span;
    call.input.span = console_span;
    // The current token must be the `(`: on overflow the guard skips the group it opens, and the
    // call is returned without a prompt.
    NestingGuard guard(p);
    if (!guard.ok()) return call;
    p.advance();  // `(`
    if (!p.check(TokenKind::RParen)) {
        const Token& t = p.current();
        // The label is dropped only when `=` follows, so `input(text = "x")` has the prompt "x"
        // while `input(text)` uses the variable `text`.
        if (t.kind == TokenKind::Identifier && t.text() == "text" &&
            p.peek_next() == TokenKind::Assign) {
            p.advance();
            p.advance();
        }
        call.input.prompt = parse_expression_node(p);
    }
    // Only the `)` belongs to the call: a following `,` separates the
    // enclosing list's arguments.
    p.match_kind(TokenKind::RParen);
    return call;
}

}  // namespace tesvo
