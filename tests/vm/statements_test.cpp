// Statement rules of the tree walker that output alone shows: try/catch/
// finally outcomes, switch matching, counted and for-each loops, member
// assignment, declarations and the scope stack after caught errors.
#include "vm_test_support.hpp"

namespace tesvo::test {
namespace {

using Statements = BackendTest;
TESVO_ON_EVERY_BACKEND(Statements);

// An error or an emit value is held while finally runs and takes effect afterwards, unless finally
// leaves by a jump of its own. So f prints "f-fin" and returns 1 without reaching emit 2, g
// returns 3 instead of 1, and a break in finally drops the error and leaves the loop with i = 1.
TEST_P(Statements, TryCatchFinallyOutcomes) {
    run_cases(GetParam(), {
        {"clauses tried in order, kind matched exactly",
         R"(try { throw ErrorIndice("x") }
            catch (ErrorValidacion e) { Console.println("validacion") }
            catch (ErrorIndice e) { Console.println("indice: ", e.mensaje) })",
         "indice: x\n", ""},
        {"Error catches every kind, library errors included",
         R"(Vector<int> v = [1];
            try { Console.println(v[5]) } catch (Error e) { Console.println("atrapado: ", e.mensaje) })",
         "atrapado: Índice fuera de rango\n", ""},
        {"no matching clause: finally runs, the error goes on",
         R"(try { throw ErrorRed("caida") } catch (ErrorIndice e) { Console.println("no") }
            finally { Console.println("finally") }
            Console.println("nunca"))",
         "finally\n", "error[TQ42]: Error no capturado: [ErrorRed] caida (línea 1)"},
        {"an error in a catch body replaces the caught one; finally still runs",
         R"(try { throw ErrorRed("a") } catch (Error e) { throw ErrorArchivo("b") }
            finally { Console.println("fin") })",
         "fin\n", "error[TQ42]: Error no capturado: [ErrorArchivo] b (línea 1)"},
        {"emit in a try body returns after finally; emit in finally wins",
         R"(func f() -> int { try { emit -> 1 } finally { Console.println("f-fin") } emit -> 2 }
            func g() -> int { try { emit -> 1 } finally { emit -> 3 } }
            Console.println(f(), " ", g()))",
         "f-fin\n1 3\n", ""},
        {"break in finally inside a loop discards a pending error",
         R"(int i = 0;
            while (true) {
                i++
                try { throw Error("perdido") } finally { break }
            }
            Console.println("i = ", i))",
         "i = 1\n", ""},
        {"throwing a non-error value reports kind Error with its text",
         "int n = 5;\nthrow n",
         "", "error[TQ42]: Error no capturado: [Error] 5 (línea 2)", true},
        {"the caught variable's other members are Void",
         R"(try { throw ErrorIndice("m") } catch (Error e) { Console.println("[", e.otro, "]") })",
         "[]\n", ""},
    });
}

// Clauses are tried from the top and only the first match runs, with no fall-through: 3 lies in 1
// ... 5, so "rango" is printed and case 3 is never reached. For the char 'b' the range 'a' ... 'z'
// is passed over and the later single value matches.
TEST_P(Statements, SwitchMatching) {
    // In the loop row, v = 1 leaves the switch and prints "1;", v = 2 skips the print through
    // continue, and v = 3 matches no clause and prints "3;". The double label row runs unchecked
    // and matches because 2 equals 2.0 by value.
    run_cases(GetParam(), {
        {"first matching clause only, range before value",
         R"(switch (3) { case 1 ... 5: Console.println("rango") case 3: Console.println("tres") })",
         "rango\n", ""},
        {"no match and no default runs nothing",
         R"(switch (9) { case 1: Console.println("uno") } Console.println("fin"))", "fin\n", ""},
        {"a char never matches a character range but matches a char value",
         R"(char c = 'b';
            switch (c) { case 'a' ... 'z': Console.println("rango") case 'b': Console.println("valor") default: Console.println("ninguno") })",
         "valor\n", ""},
        {"break ends only the switch; continue goes to the loop",
         R"(foreach int v in [1, 2, 3] {
                switch (v) {
                    case 1: break
                    case 2: continue
                }
                Console.print(v, ";")
            }
            Console.println(""))",
         "1;3;\n", ""},
        {"int scrutinee equals a double label loosely",
         R"(switch (2) { case 2.0: Console.println("igual") })", "igual\n", "", true},
    });
}

