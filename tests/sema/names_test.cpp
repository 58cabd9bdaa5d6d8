// Names, scopes, initialization and duplicate declarations.
#include "sema_test_util.hpp"

namespace tesvo::test {
namespace {

// Runs small source programs through the parser and checker and compares every diagnostic with an
// expected line holding its code, line:column+length and text. Each row goes to run_cases, which
// gives it a fresh Checker, so no declaration carries over from one row to the next. The lists are
// compared whole and in order, so an extra, missing or reordered diagnostic fails the row, and an
// empty list demands silence. Sources must parse without diagnostics, because parse_ok fails the
// test otherwise.
const std::string kUndefX =
    "'x' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'x' antes de usarla?]";
// Both shared texts fix the name 'x' in the message and in the help, so rows about other names
// spell out their whole line.
const std::string kUninitX =
    "la variable 'x' se usa antes de asignarle un valor [ayuda: declara 'x' con un valor inicial, "
    "ej: variable x = 0]";

TEST(Names, UndefinedAndUninitialized) {
    run_cases({
        {"read of an undeclared name", "Console.println(x)\n", {"E TQ02 1:17+1 " + kUndefX}},
        {"every read before a value reports, a plain assignment gives one",
         "int x;\nint y = x + x\nx = 1\nint z = x\n",
         {"E TQ00 2:9+1 " + kUninitX, "E TQ00 2:13+1 " + kUninitX}},
        {"indexed assignments leave the variable uninitialized",
         "Vector<int> x;\nx[0] = 1\nConsole.println(x)\n", {"E TQ00 3:17+1 " + kUninitX}},
        {"a compound assignment reads its target first",
         "int x;\nx += 1\nConsole.println(x)\n", {"E TQ00 2:1+1 " + kUninitX}},
        {"assignment to an undeclared name reports only that",
         "x = 5\n", {"E TQ02 1:1+1 " + kUndefX}},
        {"a module name reads silently but cannot be assigned",
         "Console.println(math)\nmath = 1\n",
         {"E TQ02 2:1+4 'math' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'math' "
          "antes de usarla?]"}},
        {"functions and structs are not values",
         "void f() {}\nConsole.println(f)\n",
         {"E TQ02 2:17+1 'f' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'f' antes "
          "de usarla?]"}},
        {"an undefined operand silences the checks built on it",
         "int y = x\nbool b = x\n", {"E TQ02 1:9+1 " + kUndefX, "E TQ02 2:10+1 " + kUndefX}},
    });
}

TEST(Names, BlockScopes) {
    // In "int x = x + 1" the code is TQ00 and not TQ02, so the name enters its scope before the
    // initializer is checked. The loop row depends on the loop variable and the body sharing one
    // table: with separate tables, "int i" at column 21 would be a legal new variable. The last
    // row shows the opposite direction, where a value given inside a block still counts after the
    // block ends.
    run_cases({
        {"a block's declarations end with it",
         "if (true) { int x = 1 }\nConsole.println(x)\n", {"E TQ02 2:17+1 " + kUndefX}},
        {"same block: duplicate; nested block: a new variable",
         "int a = 1\nint a = 2\nif (true) { int a = 3 }\nwhile (false) { int a = 4 }\n",
         {"E TQ04 2:5+1 la variable 'a' ya está declarada en este bloque"}},
        {"a loop variable lives in the body's own table",
         "for i in 0..3 { int i = 1 }\n",
         {"E TQ04 1:21+1 la variable 'i' ya está declarada en este bloque"}},
        {"the declared name is visible in its own initializer, uninitialized",
         "int x = x + 1\n", {"E TQ00 1:9+1 " + kUninitX}},
        {"an assignment in a block marks the outer variable",
         "int x;\nif (true) { x = 1 }\nConsole.println(x)\n", {}},
    });
}

TEST(Names, TopLevelVariablesAndFunctions) {
    // Function bodies see top-level names whatever their position, while top-level statements see
    // only what precedes them. In the repeated declaration the later one wins: x is bool when f
    // reads it, hence TQ07 at 3:20 besides the duplicate report. Unlike a loop variable, a
    // parameter does not share a table with the body's locals, so "int p" inside m is no
    // duplicate, and "bool q = p" passes only because p is the bool parameter and not the string
    // global. For the fields with wrong initializers, only 'c' is expected to report.
    run_cases({
        {"a function sees a top-level variable declared further down",
         "void f() { Console.println(later) }\nint later = 1\n", {}},
        {"a top-level statement does not",
         "Console.println(v)\nint v = 1\n",
         {"E TQ02 1:17+1 'v' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'v' antes "
          "de usarla?]"}},
        {"a variable of a top-level block is not a global",
         "if (true) { int hidden = 1 }\nvoid f() { Console.println(hidden) }\n",
         {"E TQ02 2:28+6 'hidden' no existe en este ámbito [ayuda: ¿quisiste decir declarar "
          "'hidden' antes de usarla?]"}},
        {"a repeated top-level declaration is what functions see",
         "int x = 1\nbool x = true\nvoid f() { int y = x }\n",
         {"E TQ04 2:6+1 la variable 'x' ya está declarada en este bloque",
          "E TQ07 3:20+1 no se puede asignar 'bool' a la variable 'y' de tipo 'int'"}},
        {"top-level assignments count for functions",
         "int g;\ng = 5\nvoid h() { Console.println(g) }\n", {}},
        {"an assignment inside one function does not initialize for another",
         "int g;\nvoid f() { g = 1\n Console.println(g) }\nvoid h() { Console.println(g) }\n",
         {"E TQ00 4:28+1 la variable 'g' se usa antes de asignarle un valor [ayuda: declara 'g' "
          "con un valor inicial, ej: variable g = 0]"}},
        {"parameters and fields shadow globals; locals may reuse their names",
         "string p = \"s\"\n"
         "class C {\n"
         "    int x;\n"
         "    void m(bool p) {\n"
         "        bool q = p\n"
         "        int p = 1\n"
         "        int x = 2\n"
         "    }\n"
         "}\n",
         {}},
        {"field initializers see no variables",
         "int top = 1\nclass C { int f = top }\n",
         {"E TQ02 2:19+3 'top' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'top' "
          "antes de usarla?]"}},
        {"field initializer types",
         "class C { int a = \"texto\"\n char c = true }\n",
         {"E TQ07 2:11+4 el valor inicial del campo 'c' debe ser 'char', no 'bool'"}},
        {"self and fields inside a method",
         "class C {\n    int x;\n    void m(self) { bool b = self\n bool c = x }\n}\n",
         {"E TQ07 3:29+4 no se puede asignar 'struct' a la variable 'b' de tipo 'bool'",
          "E TQ07 4:11+1 no se puede asignar 'int' a la variable 'c' de tipo 'bool'"}},
    });
}

TEST(Names, DeclarationsOfNamesAndTypes) {
    // Positions differ by kind of use: 'Punto' is marked over its five letters, 'Nada' inside
    // Vector at the closing '>' in column 12, and an unknown parameter type at the parameter's
    // name. ErrorIndice needs no declaration, so its line stays silent. The bool result of f
    // proves that the second 'a' is the one in scope, since an int would not match it. The
    // duplicate method's error sits between the errors of the two bodies, which fixes the order:
    // methods are checked one after another and the repetition is reported on reaching the second.
    run_cases({
        {"invalid identifier", "int ? = 1\n", {"E TQ05 1:5+1 '?' no es un identificador válido"}},
        {"unknown struct type in a declaration, at the type",
         "Punto p;\nVector<Nada> v;\nVector<ErrorIndice> e;\n",
         {"E TQ15 1:1+5 el tipo 'Punto' no existe", "E TQ15 2:12+1 el tipo 'Nada' no existe"}},
        {"unknown parameter type, at the parameter",
         "void f(Nada n) {}\n", {"E TQ15 1:13+1 el tipo 'Nada' no existe"}},
        {"duplicate parameter: the later one is what the body sees",
         "func f(int a, bool a) -> bool { emit -> a }\n",
         {"E TQ35 1:20+1 el parámetro 'a' está repetido"}},
        {"duplicate function in one file",
         "void f() {}\n\nvoid f() {}\n",
         {"E TQ34 3:6+1 la función 'f' ya está definida (primera vez en la línea 1)"}},
        {"duplicate method: both bodies are checked",
         "class C {\n    void m() { Console.println(u) }\n    void m() { Console.println(w) }\n}\n",
         {"E TQ02 2:32+1 'u' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'u' antes "
          "de usarla?]",
          "E TQ34 3:10+1 el método 'm' está repetido en 'C'",
          "E TQ02 3:32+1 'w' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'w' antes "
          "de usarla?]"}},
    });
}

}  // namespace
}  // namespace tesvo::test
