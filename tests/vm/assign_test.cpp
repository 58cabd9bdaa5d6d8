// Indexed and nested indexed assignment: what is stored, when the value is
// evaluated, errors, and copy semantics when values share their payload.
#include "vm_test_support.hpp"

#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_vm/evaluator.hpp"
#include "tesvo_vm/evaluator_internal.hpp"

namespace tesvo::test {
namespace {

using IndexedAssignment = BackendTest;
// The alias gives these tests a suite name of their own while they keep the fixture of
// BackendTest; GetParam() then supplies the backend to run on.
TESVO_ON_EVERY_BACKEND(IndexedAssignment);

TEST_P(IndexedAssignment, OneIndex) {
    // A row holds its name, the program, the expected output and the expected error text. Where a
    // final string is present, it is the output expected from the virtual machine instead. In the
    // first row "ñu" gives its first character, not its first byte, and the empty string leaves s
    // unchanged.
    run_cases(GetParam(), {
        {"a char replaces a character; a string gives its first; other values nothing",
         R"(string s = "abc"; s[1] = 'z'; Console.print(s, " ")
            s[1] = "xy"; Console.print(s, " ")
            s[2] = "ñu"; Console.print(s, " ")
            s[0] = ""; Console.println(s))",
         "azc axc axñ axñ\n", "", true},
        {"out of range is TQ11 at the statement's line, the value never evaluated",
         "func ruido() -> int { Console.println(\"evaluado\") emit -> 1 }\nVector<int> v = [1, 2, 3];\n"
         "v[3] = ruido();",
         "", "error[TQ42]: Error no capturado: [TQ11] Índice fuera de rango (línea 3)", false, "",
         // The virtual machine evaluates the value before it stores.
         "evaluado\n"},
        {"a double position writes the truncated slot",
         R"(Vector<int> v = [0, 0, 0]; double d = 1.9; v[d] = 5; Console.println(v))", "[0, 5, 0]\n", "", true},
        {"map keys are added or replaced; the key expression runs once",
         R"(func clave() -> string { Console.print("k;") emit -> "k" }
            Map<string, int> m = {"a": 1};
            m[clave()] = 2;
            m["a"] = 3;
            Console.println(m["k"], m["a"], " ", m.length()))",
         "k;23 2\n", ""},
        {"stacks and unbound names ignore the store and skip the value",
         R"(func ruido() -> int { Console.println("evaluado") emit -> 1 }
            Stack<int> s = Stack();
            s[0] = ruido();
            Console.println(s.length()))",
         "0\n", "", true, "",
         // The virtual machine evaluates the value before it stores.
         "evaluado\n0\n"},
        {"values are stored unconverted",
         R"(Vector<int> v = [1, 2]; v[0] = "texto"; Console.println(v))", "[texto, 2]\n", "", true},
    });
}

TEST_P(IndexedAssignment, Nested) {
    // The order in the bad-row case matters: "j;v;" shows that the inner index and the value both
    // run before the outer index 9 is found out of range, and the grid is then printed unchanged.
    run_cases(GetParam(), {
        {"one element of a vector of vectors",
         R"(Vector<Vector<int>> g = [[1, 2, 3], [4, 5, 6]]; g[1][2] = 9; Console.println(g))",
         "[[1, 2, 3], [4, 5, 9]]\n", ""},
        {"a map inside is TQ90",
         R"(Vector<Map<string, int>> g = [{"a": 1}]; g[0]["a"] = 2;)", "",
         "error[TQ42]: Error no capturado: [TQ90] la asignación indexada anidada requiere arreglos o vectores (línea 1)",
         true},
        {"a bad row raises TQ11 after every index and the value ran, leaving the variable",
         R"(func uno(string s) -> int { Console.print(s, ";") emit -> 1 }
            Vector<Vector<int>> g = [[1, 2]];
            try { g[9][uno("j")] = uno("v") } catch (Error e) { Console.println(e.mensaje) }
            Console.println(g))",
         "j;v;Índice fuera de rango\n[[1, 2]]\n", ""},
        {"an unbound name is TQ90", R"(nadie[0][1] = 2)", "",
         "error[TQ42]: Error no capturado: [TQ90] la asignación indexada anidada requiere arreglos o vectores (línea 1)",
         true},
        {"fixed arrays nest too",
         R"(int m[2][2]; m[1][0] = 7; Console.println(m))", "[[0, 0], [7, 0]]\n", ""},
    });
}