// Both bounds are included and the step is 1 unless given, so 1..0 does not count down by itself.
// Counting stops at the first value past the end: 3..0 step -2 gives 3 and 1, since -1 is below 0,
// and 0.5..2 stops before 2.5. The loop keeps its own count, so assigning 100 to i in the body
// still yields 1, 2, 3.
TEST_P(Statements, Loops) {
    // In the rounding row, adding 1 to 9007199254740992 as a double gives the same number back, so
    // the end would never be reached; the loop has to stop after one turn. The five characters of
    // "ñandú" take seven UTF-8 bytes, which shows that for-each does not walk bytes. If acc kept
    // its value between turns, the last row would print 136 instead of 123.
    run_cases(GetParam(), {
        {"step 0 runs nothing", R"(for i in 1..3 step 0 { Console.print(i) } Console.println("fin"))", "fin\n", "", true},
        {"start above end runs nothing", R"(for i in 1..0 { Console.print(i) } Console.println("fin"))", "fin\n", ""},
        {"negative step counts down and stops below the end",
         R"(for i in 3..0 step -2 { Console.print(i, ",") } Console.println(""))", "3,1,\n", ""},
        {"fractional steps give Int for whole counters",
         R"(for i in 0..1 step 0.25 { Console.print(i, " ") } Console.println(""))", "0 0.25 0.5 0.75 1 \n", ""},
        {"whole bounds count through zero, and down by whole steps",
         R"(for i in -2..2 { Console.print(i, " ") }
            for i in 10..1 step -4 { Console.print(i, " ") }
            Console.println(""))",
         "-2 -1 0 1 2 10 6 2 \n", ""},
        {"a fractional start counts in doubles",
         R"(for i in 0.5..2 { Console.print(i, " ") } Console.println(""))", "0.5 1.5 \n", ""},
        {"the body's assignment to the counter does not carry over",
         R"(for i in 1..3 { Console.print(i) i = 100 } Console.println(""))", "123\n", ""},
        {"an outer double gives the counter its type; the outer value stays",
         R"(double i = 7.5;
            for i in 1..2 { i = 3 Console.print(i / 2, ";") }
            Console.println(" ", i))",
         "1.5;1.5; 7.5\n", "", false, "",
         // No block scope in the virtual machine: the loop rebinds i itself,
         // which keeps the first counter past the bound.
         "1.5;1.5; 3\n"},
        {"a counter lost in rounding does not repeat forever",
         R"(int n = 0;
            for i in 9007199254740992.0..9007199254740994.0 step 1 { n++ }
            Console.println(n))",
         "1\n", ""},
        {"for-each visits a snapshot: pushes in the body change nothing",
         R"(Vector<int> v = [1, 2];
            foreach x in v { v.add(x * 10) Console.print(x, " ") }
            Console.println(v))",
         "1 2 [1, 2, 10, 20]\n", ""},
        {"for-each over a map gives its keys; over a scalar one item",
         R"(Map<string, int> m = {"a": 1, "b": 2};
            foreach k in m { Console.print(k) }
            foreach x in 5 { Console.print("|", x) }
            Console.println(""))",
         "ab|5\n", ""},
        {"for-each over a string gives characters, accents included",
         R"(int n = 0; foreach c in "ñandú" { n++ } Console.println(n))", "5\n", ""},
        {"do-while runs once before testing", R"(int k = 0; do { k++ } while (false) Console.println(k))", "1\n", ""},
        {"a declaration in a loop body is fresh each iteration",
         R"(for i in 1..3 { int acc = 0; acc += i Console.print(acc) } Console.println(""))", "123\n", ""},
    });
}

