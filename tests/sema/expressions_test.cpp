// Assignments and conversions, operators, indexing, member access and the
// module import check of member expressions.
#include "sema_test_util.hpp"

namespace tesvo::test {
namespace {

// TQ03 is placed at the start of the target and TQ07 on the value. The first does not cut the
// check short: `c = true` brings both, in that order, while `c = 2` brings only TQ03 because an
// int fits. A constant collection protects its elements too, so `k[0] = 2` is refused with the
// name of the collection.
TEST(Assignments, PlainIndexedAndMember) {
    // Strings are accepted wherever an int is stored: in `n`, in a map element and in the field
    // `x`. Messages say which kind of target was involved, a variable, an element or a field.
    // Where the target has no known type, as with `n[0]` on an int or the unknown field `p.nope`,
    // there is nothing to compare the value with and no report follows. An undefined `q` is still
    // reported as a name.
    run_cases({
        {"constant: reassignment, then the value's type",
         "const int c = 1\nc = 2\nc = true\n",
         {"E TQ03 2:1+1 la constante 'c' no puede modificarse",
          "E TQ03 3:1+1 la constante 'c' no puede modificarse",
          "E TQ07 3:5+4 no se puede asignar 'bool' a la variable 'c' de tipo 'int'"}},
        {"numeric variables take strings, not bools or chars",
         "int n = 0\nn = \"5\"\nn = 'c'\nbool b = true\nb = 1\n",
         {"E TQ07 3:5+3 no se puede asignar 'char' a la variable 'n' de tipo 'int'",
          "E TQ07 5:5+1 no se puede asignar 'int' a la variable 'b' de tipo 'bool'"}},
        {"declaration initializers",
         "char c = true\nint i = 'a'\nVector<int> v = \"x\"\nstring s = [1]\ndouble d = 1\n",
         {"E TQ07 1:10+4 no se puede asignar 'bool' a la variable 'c' de tipo 'char'",
          "E TQ07 2:9+3 no se puede asignar 'char' a la variable 'i' de tipo 'int'"}},
        {"elements of maps, strings and constant collections",
         "Map<string, int> m = {\"a\": 1}\nm[\"a\"] = \"text\"\nm[\"a\"] = true\n"
         "string s = \"ab\"\ns[0] = 1\nconst Vector<int> k = [1]\nk[0] = 2\n",
         {"E TQ07 3:10+4 no se puede asignar 'bool' al elemento de tipo 'int'",
          "E TQ07 5:8+1 no se puede asignar 'int' al elemento de tipo 'char'",
          "E TQ03 7:1+1 la constante 'k' no puede modificarse"}},
        {"indexing past what a type has is not reported",
         "int n = 1\nn[0] = true\nq[0] = 1\n",
         {"E TQ02 3:1+1 'q' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'q' antes "
          "de usarla?]"}},
        {"struct fields",
         "struct P { int x; }\nP p = P()\np.x = true\np.nope = true\np.x = \"9\"\n",
         {"E TQ07 3:7+4 no se puede asignar 'bool' al campo 'x' de tipo 'int'"}},
        {"a module member assigned without its import",
         "math.PI = 3\n", {"E TQ82 1:1+4 se usa 'math' sin importarla confiabale (TQ82)"}},
    });
}

// A rejected operation still yields a result, and that decides whether a second report follows. A
// rejected `+` with a string operand fits any target, so `bool b = "a" + true` gives one line. The
// other rejected operators yield bool: `bool b = "a" - 1` gives one line, but `int i = "a" * 2`
// gives TQ10 and then TQ07. An undefined operand can thus bring three lines, for the name, the
// operator and the assignment. Operator reports are placed on the operator.
TEST(Operators, ConcatenationArithmeticAndComparison) {
    // Several sources assign to a bool or use an `if` merely to make the result type show up in a
    // message. `1 + 2.5` is thereby seen to be a double and `2 ** 3` an int. `"a" + n` passes and
    // is a string, while `"a" + 5` is reported: a literal operand is treated more strictly than a
    // variable. A conditional with a string and an int branch has no common type, so it prints as
    // '?' and is refused as a condition, whereas its own condition may be an int.
    run_cases({
        {"string plus a literal reports, either side; the result fits anything",
         "string s = \"a\" + 5\nstring t = 5 + \"a\"\nbool b = \"a\" + true\n",
         {"E TQ10 1:16+1 no se puede aplicar '+' entre 'string' y 'int'",
          "E TQ10 2:14+1 no se puede aplicar '+' entre 'string' y 'int'",
          "E TQ10 3:14+1 no se puede aplicar '+' entre 'string' y 'bool'"}},
        {"string plus variables, calls and chars is a string",
         "int n = 1\nif (\"a\" + n) {}\nif ('c' + \"a\") {}\nif (n + \"x\" + n) {}\n",
         {"E TQ23 2:9+1 la condición debe ser booleana, no 'string'",
          "E TQ23 3:9+1 la condición debe ser booleana, no 'string'",
          "E TQ23 4:13+1 la condición debe ser booleana, no 'string'"}},
        {"other operators on strings give a bool after the report",
         "bool b = \"a\" - 1\nint i = \"a\" * 2\n",
         {"E TQ10 1:14+1 no se puede aplicar '-' entre 'string' y 'int'",
          "E TQ10 2:13+1 no se puede aplicar '*' entre 'string' y 'int'",
          "E TQ07 2:13+1 no se puede asignar 'bool' a la variable 'i' de tipo 'int'"}},
        {"console arguments are lenient for arithmetic, not for comparisons",
         "Console.println(\"a\" - 1)\nConsole.print(1 < \"a\")\n",
         {"E TQ10 2:17+1 no se puede aplicar '<' entre 'int' y 'string'"}},
        {"unary operators",
         "int a = -true\nbool b = !5\nbool c = !(1 < 2)\ndouble d = -1.5\n",
         {"E TQ10 1:9+1 no se puede aplicar '-' entre 'bool' y 'numérico'",
          "E TQ07 1:9+1 no se puede asignar 'bool' a la variable 'a' de tipo 'int'",
          "E TQ10 2:10+1 no se puede aplicar '!' entre 'int' y 'bool'"}},
        {"an undefined operand still reports the operator",
         "int y = x + 1\n",
         {"E TQ02 1:9+1 'x' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'x' antes "
          "de usarla?]",
          "E TQ10 1:11+1 no se puede aplicar '+' entre '?' y 'int'",
          "E TQ07 1:11+1 no se puede asignar 'bool' a la variable 'y' de tipo 'int'"}},
        {"chars are not numbers",
         "bool a = 'a' + 1\nbool b = 'a' < 'b'\nbool c = 'a' == \"a\"\nbool d = 1 == 1.5\n",
         {"E TQ10 1:14+1 no se puede aplicar '+' entre 'char' y 'int'"}},
        {"ordering bools, comparing structs and mixing logic",
         "struct P { int x; }\nP p = P()\nP q = P()\nbool a = true < false\nbool b = p == q\n"
         "bool c = 1 && true\nbool d = true == false\n",
         {"E TQ10 4:15+1 no se puede aplicar '<' entre 'bool' y 'bool'",
          "E TQ10 5:12+2 no se puede aplicar '==' entre 'struct' y 'struct'",
          "E TQ10 6:12+2 no se puede aplicar '&&' entre 'int' y 'bool'"}},
        {"numeric widening picks the wider operand",
         "bool a = 1 + 2.5\nbool b = 1.5 * 2\nbool c = 2 ** 3\n",
         {"E TQ07 1:12+1 no se puede asignar 'double' a la variable 'a' de tipo 'bool'",
          "E TQ07 2:14+1 no se puede asignar 'double' a la variable 'b' de tipo 'bool'",
          "E TQ07 3:12+2 no se puede asignar 'int' a la variable 'c' de tipo 'bool'"}},
        {"ternary branches share a type; the condition is not required to be bool",
         "char c = 1 => 1 <--> 2\nif (true => \"a\" <--> 2) {}\n",
         {"E TQ07 1:22+1 no se puede asignar 'int' a la variable 'c' de tipo 'char'",
          "E TQ23 2:22+1 la condición debe ser booleana, no '?'"}},
    });
}

// An index expression is located at its bracket and a member at its name, so `s[0]` is reported at
// 2:11 and `math.PI` at 1:15. Indexing a string gives a char, a map its value type and a vector
// its element type. Indexing a plain int gives nothing to compare, so `bool k = n[0]` passes
// quietly, as do the unknown field `p.nope` and `e.message`.
TEST(Operators, IndexMemberAndLiterals) {
    // In `[1, nope]` the undefined name brings no TQ02, because the type is taken from the first
    // item alone. Collections are matched by outer kind and then by whether their contents
    // convert: `["a"]` fits `Stack<int>` since strings convert to int, `[1]` fits a Set, but a
    // Stack does not fit a Vector. The messages print just the outer kind, hence a line that
    // refuses 'Vector' for 'Vector' when the elements differ. Names inside an interpolated string
    // are located in the real source, so `nope` is at 1:17.
    run_cases({
        {"indexing strings, maps, vectors and numbers",
         "string s = \"abc\"\nint i = s[0]\nMap<string, int> m = {\"a\": 1}\nbool b = m[\"a\"] + 1\n"
         "Vector<bool> v = [true]\nint j = v[0]\nint n = 5\nbool k = n[0]\n",
         {"E TQ07 2:11+1 no se puede asignar 'char' a la variable 'i' de tipo 'int'",
          "E TQ07 4:17+1 no se puede asignar 'int' a la variable 'b' de tipo 'bool'",
          "E TQ07 6:11+1 no se puede asignar 'bool' a la variable 'j' de tipo 'int'"}},
        {"collection literal types; only the first item is looked at",
         "bool a = [1, 2]\nbool b = {1, 2}\nbool c = {\"k\": 1}\nbool d = {}\nbool e = [1, nope]\n",
         {"E TQ07 1:10+1 no se puede asignar 'Vector' a la variable 'a' de tipo 'bool'",
          "E TQ07 2:10+1 no se puede asignar 'Set' a la variable 'b' de tipo 'bool'",
          "E TQ07 3:10+1 no se puede asignar 'Map' a la variable 'c' de tipo 'bool'",
          "E TQ07 5:10+1 no se puede asignar 'Vector' a la variable 'e' de tipo 'bool'"}},
        {"collection assignability",
         "Stack<int> s = [\"a\"]\nVector<int> v = s\nVector<char> w = [1]\nSet<int> t = [1]\n"
         "Map<string, int> m = {\"a\": 1.5}\nMap<string, bool> n = {\"a\": 1}\n",
         {"E TQ07 2:17+1 no se puede asignar 'Stack' a la variable 'v' de tipo 'Vector'",
          "E TQ07 3:18+1 no se puede asignar 'Vector' a la variable 'w' de tipo 'Vector'",
          "E TQ07 6:23+1 no se puede asignar 'Map' a la variable 'n' de tipo 'Map'"}},
        {"struct fields, unknown fields and error values",
         "struct P { int x; }\nP p = P()\nbool a = p.x\nbool b = p.nope\n"
         "try {} catch (Error e) { bool c = e.message }\n",
         {"E TQ07 3:12+1 no se puede asignar 'int' a la variable 'a' de tipo 'bool'"}},
        {"a module member without its import is still typed",
         "bool p = math.PI\n",
         {"E TQ82 1:15+2 se usa 'math' sin importarla confiabale (TQ82)",
          "E TQ07 1:15+2 no se puede asignar 'double' a la variable 'p' de tipo 'bool'"}},
        {"with the import, nothing about the module", "#inject math;\ndouble p = math.PI\n", {}},
        {"a collection method without parentheses has its result type",
         "Vector<int> v = [1]\nbool n = v.length\n",
         {"E TQ07 2:12+6 no se puede asignar 'int' a la variable 'n' de tipo 'bool'"}},
        {"interpolations are checked, input is a string",
         "string s = fs\"a{nope}b\"\nif (Console.input()) {}\n",
         {"E TQ02 1:17+4 'nope' no existe en este ámbito [ayuda: ¿quisiste decir declarar 'nope' "
          "antes de usarla?]",
          "E TQ23 2:5+7 la condición debe ser booleana, no 'string'"}},
    });
}

}  // namespace
}  // namespace tesvo::test
