// The driver: several programs checked together, the program each
// diagnostic belongs to, warnings versus errors, console lines with what
// earlier lines declared, and trees as deep as the parser accepts.
#include <string>

#include "sema_test_util.hpp"

namespace tesvo::test {
namespace {

// Gives the program index of each diagnostic in report order, so the result lines up one to one
// with `lines()`. The printed lines carry no file, which makes this the way to tell two programs
// apart.
std::vector<int> programs_of(const Checker& c) {
    std::vector<int> out;
    for (const Diagnostic& d : c.diagnostics) out.push_back(d.program);
    return out;
}

TEST(Driver, EmptyRunAndOrderOfPasses) {
    Checked none = check_all({});
    EXPECT_TRUE(none.checker.diagnostics.empty());

    // Functions are registered (TQ34) before any body; top-level statements,
    // then functions, then struct fields and methods, file by file.
    Checked r = check_all({
        "class C { void m() { Console.println(m1) } }\n"
        "void f() { Console.println(f1) }\n"
        "Console.println(t1)\n",
        "void f() {}\nConsole.println(t2)\n",
    });
    std::vector<std::string> lines;
    // Cuts the undefined-name messages before " no existe" to keep the expectations short. In a
    // line without that text, `find` returns npos and `substr` keeps it whole, so the TQ34 line is
    // still compared in full.
    for (const std::string& l : r.lines()) lines.push_back(l.substr(0, l.find(" no existe")));
    expect_lines(lines,
                 {"E TQ34 1:6+1 la función 'f' ya está definida (primera vez en la línea 2)",
                  "E TQ02 3:17+2 't1'", "E TQ02 2:28+2 'f1'", "E TQ02 1:38+2 'm1'",
                  "E TQ02 2:17+2 't2'"},
                 "two files");
    // The duplicate `f` belongs to program 1 yet comes first, since registration covers all
    // programs before a body is checked. After it, program 0 is finished, with `t1`, `f1` and
    // `m1`, before `t2` in program 1.
    EXPECT_EQ(programs_of(r.checker), (std::vector<int>{1, 0, 0, 0, 1}));
}

TEST(Driver, DeclarationsAreSharedButVariablesAndImportsAreNot) {
    Checked r = check_all({
        // Entry: uses a function and a struct declared in the library.
        "#inject math;\n"
        "double d = math.sqrt(2.0)\n"
        "bool b = helper()\n"
        "Punto p = Punto(1, 2)\n"
        "int shared = 1\n",
        // Library: no import of math, and the entry's variables are not its own.
        "func helper() -> int { emit -> 1 }\n"
        "struct Punto { int x; int y; }\n"
        "double e = math.sqrt(3.0)\n"
        "void g() { Console.println(shared) }\n",
    });
    // `helper` and `Punto` resolve although they are declared in the second program, while `math`
    // and `shared` from the first do not carry over into it. The TQ07 on `helper()` also proves
    // that its int result is known across files.
    expect_lines(r.lines(),
                 {"E TQ07 3:16+1 no se puede asignar 'int' a la variable 'b' de tipo 'bool'",
                  "E TQ82 3:17+4 se usa 'math' sin importarla; agrega '#inject math';",
                  "E TQ02 4:28+6 'shared' no existe en este ámbito [ayuda: ¿quisiste decir "
                  "declarar 'shared' antes de usarla?]"},
                 "entry and library");
    EXPECT_EQ(programs_of(r.checker), (std::vector<int>{0, 1, 1}));
}

TEST(Driver, FirstDeclarationOfANameWins) {
    Checked r = check_all({
        "func f() -> int { emit -> 1 }\nstruct S { int a; }\nbool b = f()\nS s = S(1, 2)\n",
        "func f() -> bool { emit -> true }\nstruct S { int a; int b; }\n",
    });
    // Both later uses are judged by the first program: `f()` is an int, and `S` takes one argument
    // instead of two. The repeated function brings TQ34; the repeated struct brings no line of its
    // own.
    expect_lines(r.lines(),
                 {"E TQ34 1:6+1 la función 'f' ya está definida (primera vez en la línea 1)",
                  "E TQ07 3:11+1 no se puede asignar 'int' a la variable 'b' de tipo 'bool'",
                  "E TQ32 4:7+1 el constructor de 'S' espera 1 argumento(s) y se pasaron 2"},
                 "duplicates across files");
    EXPECT_EQ(programs_of(r.checker), (std::vector<int>{1, 0, 0}));
}

TEST(Driver, OnlyTheMutableLengthIsAWarning) {
    Checked warn = check_one("int n = 3\nint a[n];\n");
    ASSERT_EQ(warn.checker.diagnostics.size(), 1u);
    EXPECT_EQ(warn.checker.diagnostics[0].severity, Severity::Warning);
    // A warning is listed among the diagnostics but does not count as an error, so code that
    // decides by count_errors lets this program through.
    EXPECT_EQ(count_errors(warn.checker.diagnostics), 0u);

    Checked mixed = check_one("int n = 3\nint a[n];\nbool b = 1\nint c[n][n];\n");
    // The seven are one warning for `a`, one TQ07 for `b`, and five for `c`: two warnings, TQ53
    // and two TQ09. Removing the three warnings leaves the four errors.
    EXPECT_EQ(mixed.checker.diagnostics.size(), 7u);
    EXPECT_EQ(count_errors(mixed.checker.diagnostics), 4u);
    for (const Diagnostic& d : mixed.checker.diagnostics) {
        EXPECT_EQ(d.severity == Severity::Warning, d.code == ErrorCode::TQ54) << show(d);
        // In this program neither TQ00 nor TQ02 occurs, so what the line shows here is that none
        // of the seven carries a help text.
        EXPECT_EQ(d.help.has_value(), d.code == ErrorCode::TQ00 || d.code == ErrorCode::TQ02);
    }
}

// A console session: each line is parsed and checked on its own against the
// context built from the lines before it.
struct Console {
    ReplContext context;
    // Keeps the latest program after the check, so a test can inspect the types the checker wrote
    // into it.
    Program last;

