// The run entry: registration and what runs, the back-end choice, the report
// line of an uncaught error, runs that share one interpreter, and the --debug
// trace with its variable dump.
#include "vm_test_support.hpp"

#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_vm/evaluator.hpp"

namespace tesvo::test {
namespace {

using RunEntryRuns = BackendTest;
// Each TEST_P below becomes one test per back end, so a result must hold on both unless the test
// itself makes the distinction.
TESVO_ON_EVERY_BACKEND(RunEntryRuns);

// The outer TQ42 is the same for every row; the brackets hold the error's own code, or its kind
// when a script threw it. So ErrorIndice with code TQ11 prints as [TQ11], while a thrown ErrorRed
// prints as [ErrorRed].
TEST(RunEntry, ReportLineShowsCodeOrKind) {
    struct Row {
        RuntimeError error;
        const char* line;
    } rows[] = {
        {RuntimeError::make("TQ11", "ErrorIndice", "Índice fuera de rango", 7),
         "error[TQ42]: Error no capturado: [TQ11] Índice fuera de rango (línea 7)"},
        {make_thrown_error("ErrorRed", "sin red", 3), "error[TQ42]: Error no capturado: [ErrorRed] sin red (línea 3)"},
        {RuntimeError::make("TQ60", "ErrorConversion", "m", 0), "error[TQ42]: Error no capturado: [TQ60] m (línea 0)"},
    };
    // Nothing is executed here: the interpreter only collects the lines that report_uncaught
    // appends.
    Interpreter interp = make_interpreter(false, false);
    for (const Row& r : rows) {
        EXPECT_EQ(uncaught_report_line(r.error), r.line);
        report_uncaught(interp, r.error);
    }
    ASSERT_EQ(interp.errors.size(), 3u);
    EXPECT_EQ(interp.errors[2], rows[2].line);
}

// The first run leaves the function f and the variable x = 1 behind. A second run with no programs
// must complete without clearing either one or writing anything.
TEST_P(RunEntryRuns, EmptyListLeavesTheInterpreterAlone) {
    Interpreter interp = interpreter_for(GetParam());
    std::vector<Program> first = checked_programs("func f() -> int { emit -> 1 }\nint x = f();");
    run_programs(interp, first);
    // Stops the test if f was never registered, since finding it after the empty run would then
    // prove nothing.
    ASSERT_NE(interp.find_function("f"), nullptr);
    RunOutput r = run_programs(interp, {});
    EXPECT_EQ(r.result, RunResult::Completed);
    EXPECT_NE(interp.find_function("f"), nullptr);
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(interp.errors.empty());
    EXPECT_EQ(interp.read_variable("x").as_int(), 1);
}

TEST(RunEntry, BytecodeListsTheProgramBeforeItRuns) {
    std::vector<Program> programs = checked_programs("");
    Interpreter interp = make_interpreter(true, true);
    RunOutput r = run_programs(interp, programs);
    EXPECT_EQ(r.result, RunResult::Completed);
    EXPECT_TRUE(r.out.empty());
    // A search with rfind from position 0 can match only at the start, so a result of 0 means the
    // listing opens the stream. What follows the heading is left open.
    EXPECT_EQ(r.err.rfind("[vm] ; programa\n", 0), 0u) << r.err;
    EXPECT_TRUE(r.errors.empty());
}

// The first program in the list is the entry and the only one whose statements run. The second
// supplies doble, which must be registered before the entry calls it: doble(4) prints 8, and the
// library's own "no" never appears.
TEST_P(RunEntryRuns, ImportedProgramsGiveDeclarationsOnly) {
    std::vector<Program> programs;
    programs.push_back(parse_source("Console.println(doble(4))").program);
    ParseResult lib = parse_source("Console.println(\"no\")\nfunc doble(int n) -> int { emit -> n * 2 }");
    programs.push_back(std::move(lib.program));
    Interpreter interp = interpreter_for(GetParam());
    RunOutput r = run_programs(interp, programs);
    EXPECT_EQ(r.out, "8\n");
    EXPECT_TRUE(r.errors.empty());
}

// Each call of the helper parses its text alone, so only the interpreter carries state from one
// run to the next: x = 4 from the first text gives 5 in the second.
TEST_P(RunEntryRuns, RunsOnOneInterpreterShareVariablesAndAppendReports) {
    Interpreter interp = interpreter_for(GetParam());
    auto line = [&](const char* src) {
        ParseResult p = parse_source(src);
        RunOutput r;
        std::ostringstream out;
        std::ostringstream err;
        // Set again on every call because the stream lives only as long as the call.
        interp.out = &out;
        r.result = run_single_program(interp, p.program, RunIo{&err, nullptr});
        r.out = out.str();
        return r;
    };
    EXPECT_EQ(line("int x = 4;").result, RunResult::Completed);
    EXPECT_EQ(line("Console.println(x + 1)").out, "5\n");
    EXPECT_EQ(line("throw ErrorRed(\"uno\")").result, RunResult::UncaughtError);
    EXPECT_EQ(line("Vector<int> v = [1];\nv[3] = 2;").result, RunResult::UncaughtError);
    ASSERT_EQ(interp.errors.size(), 2u);
    EXPECT_EQ(interp.errors[0], "error[TQ42]: Error no capturado: [ErrorRed] uno (línea 1)");
    // Lines count from the start of each text, not across runs: the bad index is on the second
    // line of its own two-line source.
    EXPECT_EQ(interp.errors[1], "error[TQ42]: Error no capturado: [TQ11] Índice fuera de rango (línea 2)");
    // Two of the runs ended in errors, and still no scope may be left open.
    EXPECT_TRUE(interp.scopes.empty());
}

// The statement trace with its variable dumps is the tree walker's own
// (the virtual machine traces instructions).
TEST(RunEntry, TraceWritesStatementsAndDeclarationDumps) {
    const char* src =
        "int b = 2;\n"
        "func f(int x) -> int {\n"
        "    int y = x + 1;\n"
        "    emit -> y\n"
        "}\n"
        "if b > 1 {\n"
        "    string a = \"t\";\n"
        "} else if b > 0 {\n"
        "    Console.println(0)\n"
        "}\n"
        "if b > 5 { } else if b == 2 { int z = f(b); }\n";
    RunOutput traced = run_source(src, Backend::TreeWalk, true);
    EXPECT_EQ(traced.err,
              "[vm] ejecutando sentencia 0 (línea 1)\n"
              "       -> b: b=2\n"
              "[vm] ejecutando sentencia 1 (línea 6)\n"
              "[vm] ejecutando sentencia 0 (línea 7)\n"
              "       -> a: a=t, b=2\n"
              "[vm] ejecutando sentencia 2 (línea 11)\n"
              "[vm] ejecutando sentencia 0 (línea 11)\n"
              "[vm] ejecutando sentencia 0 (línea 11)\n"
              "[vm] ejecutando sentencia 0 (línea 3)\n"
              "       -> y: b=2, x=2, y=3\n"
              "[vm] ejecutando sentencia 1 (línea 4)\n"
              "       -> z: b=2, z=3\n");
    RunOutput quiet = run_source(src, Backend::TreeWalk, false);
    EXPECT_TRUE(quiet.err.empty());
}

// Names sort by their bytes, so Z comes before b, and á, whose UTF-8 form starts above ASCII,
// comes last. A hidden name is not dropped: the outer b=1 and the inner b=[3] both appear, outer
// first.
TEST(RunEntry, DumpSortsBytewiseAcrossScopes) {
    Interpreter interp;
    declare_binding(interp, "b", Value::integer(1), SemaType(TypeKind::Int));
    declare_binding(interp, "Z", Value::string("z"), SemaType(TypeKind::String));
    interp.push_scope();
    declare_binding(interp, "á", Value::boolean(true), SemaType(TypeKind::Bool));
    declare_binding(interp, "b", Value::vector({Value::integer(3)}), SemaType(TypeKind::Unknown));
    EXPECT_EQ(dump_variables(interp), "Z=z, b=1, b=[3], á=true");
    interp.pop_scope();
    // Popping removes only what was declared after push_scope; the two earlier bindings stay.
    EXPECT_EQ(dump_variables(interp), "Z=z, b=1");
    EXPECT_EQ(dump_variables(Interpreter()), "");
}

}  // namespace
}  // namespace tesvo::test
