// The order in which the executor's call dispatch decides what a call is, and
// which arguments each kind of call evaluates.
#include "builtins_test_support.hpp"

#include <cmath>

#include "tesvo_codegen/builtins.hpp"

namespace tesvo {
namespace {

using builtins_test::Case;
using builtins_test::run_cases;

// Same tracing idea with a return value of 1, which lets the result serve as an index: v.get(1) on
// [5, 6] gives 6.
const char* const kMark =
    "func marca(string s) -> int {\n"
    "    Console.print(\"<\", s, \">\")\n"
    "    emit -> 1\n"
    "}\n";

// One row for run_marked. It has no field for an error report, so every row must finish without an
// uncaught error.
struct Source {
    const char* name;
    const char* body;  // after the marca function
    const char* out;
    bool check;
};

// Each body runs after the marca helper, which prints its argument.
void run_marked(const std::vector<Source>& sources) {
    for (const Source& s : sources) {
        // The joined text must stay alive while run_cases reads it through the pointer in Case,
        // hence one run per row inside the loop.
        const std::string text = std::string(kMark) + s.body;
        run_cases({{s.name, text.c_str(), s.out, "", s.check}});
    }
}

// Marks appear before the rest of the line because println evaluates its arguments before it
// writes. In the first row both marks show although int uses only the first value. In the mensaje
// row no mark shows, so the output is just caida and the separators.
TEST(ExecutorCallDispatch, WhatEachCallEvaluates) {
    run_marked({
        {"a conversion runs every argument", "Console.println(int(marca(\"a\"), marca(\"b\")))", "<a><b>1\n", false},
        {"an undeclared name runs its arguments and gives Void",
         "Console.println(\"[\", nada(marca(\"a\"), marca(\"b\")), \"]\")", "<a><b>[]\n", false},
        {"a module function it lacks still runs its arguments",
         "Console.println(\"[\", math.nada(marca(\"a\")), \"]\")", "<a>[]\n", false},
        {"a method on a scalar runs no argument",
         "int n = 1;\nConsole.println(\"[\", n.length(marca(\"a\")), \"]\")", "[]\n", false},
        {"an Error answers mensaje only, running no argument",
         "auto e = ErrorRed(\"caida\");\nConsole.println(e.mensaje(marca(\"a\")), \"|\", e.otro(marca(\"b\")), \"|\")",
         "caida||\n", false},
        {"a method on a collection runs the object, then the arguments",
         "Vector<int> v = [5, 6];\nConsole.println(v.get(marca(\"i\")))", "<i>6\n", true},
        {"any other callee runs, then its arguments",
         "Console.println(\"[\", (marca(\"f\"))(marca(\"a\")), \"]\")", "<f><a>[]\n", false},
    });
}

// Each name also has a function with a telltale result. Punto would give 99 and the other two 7 if
// functions were looked up first; instead the struct is built, Stack(1) is an empty stack and
// ErrorRed(3) carries the text 3.
TEST(ExecutorCallDispatch, BuiltinNamesThenStructsThenFunctions) {
    run_cases({
        {"a built-in name hides a function, a struct hides a function",
         "func Punto(int a) -> int {\n    emit -> 99\n}\nstruct Punto {\n    int x;\n}\n"
         "func Stack(int a) -> int {\n    emit -> 7\n}\nfunc ErrorRed(int a) -> int {\n    emit -> 7\n}\n"
         "Console.println(Punto(5), \" \", Stack(1), \" \", ErrorRed(3).mensaje)",
         "Punto(x: 5) [] 3\n"},
    });
}

// If the variable were used, math.length() would print 2. The length of "añil" is 4 because
// characters are counted, not bytes: ñ takes two bytes in UTF-8.
TEST(ExecutorCallDispatch, ModuleNamesAreNeverEvaluated) {
    // A variable named like a module cannot receive method calls: the call
    // goes to the module, which lacks the function.
    run_cases({
        {"a variable named math", "Vector<int> math = [1, 2];\nConsole.println(\"[\", math.length(), \"]\")", "[]\n", "",
         false},
        {"an unknown string function gives the empty String",
         "Console.println(\"[\", string.nada(), \"]\", string.longitud(\"añil\"))", "[]4\n", "", false},
    });
}

TEST(ExecutorCallDispatch, ModuleFunctionsUseTheExecutorsState) {
    run_cases({
        {"the fixed random sequence",
         "#inject random;\nConsole.println(random.integer(1, 6), random.integer(1, 6), random.entero(1, 6), \" \", "
         "random.integer(5, 1), random.integer(3, 3), random.integer())",
         "552 530\n"},
        {"math", "#inject math;\nConsole.println(math.sqrt(16), \" \", math.round(-2.5), \" \", math.min(math.sqrt(-1), 1))",
         "4 -3 1\n"},
        {"the clock counts from the executor's start",
         "#inject time;\nint a = time.clock();\ntime.sleep(-5)\nint b = time.reloj();\n"
         "Console.println(a >= 0, a < 60000, b >= a)",
         "truetruetrue\n"},
        {"a file that does not exist", "#inject file;\nConsole.println(file.read(\"/nonexistent/tesvo-e2\"))", "",
         "error[TQ42]: Error no capturado: [TQ61] No se encontró el archivo '/nonexistent/tesvo-e2' (línea 2)"},
    });
}

TEST(ExecutorCallDispatch, WidestRandomRangeAndNulPaths) {
    Executor ex;
    // This range holds 2^64 values, a count that wraps to 0 in an unsigned 64-bit integer, so it
    // needs separate care when a draw is reduced to the range.
    std::vector<Value> wide = {Value::integer(INT64_MIN), Value::integer(INT64_MAX)};
    Result<Value> r = call_module_function(ex, "random", "integer", wide, 3);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value().is(ValueKind::Int));
    // Any Int is a valid result here, so the changed state is the evidence that a number was
    // really drawn.
    EXPECT_NE(ex.rng_state, kRngStart);

    // The explicit length keeps the NUL and the b after it; without it the string would end at
    // "a".
    const std::string nul_path("a\0b", 3);
    // A path with a NUL inside fails like a missing file when read, with TQ61, and with TQ62 when
    // written, while exists answers false without an error.
    Result<Value> read = call_module_function(ex, "file", "read", {Value::string(nul_path)}, 3);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().code, "TQ61");
    Result<Value> write =
        call_module_function(ex, "file", "escribir", {Value::string(nul_path), Value::string("x")}, 3);
    ASSERT_FALSE(write.ok());
    EXPECT_EQ(write.error().code, "TQ62");
    Result<Value> exists = call_module_function(ex, "file", "exists", {Value::string(nul_path)}, 3);
    ASSERT_TRUE(exists.ok());
    EXPECT_FALSE(exists.value().as_bool());
    // A network call without arguments succeeds with Void instead of failing.
    Result<Value> none = call_module_function(ex, "network", "get", {}, 3);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().is_void());
}

}  // namespace
}  // namespace tesvo
