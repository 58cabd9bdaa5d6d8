// Expression rules of the tree walker: short-circuiting, unusual operands,
// index and member access, input, interpolation, collection literals, and
// operator chains far longer than any host stack could recurse through.
#include "vm_test_support.hpp"

#include <string>

namespace tesvo::test {
namespace {

using Expressions = BackendTest;
// GetParam() names the backend under test, so the cases below state rules that each backend has to
// meet, apart from those that list a separate result for the virtual machine.
TESVO_ON_EVERY_BACKEND(Expressions);

TEST_P(Expressions, ShortCircuitAndUnusualOperands) {
    // A case gives its name, the source, the expected output and the expected error text, where
    // empty means no error.
    run_cases(GetParam(), {
        {"&& and || skip their right operand",
         R"(func ruido() -> bool { Console.println("evaluado") emit -> true }
            bool a = false && ruido();
            bool b = true || ruido();
            Console.println(a, " ", b))",
         "false true\n", ""},
        {"a non-bool left operand of && counts as false", R"(Console.println(1 && true))", "false\n", "", true},
        {"! of a non-bool is true; minus of a string is the string",
         R"(Console.println(!0, " ", -"abc"))", "true abc\n", "", true},
        {"the ternary evaluates only the chosen branch",
         R"(func ruido() -> int { Console.println("evaluado") emit -> 1 }
            int x = true => 2 <--> ruido();
            Console.println(x))",
         "2\n", ""},
        {"division by zero carries the operator's line",
         "int z = 0;\nint q = 1 +\n 4 / z;", "",
         "error[TQ42]: Error no capturado: [TQ01] División entre cero (línea 3)"},
    });
}

// In "aéb" the é takes two UTF-8 bytes, so s[2] gives b only if characters are counted. In the map
// case "clave" is printed exactly once although the lookup fails, which shows that the key is not
// evaluated again to report the error. Void prints as nothing, hence the bare "[]" where a member
// or position is missing.
TEST_P(Expressions, IndexAndMemberAccess) {
    run_cases(GetParam(), {
        {"string positions count characters", R"(string s = "aéb"; Console.println(s[1], s[2]))", "éb\n", ""},
        {"past the last character is TQ11 at the index's line", "string s = \"aéb\";\nConsole.println(\n s[3])",
         "", "error[TQ42]: Error no capturado: [TQ11] Índice fuera de rango (línea 3)"},
        {"negative positions are out of range", R"(Vector<int> v = [1]; int i = -1; Console.println(v[i]))", "",
         "error[TQ42]: Error no capturado: [TQ11] Índice fuera de rango (línea 1)"},
        {"a double position is truncated", R"(Vector<int> v = [5, 6, 7]; double d = 1.9; Console.println(v[d]))",
         "6\n", "", true},
        {"a missing map key is TQ52; the key expression runs once",
         R"(func clave() -> string { Console.println("clave") emit -> "z" }
            Map<string, int> m = {"a": 1};
            Console.println(m[clave()]))",
         "clave\n", "error[TQ42]: Error no capturado: [TQ52] Clave no encontrada en el Map (línea 3)"},
        {"indexing kinds without positions gives Void",
         R"(Stack<int> s = Stack()
 s.push(1)
 Set<int> t = {1}; Console.println("[", s[0], t[0], "]"))", "[]\n", "",
         true},
        {"math.E needs no variable named math", R"(#inject math;
Console.println(math.E, " ", math.PI))",
         "2.718281828459045 3.141592653589793\n", ""},
        {"members of an error: mensaje, else Void",
         R"(try { throw ErrorIndice("m") } catch (Error e) { Console.println(e.mensaje, "[", e.nombre, "]") })",
         "m[]\n", "", true},
        {"a struct lacking the field gives Void", R"(struct P { int x; } P p = P(1); Console.println("[", p.y, "]"))",
         "[]\n", "", true},
    });
}

