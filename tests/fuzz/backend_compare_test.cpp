// The fuzz target's classifier (how far the back ends' results may be held
// against each other for a program) and its comparison of results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/backend_compare.hpp"
#include "tesvo_ast/diagnostic.hpp"
#include "tesvo_parser/parser.hpp"
#include "tesvo_sema/checker.hpp"

namespace tesvo::fuzzcmp {
namespace {

// From strongest to weakest: with kAll a difference in the printed text counts, with kExit the
// text is ignored but the exit code must match, and with kNone two results agree even when their
// exit codes differ.
constexpr Comparable kAll = Comparable::Everything;
constexpr Comparable kExit = Comparable::ExitCode;
constexpr Comparable kNone = Comparable::Nothing;

struct Case {
    const char* name;
    const char* source;
    // The two levels are independent, and both are relative to the tree walker. A store of an int
    // into a Vector<float> leaves bytecode at kAll and drops tesvoc to kNone; a float field
    // initialised with 1 does the reverse. Rows fill the fields by position and both have the same
    // type, so swapped levels would still compile.
    Comparable bytecode;
    Comparable tesvoc;
};

// Each program passes the checker; the levels say how far the machine's and
// tesvoc's results may be compared with the tree walker's.
const Case kCases[] = {
    {"plain arithmetic and output", "int a = 2;\nint b = a * 3 + 1;\nConsole.println(a, \" \", b)\n", kAll, kAll},
    {"functions, loops and recursion",
     "func fact(int n) -> int {\n    if n <= 1 {\n        emit -> 1\n    }\n    emit -> n * fact(n - 1)\n}\n"
     "for i in 1..5 {\n    Console.println(fact(i))\n}\n",
     kAll, kAll},
    {"logic on Bool operands", "int a = 3;\nbool ok = a > 1 && a < 5 || !(a == 4);\nConsole.println(ok)\n", kAll, kAll},
    {"logic on an operand of no plain kind",
     "class P {\n    bool b = true\n}\nP p = P();\nConsole.println(p.b && true)\n", kNone, kAll},
    {"loop variable read after the loop",
     "int k = 7;\nfor k in 1..2 {\n    Console.print(k)\n}\nConsole.println(k)\n", kNone, kAll},
    {"block declaration shadowing an outer one",
     "int x = 1;\nif x > 0 {\n    int x = 2;\n    Console.println(x)\n}\nConsole.println(x)\n", kNone, kAll},
    {"sibling blocks each declaring their own",
     "for i in 1..2 {\n    int t = i * 2;\n    Console.println(t)\n}\nfor j in 1..2 {\n    int t = j;\n    Console.println(t)\n}\n",
     kAll, kAll},
    {"redeclared in the function's scope after the block",
     "foreach c in \"ab\" {\n    Console.print(c)\n}\nchar c = 'x';\nConsole.println(c)\n", kAll, kAll},
    {"outer variable used in a loop that also declares it in a block",
     "int x = 0;\nint k = 0;\nwhile (k < 3) {\n    x = x + 1\n    if k > 0 {\n        int x = 9;\n    }\n    k++\n}\n"
     "Console.println(x)\n",
     kNone, kAll},
    {"top-level block declaration read by a function",
     "func show() {\n    Console.println(g)\n}\nint g = 0;\nif true {\n    int g = 5;\n    show()\n}\n", kNone, kAll},
    {"catch variable of its own", "try {\n    throw Error(\"x\")\n} catch (Error e) {\n    Console.println(e.mensaje)\n}\n",
     kAll, kAll},
    {"field initialiser of the field's type", "class P {\n    int x = 1\n}\nP p = P();\nConsole.println(p.x)\n", kAll,
     kAll},
    {"field initialiser coerced by the machine", "class P {\n    float x = 1\n}\nP p = P();\nConsole.println(p.x)\n",
     kNone, kAll},
    {"one-index store of a quiet value", "Vector<int> v = [1, 2, 3];\nv[1] = 5;\nConsole.println(v)\n", kAll, kAll},
    {"one-index store of a call",
     "func f() -> int {\n    Console.print(\"f\")\n    emit -> 4\n}\nVector<int> v = [1, 2, 3];\nv[5] = f();\n", kNone,
     kNone},
    {"indexed store of another type", "Vector<float> v = [1.5];\nint n = 2;\nv[0] = n;\nConsole.println(v)\n", kAll,
     kNone},
    {"nested store with a call",
     "func i() -> int {\n    emit -> 0\n}\nVector<Vector<int>> m = [[1]];\nm[i()][0] = 3;\n", kNone, kAll},
    {"interpolated part that may fail", "int z = 0;\nConsole.println(fs\"{10 / z}\")\n", kNone, kAll},
    {"Vector declared from a variable", "Vector<int> a = [1, 2];\nVector<int> b = a;\nConsole.println(b)\n", kAll, kNone},
    {"Vector(n)", "auto v = Vector(3);\nConsole.println(v)\n", kAll, kNone},
    {"Vector parameter", "func s(Vector<int> v) -> int {\n    emit -> v.length()\n}\nConsole.println(s([1]))\n", kAll,
     kNone},
    {"indexing where a Stack exists",
     "Stack<int> s = Stack();\ns.push(1)\nVector<int> v = [1];\nauto t = s;\nConsole.println(t[0], v[0])\n", kAll, kNone},
    {"indexing with no other sequence", "Vector<int> v = [4, 5];\nMap<string, int> m = {\"a\": 1};\nConsole.println(v[1], m[\"a\"])\n",
     kAll, kAll},
    {"method tesvoc adds to a Stack", "Stack<int> s = Stack();\ns.push(2)\ns.push(1)\ns.sort()\nConsole.println(s.peek())\n",
     kAll, kNone},
    {"the same method name on a Vector beside a Stack",
     "Stack<int> s = Stack();\ns.push(1)\nVector<int> v = [2, 1];\nv.sort()\nConsole.println(v, s.peek())\n", kAll,
     kAll},
    {"the same method name on a Vector only", "Vector<int> v = [2, 1];\nv.sort()\nConsole.println(v)\n", kAll, kAll},
    {"method call on a member that holds no object",
     "LinkedList<string> l = LinkedList();\nl.addF.en_orden(l.addLast(\"c\"))\nConsole.println(l)\n", kNone, kAll},
    {"method call on a struct that declares the method",
     "func f() -> int {\n    Console.print(\"f\")\n    emit -> 1\n}\n"
     "class K {\n    int n = 1\n    func inc(self, int d) {\n        n = n + d\n    }\n}\n"
     "K k = K();\nk.inc(f())\nConsole.println(k.n)\n",
     kAll, kAll},
    {"field redeclared at the top of a method body",
     "class C {\n    Vector<int> movs;\n    func mover(self, int x) {\n        movs.add(x)\n        Vector<int> movs;\n    }\n}\n"
     "C c = C([]);\nc.mover(5)\nConsole.println(c.movs)\n",
     kNone, kNone},
    {"parameter redeclared in a function body",
     "func f(Vector<int> v) {\n    v.add(1)\n    if true {\n        Vector<int> v = [9];\n    }\n}\n"
     "Vector<int> w = [];\nf(w)\nConsole.println(w)\n",
     kNone, kNone},
    {"method call on self beside a local named like a field",
     "class S {\n    int x = 0\n    func poner(self) {\n        x = 5\n    }\n"
     "    func usar(self) {\n        string x = \"a\";\n        self.poner()\n        x = 'z'\n"
     "        Console.println(x)\n    }\n}\nS s = S();\ns.usar()\n",
     kNone, kNone},
    {"method call on self with only the field variables",
     "class S {\n    int x = 0\n    func poner(self) {\n        x = 5\n    }\n"
     "    func usar(self) {\n        self.poner()\n        Console.println(x)\n    }\n}\nS s = S();\ns.usar()\n",
     kAll, kAll},
    {"bool of a text", "string t = \" true \";\nConsole.println(bool(t))\n", kAll, kExit},
    {"the clock", "#inject time;\nConsole.println(time.clock() >= 0)\n", kNone, kNone},
    {"error constructor with an argument that runs",
     "func m() -> string {\n    Console.print(\"m\")\n    emit -> \"x\"\n}\nauto e = ErrorIndice(m());\n", kNone, kAll},
};

// Turns source text into the checked program list the classifier takes. A parse or check error is
// recorded as a failure with the source printed, but the function goes on: GoogleTest's ASSERT
// macros return without a value and so can't be used in a function that returns one.
std::vector<Program> checked(const std::string& source) {
    ParseResult parsed = parse_source(source);
    EXPECT_EQ(count_errors(parsed.diagnostics), 0u) << source;
    std::vector<Program> programs;
    // check_programs works on a list of programs, so the single one is moved into a vector, which
    // is also what the classifier is given.
    programs.push_back(std::move(parsed.program));
    Checker checker;
    check_programs(checker, programs);
    EXPECT_EQ(count_errors(checker.diagnostics), 0u) << source;
    return programs;
}

TEST(BackendCompareClassifier, TableOfPrograms) {
    for (const Case& c : kCases) {
        // The row's name is attached to a failure, and the classifier's own reason follows it, so
        // a wrong level shows what lowered it.
        SCOPED_TRACE(c.name);
        const CompareRules rules = classify_for_comparison(checked(c.source));
        EXPECT_EQ(rules.bytecode, c.bytecode) << rules.bytecode_reason;
        EXPECT_EQ(rules.tesvoc, c.tesvoc) << rules.tesvoc_reason;
    }
}

TEST(BackendCompareClassifier, DeviatingBackEndsCompareAtTheWeakerLevel) {
    CompareRules rules;
    // lower moves a level down and keeps the reason of the call that did so. Bytecode goes to
    // kExit for "a"; the later kAll is stronger, so neither the level nor the reason changes.
    rules.lower(Backend::Bytecode, kExit, "a");
    rules.lower(Backend::Tesvoc, kNone, "b");
    rules.lower(Backend::Bytecode, kAll, "never raised again");
    // A pair takes the weaker of its two levels, so kExit and kNone give kNone. The tree walker is
    // the reference and lowers nothing, so a pair with it has the other back end's level.
    EXPECT_EQ(rules.between(Backend::TreeWalk, Backend::Bytecode), kExit);
    EXPECT_EQ(rules.between(Backend::TreeWalk, Backend::Tesvoc), kNone);
    EXPECT_EQ(rules.between(Backend::Bytecode, Backend::Tesvoc), kNone);
    EXPECT_EQ(rules.bytecode_reason, "a");
}

TEST(BackendCompareClassifier, VeryDeepTreeComparesNothing) {
    // A long operator chain is a deep tree without any nesting in the text.
    std::string src = "int x = 1";
    // Each added term nests the expression one level deeper, about 2000 levels in total, although
    // the line has no brackets.
    for (int i = 0; i < 2000; ++i) src += " + 1";
    src += ";\nConsole.println(x)\n";
    // The program must still get through the parser and the checker, since checked records their
    // errors as failures; the kNone levels then come from the classifier, for both back ends.
    const CompareRules rules = classify_for_comparison(checked(src));
    EXPECT_EQ(rules.bytecode, kNone);
    EXPECT_EQ(rules.tesvoc, kNone);
}

// Leaves bounded as BackendResult sets it; the one test that needs it on turns it on in a copy.
BackendResult result(std::string out, std::vector<std::string> errors, int code) {
    BackendResult r;
    r.out = std::move(out);
    r.errors = std::move(errors);
    r.exit_code = code;
    return r;
}

TEST(BackendCompareResults, LevelsDecideWhatCounts) {
    const BackendResult a = result("1\n", {}, 0);
    const BackendResult other_out = result("2\n", {}, 0);
    // Prints the same text as a but ends with a report and exit code 1, so kExit tells them apart,
    // while other_out, with equal codes, passes at that level.
    const BackendResult other_code = result("1\n", {"error[TQ42]: Error no capturado: [TQ11] x (línea 3)"}, 1);
    EXPECT_TRUE(results_agree(a, a, kAll));
    EXPECT_FALSE(results_agree(a, other_out, kAll));
    EXPECT_TRUE(results_agree(a, other_out, kExit));
    EXPECT_FALSE(results_agree(a, other_code, kExit));
    EXPECT_TRUE(results_agree(a, other_code, kNone));
    // A run stopped by a bound says nothing about the program, so it agrees with a at kAll even
    // though its errors and exit code differ.
    BackendResult bounded = other_code;
    bounded.bounded = true;
    EXPECT_TRUE(results_agree(a, bounded, kAll));
}

TEST(BackendCompareResults, ReportLineZeroMatchesAnyLine) {
    const std::string head = "error[TQ42]: Error no capturado: [TQ60] no convierte";
    struct Row {
        std::string a, b;
        bool agree;
    };
    const Row rows[] = {
        {head + " (línea 0)", head + " (línea 7)", true},
        {head + " (línea 7)", head + " (línea 0)", true},
        {head + " (línea 7)", head + " (línea 8)", false},
        {head + " (línea 0)", "error[TQ42]: Error no capturado: [TQ60] otro (línea 7)", false},
        {head, head + " (línea 0)", false},
        {head + " (línea x)", head + " (línea 0)", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.a + " | " + r.b);
        EXPECT_EQ(reports_agree({r.a}, {r.b}), r.agree);
    }
    // Reports are matched one to one, so a line of 0 does not excuse a report that the other side
    // lacks.
    EXPECT_FALSE(reports_agree({head + " (línea 0)"}, {}));
}

TEST(BackendCompareResults, HostBoundsAreRecognised) {
    // A bound can show in two places: as a TQ92 report among the errors or, as in the second
    // check, as text in the program's output with no error and exit code 0. Looking at errors or
    // exit codes alone would miss the second.
    EXPECT_TRUE(shows_host_bound(
        result("", {"error[TQ42]: Error no capturado: [TQ92] Desbordamiento de pila (recursión infinita) (línea 2)"}, 1)));
    EXPECT_TRUE(shows_host_bound(result("Memoria insuficiente para crear la colección\n", {}, 0)));
    EXPECT_FALSE(shows_host_bound(result("hola\n", {}, 0)));
}

}  // namespace
}  // namespace tesvo::fuzzcmp
