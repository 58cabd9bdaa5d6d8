// Control flow: conditions, loop and switch context, switch labels, for
// ranges, emit, try/catch, throw and return paths.
#include "sema_test_util.hpp"

namespace tesvo::test {
namespace {

// An expected line is the severity letter, the code, line:column+length and then the message. A
// `break` opening the first line is `E TQ20 1:1+5`, and a `continue` opening the second is `E TQ21
// 2:1+8`. The constants hold the message alone, so a row puts its own position in front. They have
// to be std::string, since adding a string literal to a `const char*` would not compile.
const std::string kBreak = "`break` solo se puede usar dentro de un bucle o un switch";
const std::string kContinue = "`continue` solo se puede usar dentro de un bucle";

// Loop context and switch context are tracked apart: a switch alone permits `break`, while
// `continue` needs a loop around it. A function body starts with neither, even when the call sits
// inside a loop, because what counts is where the statement is written.
TEST(ControlFlow, BreakContinueAndConditions) {
    // Expected lists follow the order in which the checker reports. In the do-while source the
    // undefined `nope` at 2:22 precedes the condition at 2:37, because the body is walked first. A
    // rejected condition does not stop the walk, so later statements still get their own reports.
    // Unknown prints as '?' and is refused like a type that is known not to be bool.
    run_cases({
        {"outside loops", "break\ncontinue\n",
         {"E TQ20 1:1+5 " + kBreak, "E TQ21 2:1+8 " + kContinue}},
        {"a switch allows break but not continue",
         "switch (1) {\n    case 1:\n        break\n        continue\n}\n",
         {"E TQ21 4:9+8 " + kContinue}},
        {"inside loops, at any depth",
         "while (true) { if (true) { break } }\nfor i in 1..2 { continue }\n"
         "do { break } while (false)\nforeach c in \"ab\" { continue }\n",
         {}},
        {"a function body does not inherit the caller's loops",
         "void f() { break }\nwhile (true) { f() }\n", {"E TQ20 1:12+5 " + kBreak}},
        {"conditions must be bool; do-while's after its body",
         "while (1) {}\ndo { Console.println(nope) } while (\"s\")\nif (1.5) {} else if ('c') {}\n",
         {"E TQ23 1:8+1 la condición debe ser booleana, no 'int'",
          "E TQ02 2:22+4 'nope' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'nope' "
          "antes de usarla?]",
          "E TQ23 2:37+3 la condición debe ser booleana, no 'string'",
          "E TQ23 3:5+3 la condición debe ser booleana, no 'double'",
          "E TQ23 3:22+3 la condición debe ser booleana, no 'char'"}},
        {"a template parameter's type is Unknown, not bool",
         "template<T> void f(T a) { if (a) {} }\n",
         {"E TQ23 1:31+1 la condición debe ser booleana, no '?'"}},
    });
}

// Of two equal literal labels the later one is marked. With `case 1: case 2:` followed by `case
// 1:`, the report lands at 5:10, on the third label. Grouping labels in one clause changes
// nothing: `case 1: case 1:` is marked at 2:18.
TEST(ControlFlow, SwitchLabels) {
    const std::string kDup = "ya existe un `case` con este valor";
    // This check depends on the type switched on: int, char, string and bool each want literals of
    // their own kind, whereas a double switch takes `1`, `1.0` and `'c'` alike.
    const std::string kType = "el tipo del `case` no coincide con el tipo del `switch`";
    // `-1` is a unary minus applied to a literal, so two of them bring TQ28 twice and no TQ24.
    // Among the ranges, `5 ... 1` is reported at its first bound, 3:10, while `1 ... n` passes
    // because the order cannot be judged without a value for `n`.
    run_cases({
        {"repeated literal labels, in one clause or across clauses",
         "int x = 1\nswitch (x) {\n    case 1: case 2:\n        break\n    case 1:\n        break\n}\n",
         {"E TQ24 5:10+1 " + kDup}},
        {"non-literal labels never collide but are not integer literals",
         "int x = 1\nswitch (x) {\n    case -1:\n        break\n    case -1:\n        break\n}\n",
         {"E TQ28 3:10+1 " + kType, "E TQ28 5:10+1 " + kType}},
        {"1 and 1.0 differ; a double switch checks no label kinds",
         "double d = 1.0\nswitch (d) {\n    case 1:\n        break\n    case 1.0:\n        break\n"
         "    case 'c':\n        break\n}\n",
         {}},
        {"label kinds for char, string and bool switches",
         "switch ('a') {\n    case \"a\":\n        break\n}\nswitch (\"s\") {\n    case 's':\n"
         "        break\n}\nswitch (true) {\n    case 1:\n        break\n    case false:\n"
         "        break\n}\n",
         {"E TQ28 2:10+3 " + kType, "E TQ28 6:10+3 " + kType, "E TQ28 10:10+1 " + kType}},
        {"inverted ranges, only between integer literals",
         "int n = 3\nswitch (n) {\n    case 5 ... 1:\n        break\n    case 1 ... n:\n"
         "        break\n    case 1 ... 5:\n        break\n}\n",
         {"E TQ27 3:10+1 el rango del `case` está invertido"}},
        {"label diagnostics come before the clause body",
         "switch (1) {\n    case 1: case 1:\n        Console.println(nope)\n    default:\n"
         "        Console.println(nada)\n}\n",
         {"E TQ24 2:18+1 " + kDup,
          "E TQ02 3:25+4 'nope' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'nope' "
          "antes de usarla?]",
          "E TQ02 5:25+4 'nada' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'nada' "
          "antes de usarla?]"}},
    });
}

// Bound errors are placed on the `for` keyword, so `"a"..true`, with two wrong bounds, still gives
// a single line at 1:1+3. Step errors are placed on the step itself, as with the `0` at 1:21.
TEST(ControlFlow, ForAndForeach) {
    const std::string kBounds = "los límites del `for` deben ser numéricos";
    // The bodies assign the loop variable to a bool so that the TQ07 text reveals its type. An
    // undefined `nope` has no type at all: it brings TQ02, no complaint about the bounds, and an
    // int variable. A template parameter does have a type, Unknown, and that one is refused. In
    // the foreach sources, a declared `int y` overrides the string's char element, and neither the
    // map key nor the element of the undefined `nada` brings a TQ07.
    run_cases({
        {"at most one report for the bounds",
         "for i in \"a\"..true {}\nfor j in 1..true {}\nfor k in 1.5..10 {}\n",
         {"E TQ29 1:1+3 " + kBounds, "E TQ29 2:1+3 " + kBounds}},
        {"steps: zero literal, non-numeric, others unchecked",
         "for i in 1..10 step 0 {}\nfor i in 1..10 step \"x\" {}\nfor i in 10..1 step -1 {}\n",
         {"E TQ22 1:21+1 el paso del bucle no puede ser 0",
          "E TQ29 2:21+3 el paso del bucle debe ser numérico"}},
        {"an Unknown bound is not numeric",
         "template<T> void f(T a) { for i in a..3 {} }\n", {"E TQ29 1:27+3 " + kBounds}},
        {"the loop variable takes the start's type, int when it has none",
         "for i in 1.5..3 { bool b = i }\nfor j in nope..3 { bool c = j }\n",
         {"E TQ07 1:28+1 no se puede asignar 'double' a la variable 'b' de tipo 'bool'",
          "E TQ02 2:10+4 'nope' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'nope' "
          "antes de usarla?]",
          "E TQ07 2:29+1 no se puede asignar 'int' a la variable 'c' de tipo 'bool'"}},
        {"foreach element types",
         "foreach c in \"abc\" { bool b = c }\nMap<string, int> m = {\"a\": 1}\n"
         "foreach k in m { bool b = k }\nforeach x in nada { bool b = x }\n"
         "foreach int y in \"ab\" { bool b = y }\n",
         {"E TQ07 1:31+1 no se puede asignar 'char' a la variable 'b' de tipo 'bool'",
          "E TQ02 4:14+4 'nada' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'nada' "
          "antes de usarla?]",
          "E TQ07 5:34+1 no se puede asignar 'int' a la variable 'b' de tipo 'bool'"}},
    });
}

// The emitted value is checked even where the `emit` itself is rejected, so `emit -> nope` at top
// level gives TQ37 and then TQ02. Conversions apply as they do in assignments: the string "5" is
// accepted by an int function, while 1 is refused by a bool one.
TEST(ControlFlow, EmitAndReturnPaths) {
    const std::string kPaths = "no devuelve un valor en todas sus rutas";
    // TQ30 is placed on the last statement of the body: `Console` at 3:5+7 after the loop, `if` at
    // 2:5+2 elsewhere. A `throw` ends a path, an `emit` in the try body suffices although the
    // catch has none, and one in `finally` suffices by itself. The function `g` that only prints
    // is not reported, although it declares an int result.
    run_cases({
        {"emit outside functions and in functions without a return type",
         "emit -> nope\nvoid f() { emit -> 1 }\nvoid g() { emit }\n",
         {"E TQ37 1:1+4 `emit` solo se puede usar dentro de una función",
          "E TQ02 1:9+4 'nope' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'nope' "
          "antes de usarla?]",
          "E TQ36 2:12+4 no se puede usar `emit` en una función sin tipo de retorno",
          "E TQ36 3:12+4 no se puede usar `emit` en una función sin tipo de retorno"}},
        {"emitted value against the return type",
         "func f() -> bool { emit -> 1 }\nfunc g() -> int { emit -> \"5\" }\nfunc h() -> int { emit }\n",
         {"E TQ14 1:28+1 el valor emitido es 'int' pero la función devuelve 'bool'"}},
        {"an if without else that emits",
         "func f(bool c) -> int {\n    if (c) { emit -> 1 }\n}\n",
         {"E TQ30 2:5+2 la función 'f' " + kPaths}},
        {"paths that do return",
         "func a(bool c) -> int {\n    if (c) { emit -> 1 } else { emit -> 2 }\n}\n"
         "func b(bool c) -> int {\n    if (c) { emit -> 1 }\n    throw ErrorIndice(\"x\")\n}\n"
         "func d() -> int {\n    try { emit -> 1 } catch (Error e) { Console.println(e) }\n}\n"
         "func e() -> int {\n    try { Console.println(1) } finally { emit -> 3 }\n}\n"
         "func g() -> int { Console.println(1) }\n",
         {}},
        {"an else-if chain needs its final else",
         "func f(int x) -> int {\n    if (x == 1) { emit -> 1 } else if (x == 2) { emit -> 2 }\n}\n"
         "func g(int x) -> int {\n    if (x == 1) { emit -> 1 } else if (x == 2) { emit -> 2 } else "
         "{ emit -> 3 }\n}\n",
         {"E TQ30 2:5+2 la función 'f' " + kPaths}},
        {"a loop that emits does not count as returning",
         "func f() -> int {\n    while (true) { emit -> 1 }\n    Console.println(2)\n}\n",
         {"E TQ30 3:5+7 la función 'f' " + kPaths}},
    });
}

// TQ45 is placed on the `catch` keyword, 1:8+5, and the variable is declared regardless. That is
// why `throw e` adds no second report even for the rejected type.
TEST(ControlFlow, TryCatchAndThrow) {
    const std::string kThrow = "`lanzar` requiere un valor de tipo Error";
    run_cases({
        {"catch types must be error kinds; the variable is usable either way",
         "try {} catch (ErrorFalso e) { throw e }\ntry {} catch (ErrorIndice e) { throw e }\n",
         {"E TQ45 1:8+5 'ErrorFalso' no es un tipo de Error válido"}},
        {"what may be thrown",
         "throw \"x\"\nthrow ErrorIndice(\"m\")\nthrow nope\nstruct P { int x; }\nthrow P()\n"
         "int n = 1\nthrow n\n",
         {"E TQ43 1:1+5 " + kThrow,
          "E TQ02 3:7+4 'nope' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'nope' "
          "antes de usarla?]",
          "E TQ43 3:1+5 " + kThrow, "E TQ43 7:1+5 " + kThrow}},
        {"try, catch and finally bodies are blocks of their own",
         "try { int a = 1 } catch (Error e) { int a = 2 } finally { int a = 3 }\n"
         "Console.println(a)\n",
         {"E TQ02 2:17+1 'a' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'a' antes "
          "de usarla?]"}},
    });
}

}  // namespace
}  // namespace tesvo::test
