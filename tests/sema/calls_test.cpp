// Calls: module functions, collection and struct methods, constructors,
// conversions, error kinds and user functions.
#include "sema_test_util.hpp"

namespace tesvo::test {
namespace {

TEST(Calls, BuiltinModules) {
    // One failed check does not stop the next: the call with 1.5 and 2 is reported for its count
    // and again for the type of its first argument, and a missing import still leaves sqrt typed
    // as double. An undeclared argument such as nope gets its own report but no type complaint on
    // top. The if conditions serve as probes, since the message for a condition that is not
    // boolean spells out the type the call was given.
    run_cases({
        {"a module function without its import is reported and still typed",
         "bool b = math.sqrt(4)\n",
         {"E TQ82 1:15+4 se usa 'math' sin importarla; agrega '#inject math';",
          "E TQ07 1:19+1 no se puede asignar 'double' a la variable 'b' de tipo 'bool'"}},
        {"time.sleep counts and types its argument",
         "#inject time;\ntime.sleep()\ntime.sleep(1.5, 2)\ntime.sleep(10)\ntime.sleep('c')\n",
         {"E TQ32 2:6+5 time.sleep espera 1 argumento (milisegundos) y se pasaron 0",
          "E TQ32 3:6+5 time.sleep espera 1 argumento (milisegundos) y se pasaron 2",
          "E TQ33 3:12+3 time.sleep espera milisegundos enteros, no 'double'",
          "E TQ33 5:12+3 time.sleep espera milisegundos enteros, no 'char'"}},
        {"order: import, count, the arguments' own, the argument type",
         "time.sleep(nope, 1)\n",
         {"E TQ82 1:6+5 se usa 'time' sin importarla; agrega '#inject time';",
          "E TQ32 1:6+5 time.sleep espera 1 argumento (milisegundos) y se pasaron 2",
          "E TQ02 1:12+4 'nope' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'nope' "
          "antes de usarla?]"}},
        {"result types of module members",
         "#inject file;\n#inject string;\n#inject random;\n#inject time;\n"
         "bool a = file.read(\"p\")\nif (file.exists(\"p\")) {}\nif (string.split(\"a b\", \" \")) {}\n"
         "if (random.entero(1, 2)) {}\nif (time.clock()) {}\n",
         {"E TQ23 7:17+1 la condición debe ser booleana, no 'Vector'",
          "E TQ23 8:18+1 la condición debe ser booleana, no 'int'",
          "E TQ23 9:15+1 la condición debe ser booleana, no 'int'"}},
        {"collection module names have no functions",
         "#inject vector;\nbool b = vector.make()\n", {}},
    });
}

// The receiver's own restrictions are checked apart from the result type, so a rejected call still
// has a type: agregar on the fixed array is reported at its name and then, as a void value, at the
// parenthesis in column 18.
TEST(Calls, CollectionMethods) {
    // Expected entries follow the order of the checks, not the columns. For a.pop(nope) the
    // argument at column 7 comes first, then the constant and the fixed length, both at column 3.
    // In the Map case get yields the value type double and pop the key type string, while the
    // Stack's peek yields its element type char.
    run_cases({
        {"changing a constant collection",
         "const Vector<int> v = [1]\nv.add(2)\nint g = v.get(0)\nv.removeFirst()\n",
         {"E TQ03 2:3+3 la constante 'v' no permite modificar sus elementos ni su estructura"}},
        {"changing the length of a fixed array",
         "int a[3];\na.add(1)\na.push(1)\nint r = a.agregar(1)\n",
         {"E TQ53 2:3+3 el arreglo fijo no puede cambiar de longitud; 'add' no está permitido "
          "(TQ53)",
          "E TQ53 4:11+7 el arreglo fijo no puede cambiar de longitud; 'agregar' no está "
          "permitido (TQ53)",
          "E TQ07 4:18+1 no se puede asignar 'void' a la variable 'r' de tipo 'int'"}},
        {"order: the arguments' own, then the constant, then the fixed length",
         "const int a[2] = [1, 2]\na.pop(nope)\n",
         {"E TQ02 2:7+4 'nope' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'nope' "
          "antes de usarla?]",
          "E TQ03 2:3+3 la constante 'a' no permite modificar sus elementos ni su estructura",
          "E TQ53 2:3+3 el arreglo fijo no puede cambiar de longitud; 'pop' no está permitido "
          "(TQ53)"}},
        {"method results follow the receiver's element, key and value types",
         "Map<string, double> m = {\"a\": 1.5}\nif (m.get(\"a\")) {}\nif (m.pop()) {}\n"
         "if (m.values()) {}\nStack<char> s = ['a']\nif (s.peek()) {}\nif (s.size()) {}\n",
         {"E TQ23 2:10+1 la condición debe ser booleana, no 'double'",
          "E TQ23 3:10+1 la condición debe ser booleana, no 'string'",
          "E TQ23 4:13+1 la condición debe ser booleana, no 'Vector'",
          "E TQ23 6:11+1 la condición debe ser booleana, no 'char'"}},
        {"an uninitialized receiver is typed quietly only",
         "Vector<int> v;\nv.push(1)\n", {}},
        {"methods of other values are unknown and report nothing about themselves",
         "string s = \"a\"\nbool b = s.length()\nbool c = nope.push(1)\n",
         {"E TQ02 3:10+4 'nope' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'nope' "
          "antes de usarla?]"}},
    });
}

// Covers calls that resolve through a user's class or struct. The self parameter is left out of
// the counts, and a default lowers the minimum, so m accepts one or two arguments.
TEST(Calls, StructMethodsAndConstructors) {
    const std::string decls =
        "class C {\n"
        "    void m(self, int a, int b = 1) {}\n"
        "    func r(self) -> bool { emit -> true }\n"
        "}\n"
        "struct P { int x; int y; }\n"
        "class Q {\n"
        "    int v;\n"
        "    init(self, int x) { v = x }\n"
        "}\n";
    // The order differs by kind of call: Q(1, nope) reports the argument at column 12 before the
    // wrong count at column 7, whereas plain functions report the count first. P has no init and
    // P(true, true) draws no entry, so with one argument per field the types are not compared. For
    // a Map parameter the literal decides: empty braces and a keyed literal fit, while [] is a
    // Vector and {1} a Set.
    run_cases({
        {"method argument counts and types",
         decls + "C c = C()\nc.m()\nc.m(1)\nc.m(1, 2)\nc.m(1, 2, 3)\nc.m(true, nope)\n",
         {"E TQ32 11:3+1 el método 'C.m' espera entre 1 y 2 argumento(s) y se pasaron 0",
          "E TQ32 14:3+1 el método 'C.m' espera entre 1 y 2 argumento(s) y se pasaron 3",
          "E TQ07 15:5+4 el argumento 'a' del método 'm' espera 'int' y recibió 'bool'",
          "E TQ02 15:11+4 'nope' no existe en este ámbito [ayuda: ¿quisiste decir declarar "
          "'nope' antes de usarla?]"}},
        {"a method's return type; an unknown method is Unknown",
         decls + "C c = C()\nint i = c.r()\nbool b = c.nada()\n",
         {"E TQ07 11:12+1 no se puede asignar 'bool' a la variable 'i' de tipo 'int'"}},
        {"constructors without init take no arguments or one per field",
         decls + "P a = P()\nP b = P(1)\nP c = P(1, 2)\nP d = P(true, true)\n",
         {"E TQ32 11:7+1 el constructor de 'P' espera 2 argumento(s) y se pasaron 1"}},
        {"constructors with init: count, then argument types",
         decls + "Q a = Q()\nQ b = Q(true)\nQ c = Q(\"7\")\nQ d = Q(1, nope)\n",
         {"E TQ32 10:7+1 el constructor de 'Q' espera 1 argumento(s) y se pasaron 0",
          "E TQ07 11:9+4 el argumento del constructor debe ser 'int', no 'bool'",
          "E TQ02 13:12+4 'nope' no existe en este ámbito [ayuda: ¿quisiste decir declarar "
          "'nope' antes de usarla?]",
          "E TQ32 13:7+1 el constructor de 'Q' espera 1 argumento(s) y se pasaron 2"}},
        {"an empty brace literal fits a collection parameter",
         "class A {\n    Map<string, int> m;\n    init(self, Map<string, int> d) { m = d }\n}\n"
         "A a = A({})\nA b = A([])\nA c = A({\"k\": 1})\nA d = A({1})\n",
         {"E TQ07 6:9+1 el argumento del constructor debe ser 'Map', no 'Vector'",
          "E TQ07 8:9+1 el argumento del constructor debe ser 'Map', no 'Set'"}},
        {"a collection kind name is a collection even when a struct has it",
         "struct Stack { int x; }\nbool b = Stack()\n",
         {"E TQ07 2:15+1 no se puede asignar 'Stack' a la variable 'b' de tipo 'bool'"}},
    });
}

// Unlike methods, plain functions name a badly typed argument by its index from zero, so 'c' in
// f(1, 'c') is argument 1.
TEST(Calls, FunctionsConversionsAndUnknownNames) {
    const std::string f = "func f(int a, int b = 2) -> int { emit -> a + b }\n";
    // A string passed for an int draws no entry, while bool and char do. Even with too many
    // arguments the declared positions are still compared, which is why true in f(nope, true, 3)
    // is reported after the count and nope. Since g declares no return type, its result has
    // nothing to clash with bool, unlike the void given to a collection method. A name that is a
    // variable gets a different code from one that is unknown altogether.
    run_cases({
        {"argument counts and types",
         f + "f()\nf(1, 2, 3)\nf(true)\nf(\"x\")\nf(1, 'c')\n",
         {"E TQ32 2:1+1 la función 'f' espera entre 1 y 2 argumento(s) y se pasaron 0",
          "E TQ32 3:1+1 la función 'f' espera entre 1 y 2 argumento(s) y se pasaron 3",
          "E TQ33 4:3+4 el argumento 0 es 'bool' pero se esperaba 'int'",
          "E TQ33 6:6+3 el argumento 1 es 'char' pero se esperaba 'int'"}},
        {"order: count, the arguments' own, then their types",
         f + "f(nope, true, 3)\n",
         {"E TQ32 2:1+1 la función 'f' espera entre 1 y 2 argumento(s) y se pasaron 3",
          "E TQ02 2:3+4 'nope' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'nope' "
          "antes de usarla?]",
          "E TQ33 2:9+4 el argumento 1 es 'bool' pero se esperaba 'int'"}},
        {"the result is the declared return type, absent without one",
         f + "void g() {}\nbool b = f(1)\nbool c = g()\n",
         {"E TQ07 3:11+1 no se puede asignar 'int' a la variable 'b' de tipo 'bool'"}},
        {"conversions and error kinds take any arguments",
         "bool a = int(1, 2, 3)\nbool b = ErrorIndice()\nbool c = string(5)\n",
         {"E TQ07 1:13+1 no se puede asignar 'int' a la variable 'a' de tipo 'bool'",
          "E TQ07 2:21+1 no se puede asignar 'error' a la variable 'b' de tipo 'bool'"}},
        {"unknown names and variables are not functions",
         "nada(nope)\nint v = 1\nv()\n",
         {"E TQ82 1:1+4 la función 'nada' no se conoce; importa su módulo (TQ82)",
          "E TQ02 1:6+4 'nope' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'nope' "
          "antes de usarla?]",
          "E TQ02 3:1+1 'v' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'v' antes "
          "de usarla?]"}},
        {"calls of other expressions are Unknown",
         "bool b = (nope)(1)\n",
         {"E TQ02 1:11+4 'nope' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'nope' "
          "antes de usarla?]"}},
    });
}

}  // namespace
}  // namespace tesvo::test