// Ending quietly means that the result is Completed and no error line is recorded, although later
// statements were skipped. Declared types persist: d stays a double when 3 is assigned, so d / 2
// prints 1.5.
TEST_P(Statements, DeclarationsAndAssignment) {
    // Fields are positional, so a row with its own bytecode result must also fill in the unchecked
    // flag and the standard input before it. A null there means the shared expectation holds, as
    // in the TQ60 row, where only the report line differs. For dynamic arrays the length must be
    // at least 1 and equal the number of items in the list: 2 accepts [4, 5] and refuses [1, 2,
    // 3]. The huge length must end in an ordinary TQ92 report, not in a crashed test process.
    run_cases(GetParam(), {
        {"top-level emit ends the run quietly", "Console.println(1)\nemit\nConsole.println(2)", "1\n", "", true},
        {"top-level break ends the run quietly", "Console.println(1)\nbreak\nConsole.println(2)", "1\n", "", true, "",
         // A break outside any loop (which the checker refuses) compiles to nothing.
         "1\n2\n"},
        {"member assignment on an int does nothing and skips the value",
         R"(func ruido() -> int { Console.println("evaluado") emit -> 1 }
            struct P { int x; }
            P p = P(1);
            int n = 3;
            p.x = ruido();
            Console.println(p.x))",
         "evaluado\n1\n", ""},
        {"a block hides an outer name only until it ends",
         R"(int x = 1; if true { int x = 2; Console.print(x) } Console.println(x))", "21\n", "", false, "",
         // The virtual machine opens no scope for a block: the declaration replaces x.
         "22\n"},
        {"assignment converts to the declared type",
         R"(double d = 1; d = 3; Console.println(d / 2))", "1.5\n", ""},
        {"a failing declaration conversion is TQ60 at line 0",
         R"(string s = Console.input(); int n = s;)", "",
         "error[TQ42]: Error no capturado: [TQ60] No se pudo interpretar '' como int (línea 0)", false, "",
         // The virtual machine gives TQ60 the line of its Store.
         nullptr, "error[TQ42]: Error no capturado: [TQ60] No se pudo interpretar '' como int (línea 1)"},
        {"dynamic length below 1 is TQ09",
         "int n = 0;\nint a[n];", "",
         "error[TQ42]: Error no capturado: [TQ09] la longitud de un arreglo dinámico debe ser mayor que 0 (línea 2)"},
        {"dynamic length against a list of another length is TQ09",
         "int n = 2;\nint a[n] = [1, 2, 3];", "",
         "error[TQ42]: Error no capturado: [TQ09] el arreglo dinámico se declaró con longitud 2 pero el literal tiene 3 (línea 2)"},
        {"dynamic length matching the list keeps it",
         "int n = 2;\nint a[n] = [4, 5];\nConsole.println(a)", "[4, 5]\n", ""},
        {"a dynamic length too large to build is refused, not attempted",
         "int n = 4000000000000;\nint a[n];", "",
         "error[TQ42]: Error no capturado: [TQ92] Memoria insuficiente para crear la colección (línea 2)"},
    });
}

// The error has to unwind two kinds of nesting at once. Each pass of j adds 2 to i, so i reaches 5
// on the first item of the third pass, inside the while, for and foreach bodies. There falla(20)
// recurses down to 0, which makes 21 open calls, and throws. The println around the call never
// prints, and the handler then reads i as 5.
TEST_P(Statements, ScopesAndDepthRestoredAfterCaughtErrors) {
    std::vector<Program> programs = checked_programs(R"(
        func falla(int n) -> int {
            if n == 0 { throw Error("fondo") }
            int local = n;
            emit -> falla(n - 1)
        }
        int i = 0;
        try {
            while (true) {
                int dentro = i;
                for j in 1..3 {
                    foreach k in [1, 2] {
                        i++
                        if i > 4 { Console.println(falla(20)) }
                    }
                }
            }
        } catch (Error e) {
            Console.println(e.mensaje, " ", i)
        }
    )");
    // Kept in the test rather than made by run_source, whose interpreter is gone on return,
    // because the checks below read its state after the run.
    Interpreter interp = interpreter_for(GetParam());
    RunOutput r = run_programs(interp, programs);
    EXPECT_EQ(r.out, "fondo 5\n");
    EXPECT_TRUE(r.errors.empty());
    // The output would be the same if a scope or a call count were left behind, so these are
    // checked directly.
    EXPECT_TRUE(interp.scopes.empty());
    EXPECT_EQ(interp.call_depth, 0u);
    EXPECT_EQ(interp.active_calls(), 0u);
}

}  // namespace
}  // namespace tesvo::test
