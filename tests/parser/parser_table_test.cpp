// Parser table: each source with its expected tree shape (see shape.hpp) and
// its exact diagnostics (code, position, message), grouped by concern.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shape.hpp"
#include "tesvo_parser/parser.hpp"

namespace tesvo {
namespace {

// Runs short sources through parse_source and compares the outcome as text. Each Case pairs a
// source with its rendered tree and its diagnostics; one test body serves all arrays, and each
// array is registered under its own prefix. Rows with errors pin down recovery as well: the tree
// shows what survived, and the list shows which follow-up reports a mistake causes. Rows are
// initialised by position, and source and tree have the same type, so swapping them would still
// compile.
struct Case {
    // Becomes the last part of the test name, so it has to be alphanumeric and unique within its
    // array.
    const char* name;
    // Expected positions count lines and columns from 1 in this text, so even one added space
    // shifts the columns after it on that line.
    const char* source;
    // Statements come first, joined by semicolons; functions, structs and imports follow after ||,
    // so the order can differ from the source. In Templates the function is written first, yet
    // VarDecl is printed before Fn id. Operators appear as nested calls, a + b * c as Add(a,
    // Mul(b, c)), which makes the grouping visible.
    const char* tree;
    std::vector<std::string> diags;
};

class ParseTable : public ::testing::TestWithParam<Case> {};

// Both checks are non-fatal, so one run shows a wrong tree and wrong diagnostics together, which
// helps to tell changed recovery from changed wording. The source is added to the failure text
// because the expected strings alone do not show what was parsed.
TEST_P(ParseTable, TreeAndDiagnostics) {
    const Case& c = GetParam();
    ParseResult r = parse_source(c.source);
    EXPECT_EQ(test::shape(r.program), c.tree) << c.source;
    EXPECT_EQ(test::describe(r.diagnostics), c.diags) << c.source;
}

// Replaces GoogleTest's running index in the test name, so inserting a row does not rename the
// ones after it and a single row can be picked by filter.
std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Case. Without it, messages would show the raw bytes of the struct, including pointer values.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Operators from loosest to tightest are ||, &&, ==, <, + and -, *, **, then prefix and then
// postfix; the ternary c => a <--> b is looser than these. Chains of - and < group to the left, so
// a - b - c is Sub(Sub(a, b), c), while 2 ** 3 ** 2 groups to the right as Pow(2, Pow(3, 2)).
// Prefix minus binds tighter than **, unlike in many languages: -2 ** 2 is Pow(Neg(2), 2).
const Case kExpressions[] = {
    {"Precedence", "x = a || b && c == d < e + f * g ** h",
     "Assign(x = Or(a, And(b, Eq(c, Lt(d, Add(e, Mul(f, Pow(g, h))))))))", {}},
    {"LeftAssociative", "x = a - b - c < d < e",
     "Assign(x = Lt(Lt(Sub(Sub(a, b), c), d), e))", {}},
    {"PowerAndPrefix", "x = -2 ** 2 + 2 ** 3 ** 2 + 2 ** -3",
     "Assign(x = Add(Add(Pow(Neg(2), 2), Pow(2, Pow(3, 2))), Pow(2, Neg(3))))", {}},
    {"PrefixNesting", "x = !a == b + - - c - -!d",
     "Assign(x = Eq(Not(a), Sub(Add(b, Neg(Neg(c))), Neg(Not(d)))))", {}},
    {"PostfixBindsTighter", "n = !f(x) + -a[0]", "Assign(n = Add(Not(Call(f; x)), Neg(Index(a, 0))))",
     {}},
    {"Ternary", "x = c => a <--> b + 1", "Assign(x = Ternary(c, a, Add(b, 1)))", {}},
    {"TernaryRightNested", "x = c1 => a <--> c2 => b <--> d\ny = c1 => c2 => a <--> b <--> d",
     "Assign(x = Ternary(c1, a, Ternary(c2, b, d))); Assign(y = Ternary(c1, Ternary(c2, a, b), d))",
     {}},
    {"TernaryConditionIsOrChain", "x = a || b => x <--> y", "Assign(x = Ternary(Or(a, b), x, y))", {}},
    {"TernaryWithoutSwap", "o = c => a b", "Assign(o = Ternary(c, a, b))", {}},
    {"Literals", "x = 'a' + 1.5f + 2.5 + \"s\" + true + false",
     "Assign(x = Add(Add(Add(Add(Add('a', 1.5f), 2.5d), \"s\"), true), false))", {}},
    {"Postfix", "q = m.get(k)[0]\nr = x++ ++\nu = this.nombre\nv = a.b.c(1)(2)",
     "Assign(q = Index(Call(m.get; k), 0)); Assign(r = Add(Add(x, 1), 1)); "
     "Assign(u = self.nombre); Assign(v = Call(Call(a.b.c; 1); 2))",
     {}},
    {"Conversions", "x = int(3.5)\ny = string.length(s)\nz = long(x)\nw = void(1)",
     "Assign(x = Call(int; 3.5d)); Assign(y = Call(string.length; s)); Assign(z = Call(long; x)); "
     "Assign(w = Call(void; 1))",
     {}},
    {"TypeKeywordAlone", "w = int\nv = unsigned(x)", "Assign(w = \"\"); Assign(v = Call(\"\"; x))",
     {"TQ90 1:5+3 se esperaba expresión, se encontró 'int'",
      "TQ90 2:5+8 se esperaba expresión, se encontró 'unsigned'"}},
    {"MemberNotIdentifier", "t = obj.5", "Assign(t = obj.5)",
     {"TQ90 1:9+1 se esperaba miembro (identificador), se encontró '5'"}},
    {"Collections", "x = f(1, 2,)\ny = [1, 2,]\nw = {1: a, 2: b}\nv = {1, 2,}\nu = {1: 2, 3}\nr = {}\ns = []",
     "Assign(x = Call(f; 1, 2)); Assign(y = List[1, 2]); Assign(w = Map[ | 1: a 2: b]); "
     "Assign(v = Map[1, 2]); Assign(u = Map[3 | 1: 2]); Assign(r = Map[]); Assign(s = List[])",
     {}},
    {"BracketLiteralWithoutComma", "z = [1 2]", "Assign(z = List[1])",
     {"TQ90 1:8+1 se esperaba sentencia válida, se encontró '2'",
      "TQ90 1:9+1 se esperaba sentencia válida, se encontró ''"}},
    {"UnexpectedOperand", "x = a * * b", "Assign(x = Mul(a, \"\")); Expr(b)",
     {"TQ90 1:9+1 se esperaba expresión, se encontró ''"}},
    {"LeadingPlus", "x = +x", "Assign(x = \"\"); Expr(x)",
     {"TQ90 1:5+1 se esperaba expresión, se encontró ''"}},
    {"QuestionMarkIsNoOperator", "p = a ? b", "Assign(p = a); VarDecl(Struct(\"?\") b)",
     {"TQ90 1:10+1 se esperaba ';' después de declaración sin inicializador, se encontró ''"}},
    {"ConsoleInputForms",
     "x = Console.input(text = p)\ny = Console.input()\nz = Console.input(text == p)\nw = Console.input(p)",
     "Assign(x = Input(p)); Assign(y = Input()); Assign(z = Input(Eq(text, p))); Assign(w = Input(p))",
     {}},
    {"ConsoleInExpression", "w = Console.print(p)\nv = Console.input",
     "Assign(w = Call(\"\"; p)); Assign(v = \"\")",
     {"TQ90 1:5+7 se esperaba uso válido de Console, se encontró 'Console'",
      "TQ90 2:5+7 se esperaba uso válido de Console, se encontró 'Console'"}},
    {"FStrings",
     "x = fs\"a{x}b\"\nu = fs\"{{x}}\"\nt = fs\"n={fs\"{a}\"}!\"\ns = fs\"\"\nz = fs\"{x y}\"",
     "Assign(x = FString[\"a\", {x}, \"b\"]); Assign(u = FString[\"{x}\"]); "
     "Assign(t = FString[\"n=\", {FString[{a}]}, \"!\"]); Assign(s = FString[]); Assign(z = FString[{x}])",
     {}},
    {"FStringErrorsAtTheToken", "y = fs\"{}\"\nw = fs\"{1 +}\"\nv = fs\"x{a}{*}\"",
     "Assign(y = FString[\"\"]); Assign(w = FString[{Add(1, \"\")}]); "
     "Assign(v = FString[\"x\", {a}, {\"\"}])",
     {"TQ90 1:5+6 interpolación vacía en fs\"...\"", "TQ90 2:5+9 se esperaba expresión, se encontró ''",
      "TQ90 3:5+11 se esperaba expresión, se encontró ''"}},
};
// A token that cannot start an operand is consumed and replaced by an empty string literal, and
// parsing goes on behind it. In x = a * * b the second * becomes the right operand, which leaves b
// as a statement of its own. Postfix operators still attach to the placeholder: in v = unsigned(x)
// the keyword is reported and the call keeps its argument x.
INSTANTIATE_TEST_SUITE_P(Expressions, ParseTable, ::testing::ValuesIn(kExpressions), case_name);

// Whether a trailing semicolon belongs to a statement depends on its form: x = 1; takes it, while
// after break, throw e, x++, f(1) or Console.println(x) it is reported as a stray token. Compound
// forms are lowered to plain assignments, x += 2 to x = Add(x, 2), and an indexed target is
// repeated inside the value. A for loop turns the range 0...10 into the end Sub(10, 1), but a case
// label keeps 2...5 as written. Neighbouring case labels share one body, and a later default
// replaces an earlier one.
const Case kStatements[] = {
    {"ElseIfChain", "if (a) { x = 1 } else if b { x = 2 } else { x = 3 }",
     "If(a){Assign(x = 1)}else{If(b){Assign(x = 2)}else{Assign(x = 3)}}", {}},
    {"ConditionEndsAtParen", "if (a) && b { x = 1 }", "Expr(b); Assign(x = 1)",
     {"TQ90 1:8+2 se esperaba '{' o ':', se encontró '&&'",
      "TQ90 1:13+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 1:21+1 se esperaba sentencia válida, se encontró ''"}},
    {"ConditionMissingParen", "if (a { x = 1 }", "",
     {"TQ90 1:7+1 se esperaba ')', se encontró ''",
      "TQ90 1:16+1 se esperaba '{' o ':', se encontró ''"}},
    {"ConditionSkipStopsAtSemicolon", "while (a + b ; c) { }", "Expr(c)",
     {"TQ90 1:14+1 se esperaba ')', se encontró ''",
      "TQ90 1:14+1 se esperaba '{' o ':', se encontró ''",
      "TQ90 1:17+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 1:19+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 1:21+1 se esperaba sentencia válida, se encontró ''"}},
    {"ConditionSkipCountsParens", "if (a b (c) d) { x = 1 }", "If(a){Assign(x = 1)}",
     {"TQ90 1:7+1 se esperaba ')', se encontró 'b'"}},
    {"SemicolonAfterKeywordStatements", "break;\nemit -> 5\nemit x\nthrow e;",
     "Break; Emit(5); Emit(); Expr(x); Throw(e)",
     {"TQ90 1:6+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 4:8+1 se esperaba sentencia válida, se encontró ''"}},
    {"Switch", "switch (x) { case 1: case 2...5: y = 1 default: y = 2 default: y = 3 }",
     "Switch(x){case 1 2...5:{Assign(y = 1)} default:{Assign(y = 3)}}", {}},
    {"SwitchStrayTokens", "switch x { y = 1 }", "Switch(x){}",
     {"TQ90 1:12+1 se esperaba 'case' o 'default', se encontró 'y'",
      "TQ90 1:14+1 se esperaba 'case' o 'default', se encontró ''",
      "TQ90 1:16+1 se esperaba 'case' o 'default', se encontró '1'"}},
    {"SwitchWithoutBrace", "switch x\nswitch y { case 1 y = 2 }", "Expr(y); Assign(y = 2)",
     {"TQ90 2:1+6 se esperaba '{', se encontró 'switch'",
      "TQ90 2:10+1 se esperaba sentencia válida, se encontró ''",
      "TQ25 2:12+4 'case' fuera de un switch",
      "TQ90 2:25+1 se esperaba sentencia válida, se encontró ''"}},
    {"CaseWithoutColon", "switch y { case 1 y = 2 default z = 1 }",
     "Switch(y){case 1:{Assign(y = 2)} default:{Assign(z = 1)}}",
     {"TQ90 1:19+1 se esperaba ':', se encontró 'y'",
      "TQ90 1:33+1 se esperaba ':', se encontró 'z'"}},
    {"CaseBodyInBraces", "switch x { case 1: { y = 1 } }", "Switch(x){case 1:{Assign(y = 1)} }",
     {"TQ90 1:20+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 1:30+1 se esperaba sentencia válida, se encontró ''"}},
    {"ForLoops", "for i in 0...10 { }\nfor (i in 0..10 step 2) { }\nfor 5 in 0 .. 1 {}",
     "For(i in 0..Sub(10, 1)){}; For(i in 0..10 step 2){}; For(5 in 0..1){}",
     {"TQ90 3:5+1 se esperaba identificador, se encontró '5'"}},
    {"ForHeaderErrors", "for i 0 {}", "",
     {"TQ90 1:7+1 se esperaba 'in', se encontró '0'",
      "TQ90 1:9+1 se esperaba '..' o '...', se encontró ''",
      "TQ90 1:11+1 se esperaba '{' o ':', se encontró ''"}},
    {"Foreach",
     "foreach (Vector<int> v in vs) {}\nforeach x, xs {}\nforeach (Punto p in ps) {}\nforeach int 5 in y {}",
     "ForEach(Vector(Int) v in vs){}; ForEach(x in xs){}; ForEach(Struct(\"Punto\") p in ps){}; "
     "ForEach(Int 5 in y){}",
     {"TQ90 4:13+1 se esperaba identificador, se encontró '5'"}},
    {"ForeachUnsigned", "foreach unsigned x in y {}", "Expr(x); Expr(y)",
     {"TQ90 1:9+8 se esperaba variable de iteración, se encontró 'unsigned'",
      "TQ90 1:20+2 se esperaba sentencia válida, se encontró 'in'",
      "TQ90 1:25+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 1:26+1 se esperaba sentencia válida, se encontró ''"}},
    {"DoWhile", "do { x = 1 } while (x)\ndo { } until (x)",
     "Do{Assign(x = 1)}While(x); Do{}While(x)",
     {"TQ90 2:8+5 se esperaba 'while', se encontró 'until'"}},
    {"DoWithoutBraces", "do while (a) { x = 1 } while (b)", "Do{While(a){Assign(x = 1)}}While(\"\")",
     {"TQ90 1:33+1 se esperaba '{' o ':', se encontró ''", "TQ90 0:0+0 se esperaba {...}",
      "TQ90 1:33+1 se esperaba 'while', se encontró ''",
      "TQ90 1:33+1 se esperaba expresión, se encontró ''"}},
    {"TryCatchFinally",
     "try { x = 1 } catch (ErrorIndice e) { y = 2 } catch Error e { } finally { z = 3 }\ntry { }",
     "Try{Assign(x = 1)}catch(ErrorType(\"ErrorIndice\") e){Assign(y = 2)}catch(ErrorType(\"Error\") "
     "e){}finally{Assign(z = 3)}; Try{}",
     {}},
    {"CatchWithOneName", "try { } catch (e) { }", "Try{}catch(ErrorType(\"e\") ){}",
     {"TQ90 1:17+1 se esperaba variable, se encontró ''"}},
    {"CatchTypeNotName", "try { } catch (5 e) { }", "Try{}catch(ErrorType(\"Error\") e){}",
     {"TQ90 1:16+1 se esperaba tipo de Error, se encontró '5'"}},
    {"TryWithoutBraces", "try x = 1 } y = 2", "Try{Assign(x = 1)}; Assign(y = 2)",
     {"TQ90 0:0+0 se esperaba {...}"}},
    {"StrayClauses", "finally { x = 1 } y = 2\ndefault: x = 1\ncase 1", "Assign(x = 1)",
     {"TQ40 1:1+7 'finally' sin un bloque try previo",
      "TQ90 1:21+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 1:23+1 se esperaba sentencia válida, se encontró '2'",
      "TQ25 2:1+7 'default' fuera de un switch", "TQ25 3:1+4 'case' fuera de un switch"}},
    {"StrayCatchSkipsGroups", "catch (Error e) { a = 1 } b = 2", "",
     {"TQ40 1:1+5 'catch' sin un bloque try previo",
      "TQ90 1:29+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 1:31+1 se esperaba sentencia válida, se encontró '2'"}},
    {"NotAStatement", ";\n5\n(x)\nelse", "Expr(x)",
     {"TQ90 1:1+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 2:1+1 se esperaba sentencia válida, se encontró '5'",
      "TQ90 3:1+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 3:3+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 4:1+4 se esperaba sentencia válida, se encontró 'else'"}},
    {"IdentifierStatements",
     "x += 2\nx++\nx := 5\nx--\np.x -= 1\nthis.x = 1\nself.x **= 2\nf(1)",
     "Assign(x = Add(x, 2)); Assign(x = Add(x, 1)); Assign(x = 5); Assign(x = Sub(x, 1)); "
     "Assign(p member(p.x) = Sub(p.x, 1)); Assign(self member(self.x) = 1); "
     "Assign(self member(self.x) = Pow(self.x, 2)); Expr(Call(f; 1))",
     {}},
    {"TerminatorsOfIdentifierStatements", "x = 1;\nx++;\nf(1);\np.x++\np.a.b = 1",
     "Assign(x = 1); Assign(x = Add(x, 1)); Expr(Call(f; 1)); Assign(p member(p.x) = Add(p.x, 1)); Expr(p.a.b)",
     {"TQ90 2:4+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 3:5+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 5:7+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 5:9+1 se esperaba sentencia válida, se encontró '1'"}},
    {"IndexedAssignments", "a[i][j] *= 3\na[i] = 1;\na[i] += 2\nb[0] -= a[1]",
     "Assign(a idx[i, j] = Mul(Index(Index(a, i), j), 3)); Assign(a idx[i] = 1); "
     "Assign(a idx[i] = Add(Index(a, i), 2)); Assign(b idx[0] = Sub(Index(b, 0), Index(a, 1)))",
     {}},
    {"ConsoleStatements",
     "Console.println(\"a\", 1)\nConsole.print x\nConsole.print()\nConsole.pause(\"a\")\nConsole.clear()",
     "Println(\"a\", 1); Print(x); Print(); Pause(\"a\"); Clear()", {}},
    {"ConsoleArity", "Console.clear(1)\nConsole.pause(\"a\", \"b\")\nConsole.clear\nConsole.input(\"x\")",
     "Clear(1); Pause(\"a\", \"b\"); Clear(Input(\"x\"))",
     {"TQ90 1:9+5 se esperaba Console.clear() sin argumentos, se encontró 'clear'",
      "TQ90 2:9+5 se esperaba Console.pause() o Console.pause(mensaje), se encontró 'pause'",
      "TQ90 3:9+5 se esperaba Console.clear() sin argumentos, se encontró 'clear'"}},
    {"ConsoleSemicolonIsAnError", "Console.println(x);", "Println(x)",
     {"TQ90 1:19+1 se esperaba sentencia válida, se encontró ''"}},
    {"ConsoleNotStatements", "console.print(1)\nConsole.input(\"x\")\nConsole.foo(1)",
     "Expr(Call(console.print; 1)); Expr(Input(\"x\")); Expr(Call(\"\"; 1))",
     {"TQ90 3:1+7 se esperaba uso válido de Console, se encontró 'Console'"}},
};
// When a condition or loop header is followed by neither { nor a colon, the statement is dropped
// and the rest is parsed on its own. In if (a) && b { x = 1 } the condition ends at the
// parenthesis, && is reported, and b and x = 1 survive as plain statements with one report for
// each brace. Surplus tokens inside the condition cost less: for if (a b (c) d) the parser skips
// to the matching parenthesis, counting the inner pair, and keeps the If. Reports at 0:0+0 belong
// to a missing body brace after do or try.
INSTANTIATE_TEST_SUITE_P(Statements, ParseTable, ::testing::ValuesIn(kStatements), case_name);

// Columns delimit a block after a colon. The rows agree with one rule: a statement belongs to the
// body while it starts in a greater column than the header keyword, and it need not line up with
// the first body statement. In UnalignedBody the header is in column 1 and the statements are in 3
// and 5, both inside. In ElseInsideBody the else in column 3 counts as body, so it is a stray
// token there. NestedIndentedBlocks ends the inner if at y, whose column 5 equals that of the if.
const Case kBlocks[] = {
    {"IndentedBody", "if a:\n    x = 1\n    y = 2\nz = 3", "If(a){Assign(x = 1); Assign(y = 2)}; Assign(z = 3)",
     {}},
    {"UnalignedBody", "if a:\n  x = 1\n    y = 2\nz = 3", "If(a){Assign(x = 1); Assign(y = 2)}; Assign(z = 3)",
     {}},
    {"MissingIndentation", "if a:\nx = 1", "If(a){}; Assign(x = 1)",
     {"TQ90 2:1+1 faltó indentación del bloque"}},
    {"BodyOnHeaderLine", "if a: x = 1", "If(a){}; Assign(x = 1)",
     {"TQ90 1:7+1 se esperaba un bloque indentado después de ':'"}},
    {"ColonAtEnd", "if a:", "If(a){}", {"TQ90 1:6+1 se esperaba un bloque indentado después de ':'"}},
    {"NestedIndentedBlocks", "while a:\n    if b:\n        x = 1\n    y = 2\nz = 3",
     "While(a){If(b){Assign(x = 1)}; Assign(y = 2)}; Assign(z = 3)", {}},
    {"StatementContinuesPastBlockEnd", "if a:\n    x = 1 +\n2\ny = 3",
     "If(a){Assign(x = Add(1, 2))}; Assign(y = 3)", {}},
    {"IndentedElse", "if a:\n    x = 1\nelse:\n    y = 2", "If(a){Assign(x = 1)}else{Assign(y = 2)}", {}},
    {"ElseInsideBody", "if a:\n    x = 1\n  else:\n    y = 2", "If(a){Assign(x = 1); Assign(y = 2)}",
     {"TQ90 3:3+4 se esperaba sentencia válida, se encontró 'else'",
      "TQ90 3:7+1 se esperaba sentencia válida, se encontró ''"}},
    {"TabsCountOneColumn", "for i in 0..2:\n\tx = i\ny = 1", "For(i in 0..2){Assign(x = i)}; Assign(y = 1)",
     {}},
};
// The column matters between statements, not within one, so the 2 in column 1 still completes x =
// 1 + from the line above. When the body is missing, the header keeps an empty block and the text
// that follows is parsed as the next statement: if a: x = 1 gives If(a){} and then Assign(x = 1).
// A tab counts as one column, so a body indented by one tab starts in column 2.
INSTANTIATE_TEST_SUITE_P(Blocks, ParseTable, ::testing::ValuesIn(kBlocks), case_name);

// A plain declaration such as int y needs a semicolon, one with an initial value does not. The
// report points at the token found instead and does not consume it, so in int a, b the comma is
// reported twice, first in place of the semicolon and then as a stray token, and b becomes a
// statement. At the start of a statement a < b is read as a declaration of type a without a name,
// not as a comparison. Several > in a row close that many type argument lists.
const Case kDeclarations[] = {
    {"VarDeclTerminator", "int x;\nint y\ny = 2", "VarDecl(Int x); VarDecl(Int y); Assign(y = 2)",
     {"TQ90 3:1+1 se esperaba ';' después de declaración sin inicializador, se encontró 'y'"}},
    {"OneNamePerDeclaration", "int a, b", "VarDecl(Int a); Expr(b)",
     {"TQ90 1:6+1 se esperaba ';' después de declaración sin inicializador, se encontró ''",
      "TQ90 1:6+1 se esperaba sentencia válida, se encontró ''"}},
    {"DoubleSemicolons", "int x;;\nint y = 1;;", "VarDecl(Int x); VarDecl(Int y = 1)",
     {"TQ90 2:11+1 se esperaba sentencia válida, se encontró ''"}},
    {"DimensionsAndSizes", "int m[2][] = 3\nint v[2 = 1\nVector<int> w(10)\nint a[];",
     "VarDecl(Int m dims[2, _] = 3); VarDecl(Int v dims[2] = 1); VarDecl(Vector(Int) w size(10)); "
     "VarDecl(Int a dims[_])",
     {}},
    {"SizeArgumentOnlyForVector", "int z(5)", "VarDecl(Int z)",
     {"TQ90 1:6+1 se esperaba ';' después de declaración sin inicializador, se encontró ''",
      "TQ90 1:6+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 1:7+1 se esperaba sentencia válida, se encontró '5'",
      "TQ90 1:8+1 se esperaba sentencia válida, se encontró ''"}},
    {"AutoAndConst", "auto q;\nconst auto r;\nconst int s[3]\nconst int t = 1",
     "VarDecl(Auto q auto); VarDecl(Auto r const auto); VarDecl(Int s dims[3] const); "
     "VarDecl(Int t = 1 const)",
     {"TQ08 1:6+1 'auto q' debe inicializarse en su declaración",
      "TQ08 2:1+5 'auto r' debe inicializarse en su declaración",
      "TQ06 2:1+5 la constante 'r' debe inicializarse en su declaración",
      "TQ06 3:1+5 la constante 's' debe inicializarse en su declaración"}},
    {"ConstWithoutType", "const k = 5", "VarDecl(Struct(\"k\")  const)",
     {"TQ90 1:9+1 se esperaba identificador, se encontró ''",
      "TQ90 1:11+1 se esperaba ';' después de declaración sin inicializador, se encontró '5'",
      "TQ06 1:1+5 la constante '' debe inicializarse en su declaración",
      "TQ90 1:11+1 se esperaba sentencia válida, se encontró '5'"}},
    {"StructTypedDeclarations", "Punto p = Punto()\nint 5;\na < b",
     "VarDecl(Struct(\"Punto\") p = Call(Punto; )); VarDecl(Int 5); VarDecl(Struct(\"a\") ); Expr(b)",
     {"TQ90 2:5+1 se esperaba identificador, se encontró '5'",
      "TQ90 3:3+1 se esperaba identificador, se encontró ''",
      "TQ90 3:5+1 se esperaba ';' después de declaración sin inicializador, se encontró 'b'"}},
    {"WrittenTypes",
     "long long a = 1\nlong double b = 1\nunsigned long long c = 1\nunsigned int d = 1\n"
     "vector<int> f = 1\nVECTOR<int> g = 1\nLinkedList<int> h = 1\nLinked_List i = 1\nTrie l = 1\n"
     "Trie<string> m = 1\nMap<string, Vector<int>> n = 1\nStack<Queue<Set<Tree<Graph<char>>>>> o = 1",
     "VarDecl(LongLong a = 1); VarDecl(LongDouble b = 1); VarDecl(ULong c = 1); VarDecl(UInt d = 1); "
     "VarDecl(Vector(Int) f = 1); VarDecl(Vector(Int) g = 1); VarDecl(LinkedList(Int) h = 1); "
     "VarDecl(Struct(\"Linked_List\") i = 1); VarDecl(Trie l = 1); VarDecl(Trie m = 1); "
     "VarDecl(MapType(String, Vector(Int)) n = 1); "
     "VarDecl(Stack(Queue(SetType(Tree(Graph(Char))))) o = 1)",
     {}},
    {"WrittenTypeErrors", "unsigned e = 1\nVector j = 1\nMap<string int> k = 1\nSet<int o = 1\nTrie<int p = 1",
     "VarDecl(UInt e = 1); VarDecl(Vector(Struct(\"j\")) ); VarDecl(MapType(String, Int) k = 1); "
     "VarDecl(SetType(Int) o = 1); VarDecl(Trie p = 1)",
     {"TQ90 1:10+1 se esperaba tipo entero, se encontró 'unsigned'",
      "TQ90 2:10+1 se esperaba '>', se encontró ''", "TQ90 2:10+1 se esperaba identificador, se encontró ''",
      "TQ90 2:12+1 se esperaba ';' después de declaración sin inicializador, se encontró '1'",
      "TQ90 2:12+1 se esperaba sentencia válida, se encontró '1'",
      "TQ90 3:12+3 se esperaba ',', se encontró 'int'", "TQ90 4:9+1 se esperaba '>', se encontró 'o'"}},
    {"Struct", "struct P { int x; Vector<int> v; void f; init g; }",
     "Struct P{Int x; Vector(Int) v; Void f; Struct(\"init\") g}", {}},
    {"StructRejectsInitialValue", "struct P { int y = 2; }", "Struct P{Int y; Unknown 2}",
     {"TQ90 1:18+1 se esperaba ';' después de campo sin inicializador, se encontró ''",
      "TQ90 1:18+1 se esperaba tipo, se encontró ''",
      "TQ90 1:20+1 se esperaba identificador, se encontró '2'"}},
    {"Class",
     "class C { int x; int y = 2 string z = \"a\"; void m(self) { } init(int a) { } func g() -> int { x } }",
     "Struct C{Int x; Int y = 2; String z = \"a\" | Fn m(Struct(\"Self\") self){} | Fn init(Int a){} | "
     "Fn g() -> Int{Emit(x)}}",
     {"TQ90 1:42+1 se esperaba fin de campo inicializado sin ';', se encontró ';'"}},
    {"StructNames", "struct 5 { int x; }\nclass A {\n  int x;",
     "Struct 5{Int x} || Struct A{Int x}",
     {"TQ90 1:8+1 se esperaba nombre de struct, se encontró '5'",
      "TQ90 3:9+1 se esperaba '}', se encontró ''"}},
    {"Parameters",
     "void f(int a, int: c, self, int d[2][3] = 1, int e[1000000], Vector<int> v,) { }",
     "Fn f(Int a, Int c, Struct(\"Self\") self, Array(Array(Int, 3), 2) d = 1, Array(Int, 1000000) e, "
     "Vector(Int) v){}",
     {}},
    {"ParameterErrors", "void f(b: int, int e[0], int g[x], int h[1000001], int 7) { }",
     "Fn f(Struct(\"b\") int, Array(Int, 1) e, Array(Int, 1) g, Array(Int, 1) h, Int 7){}",
     {"TQ90 1:11+3 se esperaba identificador, se encontró 'int'",
      "TQ90 1:22+1 se esperaba parameter dimension: positive integer literal, se encontró '0'",
      "TQ90 1:32+1 se esperaba parameter dimension: positive integer literal, se encontró 'x'",
      "TQ90 1:42+7 se esperaba parameter dimension: positive integer literal, se encontró '1000001'",
      "TQ90 1:56+1 se esperaba ':', se encontró '7'",
      "TQ90 1:56+1 se esperaba identificador, se encontró '7'"}},
    {"NegativeParameterDimension", "void f(int i[-1]) { }", "Fn f(Array(Int, 1) i){}",
     {"TQ90 1:14+1 se esperaba parameter dimension: positive integer literal, se encontró ''",
      "TQ90 1:15+1 se esperaba ']' after parameter dimension, se encontró '1'",
      "TQ90 1:15+1 se esperaba sentencia válida, se encontró '1'",
      "TQ90 1:16+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 1:17+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 1:19+1 se esperaba sentencia válida, se encontró ''"}},
    {"OneExpressionBodies",
     "func g() -> int { x + 1 }\nvoid h() -> int { x }\nfunc k() -> void { x }\nfunc l() { x }\n"
     "func m() -> int { x + 1\n y + 2 }",
     "Fn g() -> Int{Emit(Add(x, 1))} || Fn h() -> Int{Emit(x)} || Fn k() -> Void{Expr(x)} || "
     "Fn l(){Expr(x)} || Fn m() -> Int{Expr(Add(x, 1)); Expr(Add(y, 2))}",
     {}},
    {"Templates", "template<T, type_full U> func id(T a, U b) -> T { emit -> a }\nT x = 1",
     "VarDecl(Struct(\"T\") x = 1) || Fn id(Unknown a, Unknown b) -> Unknown{Emit(a)}", {}},
    {"TemplateNamedVariableAtTopLevel", "template = 5\nvoid f() { }", "Fn (){}",
     {"TQ90 2:13+1 se esperaba nombre de función, se encontró ''"}},
    {"TemplateNamedVariableInBody", "void f() { template = 5 }", "Fn f(){Assign(template = 5)}", {}},
    {"Constructors", "class D { void init() {} init(self) {} }",
     "Struct D{ | Fn init(){} | Fn init(Struct(\"Self\") self){}}", {}},
};
// A body of one expression becomes an Emit when the return type is present and not void; two
// expressions stay plain statements. Parameter dimensions nest from the outside in, so int d[2][3]
// is an array of 2 arrays of 3. A dimension has to be a literal from 1 to 1000000; for 0, a name
// or 1000001 the parser reports it and uses 1, which keeps the array type. Template names hold for
// their own function: T is Unknown inside id and a struct type in the declaration after it.
INSTANTIATE_TEST_SUITE_P(Declarations, ParseTable, ::testing::ValuesIn(kDeclarations), case_name);

// A #sys directive is reported as a whole when rejected, with a length of 22 for #sys
// Console(clear, 1), and leaves nothing in the tree; when accepted it gives the same Clear() as a
// Console.clear() statement. Import names are put in lower case, with LinkedList and linkedList
// becoming linked_list but linkedlist staying as it is. Non-ASCII bytes pass unchanged and
// repeated imports are kept. The literals in SysClear are split before Console and clear because C
// and c would otherwise be read as further hex digits of the escape.
const Case kDirectives[] = {
    {"InjectNormalisation",
     "#inject Math;\n#inject LinkedList;\n#inject \"Lib/MyLib.tes\";\n#inject Math;\n#inject linkedlist;\n"
     "#inject Linked_List;\n#inject MATH;\n#inject \"HTTPServer\";\n#inject \"\xC3\x81rbolX\";\n"
     "#inject \"linkedList\";\n#inject \"Graphics\";",
     "import math || import linked_list || import lib/mylib.tes || import math || import linkedlist "
     "|| import linked_list || import math || import httpserver || import \xC3\x81rbolx || import linked_list "
     "|| import graphics",
     {}},
    {"InjectWithoutSemicolon", "#inject math\nint x = 1", "VarDecl(Int x = 1) || import math",
     {"TQ90 2:1+3 se esperaba ';' después de #inject, se encontró 'int'"}},
    {"OtherDirectiveWord", "#foo bar baz\nx = 1", "Assign(x = 1) || import ",
     {"TQ90 2:1+1 se esperaba ';' después de #inject, se encontró 'x'"}},
    {"SysClear",
     "#sys Console(clear)\n#sys Console ( clear ) ;\n#sys \xC2\xA0" "Console(\xE3\x80\x80" "clear)\xC2\xA0;",
     "Clear(); Clear(); Clear()", {}},
    {"SysRejected", "#sys console(clear)\n#sys Console(clear, 1);\n#sys Console()\n#sys Console(\n#sys",
     "",
     {"TQ90 1:1+19 se esperaba directiva compatible `#sys Console(clear)`, se encontró '#sys console(clear)'",
      "TQ90 2:1+22 se esperaba directiva compatible `#sys Console(clear)`, se encontró '#sys Console(clear, 1)'",
      "TQ90 3:1+14 se esperaba directiva compatible `#sys Console(clear)`, se encontró '#sys Console()'",
      "TQ90 4:1+13 se esperaba directiva compatible `#sys Console(clear)`, se encontró '#sys Console('",
      "TQ90 5:1+4 se esperaba directiva compatible `#sys Console(clear)`, se encontró '#sys '"}},
    {"DirectivesOnlyAtTopLevel", "if a { #sys Console(clear)\n }", "If(a){}",
     {"TQ90 1:8+19 se esperaba sentencia válida, se encontró '#sys Console(clear)'"}},
    {"FunctionsOnlyAtTopLevel", "if a { void f() { } }", "If(a){Expr(Call(f; ))}",
     {"TQ90 1:8+4 se esperaba sentencia válida, se encontró 'void'",
      "TQ90 1:17+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 1:21+1 se esperaba sentencia válida, se encontró ''"}},
};
// Directives and functions are accepted at the top level and rejected inside a block. In if a {
// void f() { } } the void is reported, f() is read as a call, the second { is a stray token, the
// first } closes the if and the last } is left over, which makes three diagnostics. A missing
// semicolon after #inject is reported at the next token, and that token still begins its own
// statement. After #sys the semicolon is optional.
INSTANTIATE_TEST_SUITE_P(Directives, ParseTable, ::testing::ValuesIn(kDirectives), case_name);

// Behaviour that deliberately differs from a literal reading of the grammar.
const Case kMends[] = {
    {"ConsoleInputKeepsFollowingComma", "Console.println(Console.input(p), x)\ny = f(Console.input(), 2)",
     "Println(Input(p), x); Assign(y = Call(f; Input(), 2))", {}},
    {"MemberIncrementAndDecrementStatements", "p.x++\nself.n--\nthis.w++;\nq = p.x++\np.x++ * 2\nif c { p.y-- }",
     "Assign(p member(p.x) = Add(p.x, 1)); Assign(self member(self.n) = Sub(self.n, 1)); "
     "Assign(self member(self.w) = Add(self.w, 1)); Assign(q = Add(p.x, 1)); Expr(Mul(Add(p.x, 1), 2)); "
     "If(c){Assign(p member(p.y) = Sub(p.y, 1))}",
     {"TQ90 3:9+1 se esperaba sentencia válida, se encontró ''"}},
    {"IndexedIncrementAndDecrement", "a[i]++\nb[i][j]--",
     "Assign(a idx[i] = Add(Index(a, i), 1)); Assign(b idx[i, j] = Sub(Index(Index(b, i), j), 1))", {}},
    {"IndexedTargetWithoutOperatorIsExpression", "a[0].push(x)\nm[k].v = 1\na[0] := 1\nf(a[0])",
     "Expr(Call(Index(a, 0).push; x)); Expr(Index(m, k).v); Expr(Index(a, 0)); Expr(Call(f; Index(a, 0)))",
     {"TQ90 2:8+1 se esperaba sentencia válida, se encontró ''",
      "TQ90 2:10+1 se esperaba sentencia válida, se encontró '1'",
      "TQ90 3:6+2 se esperaba sentencia válida, se encontró ':='",
      "TQ90 3:9+1 se esperaba sentencia válida, se encontró '1'"}},
    {"ReReadIndexReportsOnce", "a[1 + ] ;", "Expr(Index(a, Add(1, 0)))",
     {"TQ90 1:7+1 se esperaba expresión, se encontró ''",
      "TQ90 1:9+1 se esperaba sentencia válida, se encontró ''"}},
    {"MissingOperandsReported", "int x = ;\ny = a + ;\nf(,)\nz = a[]\nw = c => a;",
     "VarDecl(Int x = 0); Assign(y = Add(a, 0)); Expr(Call(f; 0)); Assign(z = Index(a, 0)); "
     "Assign(w = Ternary(c, a, 0))",
     {"TQ90 1:9+1 se esperaba expresión, se encontró ''",
      "TQ90 2:9+1 se esperaba expresión, se encontró ''",
      "TQ90 3:3+1 se esperaba expresión, se encontró ''",
      "TQ90 4:7+1 se esperaba expresión, se encontró ''",
      "TQ90 5:11+1 se esperaba expresión, se encontró ''"}},
    {"MissingOperandBeforeKeyword", "for i in 0.. step 2 { }\nswitch x { case : }",
     "For(i in 0..0 step 2){}; Switch(x){case 0:{} }",
     {"TQ90 1:14+4 se esperaba expresión, se encontró 'step'",
      "TQ90 2:17+1 se esperaba expresión, se encontró ''"}},
    {"UnclosedBraceBlocks", "void f() {\n  x = 1", "Fn f(){Assign(x = 1)}",
     {"TQ90 2:8+1 se esperaba '}', se encontró ''"}},
    {"UnclosedSwitchAndClass", "switch x { case 1: y = 2", "Switch(x){case 1:{Assign(y = 2)} }",
     {"TQ90 1:25+1 se esperaba '}', se encontró ''"}},
    {"UnclosedNestedBlocks", "while a { if b {\n", "While(a){If(b){}}",
     {"TQ90 2:1+1 se esperaba '}', se encontró ''", "TQ90 2:1+1 se esperaba '}', se encontró ''"}},
    {"UnclosedClass", "class K { int x;", "Struct K{Int x}", {"TQ90 1:17+1 se esperaba '}', se encontró ''"}},
};
// A missing operand is treated differently from a wrong one: before a token such as ; or ] or step
// the parser inserts the literal 0 and leaves the token in place, so int x = ; costs one
// diagnostic. A statement that starts with a[0] is an assignment only if =, a compound operator,
// ++ or -- comes next; otherwise it is an expression, and an error inside the index is still
// reported once. Unclosed braces are reported at the end of input, one report for each open block.
INSTANTIATE_TEST_SUITE_P(Mends, ParseTable, ::testing::ValuesIn(kMends), case_name);

}  // namespace
}  // namespace tesvo
