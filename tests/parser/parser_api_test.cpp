// Parser cursor operations, node positions, fs-string interpolation
// positions, the diagnostic order of parse_source, and tree copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shape.hpp"
#include "tesvo_ast/module.hpp"
#include "tesvo_lexer/lexer.hpp"
#include "tesvo_parser/parser.hpp"

namespace tesvo {
namespace {

using test::pos;

// Exercises the parser at three levels: the token cursor of Parser, the combined result of
// parse_source, and the spans stored in tree nodes. Cursor tests go through parser_for, which
// keeps the tokens of tokenize and drops its lexical errors; the other tests call parse_source,
// whose result holds lexer and parser diagnostics together. Span tests compare rendered positions
// with counted columns, so moving text inside a source string means recounting the expectations
// after it.
Parser parser_for(std::string_view source) { return Parser(tokenize(source).tokens); }

TEST(ParserCursor, EndOfInputIsSticky) {
    Parser p = parser_for("a");
    EXPECT_TRUE(p.check(TokenKind::Identifier));
    EXPECT_EQ(p.peek_at(1), TokenKind::Eof);
    // A huge offset has to end at the Eof token; used as a plain index it would read far outside
    // the token list.
    EXPECT_EQ(p.peek_at(SIZE_MAX), TokenKind::Eof);
    EXPECT_EQ(p.advance().text(), "a");
    EXPECT_EQ(p.pos, 1u);
    EXPECT_EQ(p.advance().kind, TokenKind::Eof);
    EXPECT_EQ(p.advance().kind, TokenKind::Eof);
    EXPECT_EQ(p.pos, 1u);
    EXPECT_EQ(p.current().kind, TokenKind::Eof);
}

TEST(ParserCursor, MatchKindConsumesOnlyOnMatch) {
    Parser p = parser_for("foo (");
    EXPECT_EQ(p.match_kind(TokenKind::LParen), nullptr);
    EXPECT_EQ(p.pos, 0u);
    const Token* t = p.match_kind(TokenKind::Identifier);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text(), "foo");
    EXPECT_EQ(p.peek_next(), TokenKind::Eof);
}

TEST(ParserCursor, TokenListWithoutEofGetsOne) {
    // The list has not even an end marker, so the constructor has to supply Eof, or current()
    // would have no token to return.
    Parser empty{std::vector<Token>{}};
    EXPECT_EQ(empty.current().kind, TokenKind::Eof);
    Program prog = parse_program(empty);
    EXPECT_TRUE(prog.statements.empty());
    EXPECT_TRUE(empty.errors.empty());
}

// The first source takes the depth through 1, 2, 1, 0, and the skip stops just behind the
// parenthesis that brings it back to 0, leaving d current. Without a matching close it runs to
// Eof, and a cursor already on a close consumes that one token.
TEST(ParserCursor, SkipBalanced) {
    Parser p = parser_for("( a ( b ) c ) d");
    skip_balanced(p, TokenKind::LParen, TokenKind::RParen);
    EXPECT_EQ(p.current().text(), "d");

    Parser open = parser_for("( a ( b");
    skip_balanced(open, TokenKind::LParen, TokenKind::RParen);
    EXPECT_TRUE(open.at_end());

    Parser close = parser_for(") x");
    skip_balanced(close, TokenKind::LParen, TokenKind::RParen);
    EXPECT_EQ(close.current().text(), "x");
}

// Diagnostics are not sorted by position: the lexer's report at column 7 precedes the parser's at
// column 1. The unclosed string still yields a token, so the assignment keeps its value.
TEST(ParseSource, LexerDiagnosticsComeFirst) {
    ParseResult r = parse_source("; x = \"abc");
    EXPECT_EQ(test::describe(r.diagnostics),
              (std::vector<std::string>{"TQ91 1:7+1 cadena literal sin cerrar; falta '\"'",
                                        "TQ90 1:1+1 se esperaba sentencia válida, se encontró ''"}));
    EXPECT_EQ(test::shape(r.program), "Assign(x = \"abc\")");
}

TEST(ParseSource, EmptySource) {
    ParseResult r = parse_source("");
    EXPECT_EQ(test::shape(r.program), "");
    EXPECT_TRUE(r.diagnostics.empty());
}

// Positions are "line:column+length".
TEST(NodeSpans, Expressions) {
    ParseResult r = parse_source("x = a + b ** -c\ny = f(1)[i].m\nz = c => a <--> b + 1\nw = (1)\nv = [1]\n"
                                 "u = {1: 2}\nt = Console.input()\ns = k++");
    const StmtList& st = r.program.statements;
    ASSERT_EQ(st.size(), 8u);
    const auto& add = st[0].as<Stmt::Assign>().value.as<Expr::Binary>();
    EXPECT_EQ(pos(add.span), "1:7+1");
    const auto& powr = add.right->as<Expr::Binary>();
    EXPECT_EQ(pos(powr.span), "1:11+2");
    EXPECT_EQ(pos(powr.right->as<Expr::Unary>().span), "1:14+1");

    const auto& member = st[1].as<Stmt::Assign>().value.as<Expr::Member>();
    EXPECT_EQ(pos(member.span), "2:13+1");
    const auto& index = member.target->as<Expr::Index>();
    EXPECT_EQ(pos(index.span), "2:10+1");  // the index expression i
    EXPECT_EQ(pos(index.target->as<Expr::Call>().span), "2:6+1");

    // The ternary takes the span of the last token in its else branch, here the 1 at column 21,
    // not that of => at column 7.
    EXPECT_EQ(pos(st[2].as<Stmt::Assign>().value.as<Expr::Ternary>().span), "3:21+1");
    EXPECT_EQ(pos(st[3].as<Stmt::Assign>().value.as<Expr::Group>().span), "4:5+1");
    EXPECT_EQ(pos(st[4].as<Stmt::Assign>().value.as<Expr::CollectionLit>().span), "5:5+1");
    EXPECT_EQ(pos(st[5].as<Stmt::Assign>().value.as<Expr::CollectionLit>().span), "6:5+1");
    const auto& input = st[6].as<Stmt::Assign>().value.as<Expr::InputCall>();
    EXPECT_EQ(pos(input.span), "7:5+7");
    EXPECT_EQ(pos(input.input.span), "7:5+7");
    // k++ is lowered to k + 1, and since that 1 has no source text of its own it borrows the span
    // of the ++ token.
    const auto& incr = st[7].as<Stmt::Assign>().value.as<Expr::Binary>();
    EXPECT_EQ(pos(incr.span), "8:6+2");
    EXPECT_EQ(pos(incr.right->as<Expr::IntLit>().span), "8:6+2");
}

TEST(NodeSpans, Statements) {
    ParseResult r = parse_source(
        "const int a = 1\nVector<int> v;\nx += 2\nb[i] = 3\nConsole.println(x)\n"
        "if a { } else if b { }\nfor i in 0...n { }\ntry { } catch (Error e) { }\n#sys Console(clear)\n"
        "f(x)\nPunto p;");
    const StmtList& st = r.program.statements;
    ASSERT_EQ(st.size(), 11u);
    // A const declaration is placed at the const keyword; without const, the span is the last
    // token of the type.
    const auto& c = st[0].as<Stmt::VarDecl>();
    EXPECT_EQ(pos(c.span), "1:1+5");
    EXPECT_EQ(pos(c.name_span), "1:11+1");
    EXPECT_EQ(pos(st[1].as<Stmt::VarDecl>().span), "2:11+1");  // the closing `>`
    const auto& compound = st[2].as<Stmt::Assign>();
    EXPECT_EQ(pos(compound.span), "3:3+2");
    EXPECT_EQ(pos(compound.target_span), "3:1+1");
    EXPECT_EQ(pos(compound.value.as<Expr::Binary>().span), "3:3+2");
    EXPECT_EQ(pos(st[3].as<Stmt::Assign>().span), "4:6+1");
    EXPECT_EQ(pos(st[4].as<Stmt::Console>().span), "5:1+7");
    const auto& outer = st[5].as<Stmt::If>();
    EXPECT_EQ(pos(outer.span), "6:1+2");
    // An else-if is an If stored as the first statement of else_body, and its span is the else
    // keyword at column 10, not the if at 15.
    EXPECT_EQ(pos((*outer.else_body)[0].as<Stmt::If>().span), "6:10+4");
    const auto& loop = st[6].as<Stmt::For>();
    EXPECT_EQ(pos(loop.span), "7:1+3");
    // The range 0...n stores its end as n - 1, so the subtraction and its added 1 both point at n
    // in column 14.
    EXPECT_EQ(pos(loop.end.as<Expr::Binary>().span), "7:14+1");
    EXPECT_EQ(pos(loop.end.as<Expr::Binary>().right->as<Expr::IntLit>().span), "7:14+1");
    const auto& clause = st[7].as<Stmt::Try>().catches.at(0);
    EXPECT_EQ(pos(clause.span), "8:9+5");
    EXPECT_EQ(pos(clause.var_span), "8:22+1");
    EXPECT_EQ(pos(st[8].as<Stmt::Console>().span), "9:1+19");
    EXPECT_EQ(pos(statement_span(st[9])), "10:2+1");
    EXPECT_EQ(pos(st[10].as<Stmt::VarDecl>().span), "11:1+5");
}

TEST(NodeSpans, Declarations) {
    ParseResult r = parse_source("func sq(int n, self) -> int { n * n }\nclass K { init(int a) { } }");
    const FunctionDecl& f = r.program.functions.at(0);
    EXPECT_EQ(pos(f.span), "1:6+2");
    EXPECT_EQ(pos(f.name_span), "1:6+2");
    EXPECT_EQ(pos(f.params.at(0).span), "1:13+1");
    EXPECT_EQ(pos(f.params.at(1).name_span), "1:16+4");
    // A lone expression in a function with a return type becomes an Emit, placed where its
    // expression is: the * at column 33.
    EXPECT_EQ(pos(f.body.at(0).as<Stmt::Emit>().span), "1:33+1");
    const StructDecl& k = r.program.structs.at(0);
    EXPECT_EQ(pos(k.span), "2:7+1");
    EXPECT_EQ(pos(k.methods.at(0).span), "2:11+4");
}

TEST(FStrings, InterpolationsCarryFilePositions) {
    ParseResult r = parse_source("\n  x = fs\"ab{y + 1}c{f(z)}\"");
    const auto& fs = r.program.statements.at(0).as<Stmt::Assign>().value.as<Expr::FString>();
    ASSERT_EQ(fs.parts.size(), 4u);
    EXPECT_EQ(pos(fs.span), "2:7+20");
    EXPECT_EQ(pos(fs.parts[1].span), "2:7+20");
    // Inner nodes point into the file, not into the interpolation: the fs token starts at column
    // 7, y is at 13 and the plus at 15.
    const auto& add = fs.parts[1].expr->as<Expr::Binary>();
    EXPECT_EQ(pos(add.span), "2:15+1");
    EXPECT_EQ(pos(add.left->as<Expr::Var>().span), "2:13+1");
    const auto& call = fs.parts[3].expr->as<Expr::Call>();
    EXPECT_EQ(pos(call.span), "2:22+1");
}

TEST(FStrings, InnerDiagnosticsMoveToTheToken) {
    // Inner lexical errors are dropped; inner syntax errors are re-reported
    // at the fs-string token, in order, without help.
    ParseResult r = parse_source("x = fs\"{\"a} {;}\"");
    EXPECT_EQ(test::describe(r.diagnostics),
              (std::vector<std::string>{"TQ90 1:5+12 se esperaba expresión, se encontró ''"}));
}

TEST(Trees, CopiesAreDeepAndMutable) {
    ParseResult r = parse_source("if a { x = f(1, [2]) } else { y = -x }\nvoid g(int n) { emit -> n + 1 }");
    Program copy = r.program;
    // The edits change a nested condition and a function body, because a copy that shared child
    // nodes would show them in r.program as well.
    copy.statements[0].as<Stmt::If>().cond = Expr::Var{"changed", Span{}};
    copy.functions[0].body.clear();
    EXPECT_EQ(test::shape(r.program),
              "If(a){Assign(x = Call(f; 1, List[2]))}else{Assign(y = Neg(x))} || Fn g(Int n){Emit(Add(n, 1))}");
    EXPECT_EQ(test::shape(copy),
              "If(changed){Assign(x = Call(f; 1, List[2]))}else{Assign(y = Neg(x))} || Fn g(Int n){}");
}

}  // namespace
}  // namespace tesvo