    std::vector<std::string> line(const std::string& source) {
        last = parse_ok(source);
        Checker checker;
        check_repl_program(checker, last, context);
        // A line with an error is not remembered, including its valid declarations; warnings do
        // not prevent it. The check has to run first, because what is remembered comes from the
        // checker and from the rewritten program.
        if (count_errors(checker.diagnostics) == 0) remember_repl_line(context, checker, last);
        for (const Diagnostic& d : checker.diagnostics) EXPECT_EQ(d.program, 0);
        return show_all(checker.diagnostics);
    }
};

TEST(Repl, WithoutContextEarlierLinesAreUnknown) {
    Program first = parse_ok("int x = 1\n");
    Checker a;
    check_repl_program(a, first);
    EXPECT_TRUE(a.diagnostics.empty());
    Program second = parse_ok("Console.println(x)\n");
    Checker b;
    // Leaving out the context makes the line stand alone, which is why `x` from the first program
    // is undefined here.
    check_repl_program(b, second);
    expect_lines(show_all(b.diagnostics),
                 {"E TQ02 1:17+1 'x' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'x' "
                  "antes de usarla?]"},
                 "second line");
}

TEST(Repl, LinesSeeWhatEarlierLinesDeclared) {
    Console c;
    expect_lines(c.line("int x = 5\nconst int N = 3\nint pending;\n"), {}, "declarations");
    // Folding `a[N]` needs the value of `N` from the earlier line, not just its type; the Array
    // length of 3 below confirms that it was carried over.
    expect_lines(c.line("Console.println(x + 1)\nint a[N];\n"), {}, "use");
    EXPECT_EQ(debug_string(c.last.statements[1].as<Stmt::VarDecl>().ty), "Array(Int, 3)");
    expect_lines(c.line("Console.println(pending)\n"),
                 {"E TQ00 1:17+7 la variable 'pending' se usa antes de asignarle un valor [ayuda: "
                  "declara 'pending' con un valor inicial, ej: variable pending = 0]"},
                 "uninitialized from an earlier line");
    // Redeclaring replaces the variable, with its new type.
    expect_lines(c.line("bool x = true\nint y = x\n"),
                 {"E TQ07 2:9+1 no se puede asignar 'bool' a la variable 'y' de tipo 'int'"},
                 "redeclared");
    // The line before this one had an error, so its `bool x` was not kept and the context still
    // holds the int. This line has none, and its string is what the next one meets.
    expect_lines(c.line("string x = \"s\"\n"), {}, "redeclared again");
    expect_lines(c.line("if (x) {}\n"), {"E TQ23 1:5+1 la condición debe ser booleana, no 'string'"},
                 "new type");
    // Assignments on a line initialize for the lines after it.
    expect_lines(c.line("pending = 2\n"), {}, "assign");
    // `pending` was declared without a value, so this would bring TQ00 had the assignment on the
    // preceding line not been recorded in the context.
    expect_lines(c.line("void show() { Console.println(pending) }\n"), {}, "function sees it");
}

TEST(Repl, FunctionsStructsAndImportsCarryOver) {
    Console c;
    expect_lines(c.line("#inject math;\nfunc twice(int v) -> int { emit -> v * 2 }\n"
                        "class P { int x; init(self, int x0) { x = x0 } }\n"),
                 {}, "declarations");
    expect_lines(c.line("double r = math.sqrt(2.0)\nint t = twice(2)\nP p = P(1)\n"), {}, "uses");
    // `init` lists `self` and `x0`, yet the constructor expects one argument: `self` is not
    // counted. Argument positions in the TQ33 message start at 0.
    expect_lines(c.line("twice(true)\nP q = P()\n"),
                 {"E TQ33 1:7+4 el argumento 0 es 'bool' pero se esperaba 'int'",
                  "E TQ32 2:7+1 el constructor de 'P' espera 1 argumento(s) y se pasaron 0"},
                 "checked against earlier declarations");
    // A later line's function of the same name replaces the earlier one.
    expect_lines(c.line("func twice(bool b) -> bool { emit -> b }\nbool k = twice(true)\n"), {},
                 "replaced function");
    // The same kind of call was accepted while `twice` took an int, so this report shows that the
    // bool version has replaced it.
    expect_lines(c.line("twice(1)\n"), {"E TQ33 1:7+1 el argumento 0 es 'int' pero se esperaba 'bool'"},
                 "the new declaration");
}

TEST(Repl, TheCheckedLineCarriesTheRewrites) {
    Program p = parse_ok("auto s = {1, 2}\nint n = 2\nint a[n];\n"
                         "class C { void m(self) {} }\n");
    Checker checker;
    check_repl_program(checker, p);
    EXPECT_EQ(debug_string(p.statements[0].as<Stmt::VarDecl>().ty), "SetType(Int)");
    const auto& a = p.statements[2].as<Stmt::VarDecl>();
    EXPECT_EQ(debug_string(a.ty), "Vector(Int)");
    EXPECT_TRUE(a.size_arg);
    EXPECT_EQ(debug_string(p.structs[0].methods[0].params[0].ty), "Struct(\"C\")");
    // The three globals are `s`, `n` and `a`; the class is not among them.
    ASSERT_EQ(checker.last_globals.size(), 3u);
}

// Joins `n` copies of the term with `n - 1` operators, so `chain("x", " + ", 3)` gives `x + x +
// x`. Such a chain normally parses into a tree that leans left and is about as deep as it is long.
std::string chain(const std::string& term, const std::string& op, size_t n) {
    std::string out;
    out.reserve((term.size() + op.size()) * n);
    for (size_t i = 0; i < n; ++i) {
        // The operator goes before each term except the first, so the text does not end with a
        // dangling operator. The tests rely on this when they append another term or a closing
        // bracket.
        if (i) out += op;
        out += term;
    }
    return out;
}

TEST(DeepTrees, LongOperatorChainsAreWalkedWithLoops) {
    // A million terms for the plainest chain; the others are long enough
    // to exhaust the host stack if they were walked by recursion.
    const size_t big = 1000000;
    const size_t n = 200000;
    std::string src = "int x = 1\n";
    src += "int sum = " + chain("x", " + ", big) + "\n";
    // 200000 fives add up to 1000000, exactly the largest length allowed. A single term lost or
    // counted twice would therefore change the type of `a` or have it rejected.
    src += "const int K = " + chain("5", " + ", n) + "\n";
    src += "int a[" + chain("1", " + ", 1000) + "][K];\n";
    src += "auto s = " + chain("x", " * ", n) + "\n";
    src += "bool b = " + chain("x", " < ", 2) + " && " + chain("true", " && ", n) + "\n";
    src += "Console.println(" + chain("\"a\"", " + ", n) + " + nope)\n";
    src += "int d[" + chain("x", " - ", n) + "];\n";
    Checked r = check_one(src);
    // Each `"a" + ` takes 6 characters after the 16 of `Console.println(`, which puts `nope` at 17
    // + 6n. In `int d[`, the first `x` is at column 7 and the terms are 4 apart, so the last
    // minus, the root of the tree, is at 4n + 1. The many uses of `x` in that one length bring a
    // single warning.
    expect_lines(r.lines(),
                 {"E TQ02 7:" + std::to_string(17 + 6 * n) +
                      "+4 'nope' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'nope' "
                      "antes de usarla?]",
                  "W TQ54 8:" + std::to_string(4 * n + 1) +
                      "+1 la dimensión usa la variable mutable 'x', así que el arreglo será "
                      "dinámico; si esperabas una longitud fija, declara el tamaño como const"},
                 "(long source)");
    const auto& stmts = r.programs[0].statements;
    EXPECT_EQ(debug_string(stmts[3].as<Stmt::VarDecl>().ty), "Array(Array(Int, 1000000), 1000)");
    EXPECT_EQ(debug_string(stmts[4].as<Stmt::VarDecl>().ty), "Int");
    EXPECT_EQ(debug_string(stmts[7].as<Stmt::VarDecl>().ty), "Vector(Int)");
}

TEST(DeepTrees, LongElseIfChainsAreWalkedWithLoops) {
    const size_t n = 100000;
    // The chain in `f` gets no final else, so every link emits and TQ30 is still expected. The
    // top-level chain does end in an else, where `nope` proves that the walk reaches the far end.
    std::string chain_src = "if (x == 0) { emit -> 0 }";
    for (size_t i = 1; i < n; ++i) chain_src += " else if (x == " + std::to_string(i) + ") { emit -> 1 }";
    std::string src = "func f(int x) -> int {\n    " + chain_src + "\n}\nint y = 0\n";
    std::string top = "if (y == 0) { y = 1 }";
    for (size_t i = 1; i < n; ++i) top += " else if (y == " + std::to_string(i) + ") { y = 2 }";
    src += top + " else { Console.println(nope) }\n";
    Checked r = check_one(src);
    std::vector<std::string> lines = r.lines();
    ASSERT_EQ(lines.size(), 2u);
    // `rfind` with position 0 tests for a prefix. The column, far along a very long line, is left
    // out of the comparison.
    EXPECT_EQ(lines[0].rfind("E TQ02 5:", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("'nope' no existe"), std::string::npos);
    EXPECT_EQ(lines[1], "E TQ30 2:5+2 la función 'f' no devuelve un valor en todas sus rutas");
}

}  // namespace
}  // namespace tesvo::test