// Stores change the variable's own payload when nothing else holds it; a
// value shared with another variable, a snapshot or an argument must never
// show the change.
TEST_P(IndexedAssignment, CopySemanticsSurviveInPlaceStores) {
    // Two rows depend on when the variable is read. In v[0] = cambia() the list [1, 2, 3] is taken
    // first, so the store writes back [7, 2, 3] and the 50 is lost. In v.add(cambia()) the
    // receiver is [1, 2] from before the call, so the 99 is lost and 3 is appended.
    run_cases(GetParam(), {
        {"a copy does not see a store into the original",
         R"(Vector<int> a = [1, 2]; Vector<int> b = a; b[0] = 9; Console.println(a, b))", "[1, 2][9, 2]\n", ""},
        {"rows shared between two grids stay apart",
         R"(Vector<Vector<int>> a = [[1, 2], [3, 4]]; Vector<Vector<int>> b = a; b[1][1] = 0;
            Console.println(a, b))",
         "[[1, 2], [3, 4]][[1, 2], [3, 0]]\n", ""},
        {"a value that changes the variable meanwhile is overwritten by the stored copy",
         R"(Vector<int> v = [1, 2, 3];
            func cambia() -> int { v[1] = 50 emit -> 7 }
            v[0] = cambia();
            Console.println(v))",
         "[7, 2, 3]\n", ""},
        {"a collection method whose argument changes the receiver works on the earlier copy",
         R"(Vector<int> v = [1, 2];
            func cambia() -> int { v.add(99) emit -> 3 }
            v.add(cambia())
            Console.println(v))",
         "[1, 2, 3]\n", ""},
        {"a member store into a struct copied elsewhere",
         R"(struct P { int x; } P a = P(1); P b = a; b.x = 5; Console.println(a.x, b.x))", "15\n", ""},
        {"storing a list into itself keeps the old value inside",
         R"(Vector<Vector<int>> g = [[1]]; g[0] = g[0]; g[0][0] = 2; Console.println(g))", "[[2]]\n", ""},
    });
}

TEST(NestedIndexStore, LeavesContainerOnFailure) {
    Value grid = Value::vector({Value::vector({Value::integer(1), Value::integer(2)}),
                                Value::vector({Value::integer(3)})});
    // The copy shares the grid's payload, which makes the use count 2 and lets the checks below
    // detect any unsharing.
    const Value copy = grid;
    // Row 1 exists but holds one element, so the path fails at its last step, after the outer
    // index has been accepted.
    Value bad_last[] = {Value::integer(1), Value::integer(1)};
    // The last argument is the source line; it comes back in the error.
    Status st = assign_nested_index(grid, bad_last, 2, Value::integer(9), 4);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().code, "TQ11");
    EXPECT_EQ(st.error().line, 4u);
    // Nothing was unshared or changed on the way.
    EXPECT_EQ(grid.use_count(), 2u);

    // The double index 1.7 is cut to 1, so the path reaches the element holding 2.
    Value ok_path[] = {Value::integer(0), Value::float64(1.7)};
    // The string goes into a list of integers as it is; a store does not convert or check element
    // types.
    ASSERT_TRUE(assign_nested_index(grid, ok_path, 2, Value::string("x"), 4).ok());
    EXPECT_EQ(grid.as_list()[0].as_list()[1].as_string(), "x");
    // The write had to separate the outer list and row 0 from the copy, which still holds the old
    // 2.
    EXPECT_EQ(copy.as_list()[0].as_list()[1].as_int(), 2);
    // The untouched row is still shared with the copy.
    EXPECT_TRUE(grid.as_list()[1].same_payload(copy.as_list()[1]));
}

}  // namespace
}  // namespace tesvo::test