// Where the backends differ, a case ends with a second output and error for the virtual machine.
// The tree walker drops a failing prompt or interpolated part and goes on, so "a{1 / z}b{2}c"
// prints ab2c, while the virtual machine raises TQ01 and prints nothing.
TEST_P(Expressions, InputInterpolationAndLiterals) {
    // The text after the flag is fed to Console.input. Here it holds two lines for three reads, so
    // c comes from the end of input and must be empty.
    run_cases(GetParam(), {
        {"input strips every trailing CR and LF; end of input gives empty text",
         R"(string a = Console.input("> "); string b = Console.input(); string c = Console.input();
            Console.println("[", a, "][", b, "][", c, "]"))",
         "> [uno][dos][]\n", "", false, "uno\r\ndos\r\r\n"},
        {"an empty line reads as empty text",
         R"(string a = Console.input("> "); string b = Console.input(); string c = Console.input();
            string d = Console.input(); Console.println("[", a, "][", b, "][", c, "][", d, "]"))",
         "> [uno][][dos][]\n", "", false, "uno\r\n\ndos\r\r\n"},
        {"a failing prompt is dropped and the line still read",
         R"(int z = 0; string a = Console.input(1 / z); Console.println("[", a, "]"))", "[hola]\n", "", false,
         "hola\n",
         // In the virtual machine the prompt is an operand like any other: its error is raised.
         "", "error[TQ42]: Error no capturado: [TQ01] División entre cero (línea 1)"},
        {"a failing interpolation shows as nothing",
         R"(int z = 0; Console.println(fs"a{1 / z}b{2}c"))", "ab2c\n", "", false, "",
         // In the virtual machine each part is an operand like any other: its error is raised.
         "", "error[TQ42]: Error no capturado: [TQ01] División entre cero (línea 1)"},
        {"void items leave a bracket literal; braces make a set",
         R"(func nada() { } Console.println([1, nada(), 2], " ", {1, 1, 2}.length()))", "[1, 2] 2\n", "", true},
        {"a later equal key replaces the value",
         R"(Map<string, int> m = {"a": 1, "a": 2}; Console.println(m["a"], " ", m.length()))", "2 1\n", ""},
    });
}

// The program's output when run on a thread whose stack is far too small for
// recursion over the program's length.
std::string run_on_small_stack(Interpreter& interp, const std::string& src) {
    // Parsing and checking happen here, on the caller's normal stack; just the run itself is put
    // on the small one.
    std::vector<Program> programs = checked_programs(src);
    std::ostringstream out;
    interp.out = &out;
    std::ostringstream err;
    // The lambda captures locals by reference, so they have to outlive the thread; the outcome
    // checked next is known once the thread has ended.
    ThreadRun t = run_on_thread(size_t{256} * 1024, "vm-small", [&] { run_program(interp, programs, RunIo{&err, nullptr}); });
    EXPECT_EQ(t.outcome, ThreadOutcome::Finished);
    return out.str();
}

// Left-nested chains are walked in a loop: a chain of a million terms runs
// on a stack far too small for recursion over it.
TEST_P(Expressions, MillionTermChainOnASmallStack) {
    // One initializer with 999,999 operators: a walker that recursed into the left operand would
    // need that many frames within 256 KiB.
    std::string src = "int total = 1";
    // Enough for the first chain: 13 characters plus 999,999 terms of 4 make 4,000,009. The &&
    // chain added later grows the string further.
    src.reserve(4'000'100);
    // Mixing in subtraction makes the result depend on left-to-right grouping: 1 + 666,666 -
    // 333,333 = 333,334, which a right-nested reading would not give.
    for (int i = 1; i < 1'000'000; ++i) src += (i % 3 == 0) ? " - 1" : " + 1";
    src += ";\nbool b = true";
    // Every operand is true, so no short circuit cuts the chain and all 200,001 operands are
    // evaluated.
    for (int i = 0; i < 200'000; ++i) src += " && true";
    src += ";\nConsole.println(total, \" \", b)\n";
    Interpreter interp = interpreter_for(GetParam());
    // 666 666 additions of the 999 999 operators, 333 333 subtractions.
    EXPECT_EQ(run_on_small_stack(interp, src), "333334 true\n");
    // Checked apart from the output, which could be right even if an error had been recorded.
    EXPECT_TRUE(interp.errors.empty());
}

TEST_P(Expressions, LongElseIfChainOnASmallStack) {
    // x matches the very last else-if, so 4,999 conditions (0 to 4998) fail first and the whole
    // chain is walked.
    std::string src = "int x = 4999;\nif x == 0 { Console.println(0) }";
    for (int i = 1; i < 5000; ++i)
        src += " else if x == " + std::to_string(i) + " { Console.println(" + std::to_string(i) + ") }";
    // Would print "ninguno" if the walk lost the matching branch near the end.
    src += " else { Console.println(\"ninguno\") }\n";
    Interpreter interp = interpreter_for(GetParam());
    EXPECT_EQ(run_on_small_stack(interp, src), "4999\n");
    // Scopes opened on the way through the chain must all be closed again once the run ends.
    EXPECT_TRUE(interp.scopes.empty());
}

}  // namespace
}  // namespace tesvo::test
