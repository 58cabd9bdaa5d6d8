// The tesvoc executor's state: scope operations, declaration registration, the
// run with its report line, and what a run leaves behind.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "builtins_test_support.hpp"
#include "tesvo_codegen/executor.hpp"
#include "tesvo_platform/thread.hpp"
#include "tesvo_ast/symbol_binding.hpp"

namespace tesvo {
namespace {

using builtins_test::Outcome;
using builtins_test::prepared;
using builtins_test::run;

// Registers and runs the programs on a worker thread, as tesvoc does; the
// executor stays for the test to look at.
void run_registered(Executor& ex, const std::vector<Program>& programs) {
    ex.register_declarations(programs);
    ThreadRun t = run_on_thread(kDeepStackBytes, "codegen-test", [&] { ex.run(programs); });
    ASSERT_EQ(t.outcome, ThreadOutcome::Finished) << t.failure;
}

SemaType map_of_int_vectors() {
    return SemaType::map(SemaType(TypeKind::String), SemaType::of(TypeKind::Vector, SemaType(TypeKind::Int)));
}

TEST(ExecutorScopes, DeclareHideAssignAndTypes) {
    Executor ex;
    // With no scope open nothing is bound.
    ex.declare_variable("x", Value::integer(1), SemaType(TypeKind::Int));
    EXPECT_EQ(ex.find_binding("x"), nullptr);
    EXPECT_TRUE(ex.read_variable("x").is_void());

    ex.push_scope();
    ex.declare_variable("x", Value::integer(1), SemaType(TypeKind::Int));
    // A second declaration in the same scope replaces the first, type included.
    ex.declare_variable("x", Value::string("a"), SemaType(TypeKind::String));
    ASSERT_NE(ex.find_binding("x"), nullptr);
    EXPECT_EQ(ex.find_binding("x")->declared.kind, TypeKind::String);

    ex.push_scope();
    ex.declare_variable("x", Value::integer(2), SemaType(TypeKind::Int));
    EXPECT_EQ(ex.read_variable("x").as_int(), 2);
    // An assignment keeps the binding's own declared type.
    ex.assign_variable("x", Value::integer(3), SemaType(TypeKind::Double));
    EXPECT_EQ(ex.find_binding("x")->declared.kind, TypeKind::Int);
    // Unbound names are created in the innermost scope: with the given type,
    // or Unknown through assign_keeping_type.
    ex.assign_variable("y", Value::integer(4), SemaType(TypeKind::Double));
    ex.assign_keeping_type("z", Value::integer(5));
    EXPECT_EQ(ex.find_binding("y")->declared.kind, TypeKind::Double);
    EXPECT_EQ(ex.find_binding("z")->declared.kind, TypeKind::Unknown);
    ex.pop_scope();

    // The outer variable is visible again with its old value; the inner names are gone.
    EXPECT_EQ(ex.read_variable("x").as_string(), "a");
    EXPECT_EQ(ex.find_binding("y"), nullptr);
    EXPECT_EQ(ex.find_binding("z"), nullptr);
    ex.pop_scope();
    ex.pop_scope();  // nothing open: no effect
    EXPECT_TRUE(ex.scopes.empty());
}

TEST(ExecutorScopes, DeclaredElementType) {
    Executor ex;
    ex.push_scope();
    ex.declare_variable("m", Value::empty_of(ValueKind::Map), map_of_int_vectors());
    ex.declare_variable("n", Value::integer(0), SemaType(TypeKind::Int));
    ex.declare_variable("s", Value::string("ab"), SemaType(TypeKind::String));
    struct Row {
        const char* name;
        unsigned depth;
        bool some;
        TypeKind kind;
    };
    const Row rows[] = {
        {"m", 0, true, TypeKind::MapType}, {"m", 1, true, TypeKind::Vector}, {"m", 2, true, TypeKind::Int},
        {"m", 3, false, TypeKind::Unknown}, {"n", 1, false, TypeKind::Unknown}, {"s", 1, true, TypeKind::Char},
        {"nadie", 0, false, TypeKind::Unknown},
    };
    for (const Row& r : rows) {
        std::optional<SemaType> t = ex.declared_element_type(r.name, r.depth);
        EXPECT_EQ(t.has_value(), r.some) << r.name << " depth " << r.depth;
        if (t && r.some) {
            EXPECT_EQ(t->kind, r.kind) << r.name << " depth " << r.depth;
        }
    }
}

TEST(ExecutorErrors, MadeErrorsKeepTheirParts) {
    RuntimeError e = Executor::make_error("TQ61", "ErrorArchivo", "no hay", 7);
    EXPECT_EQ(e.code, "TQ61");
    EXPECT_EQ(e.kind, "ErrorArchivo");
    EXPECT_EQ(e.message, "no hay");
    EXPECT_EQ(e.line, 7u);
    RuntimeError t = Executor::make_thrown_error("ErrorRed", "caída", 3);
    EXPECT_TRUE(t.code.empty());
    EXPECT_EQ(t.kind, "ErrorRed");
}

// The entry program first, then its imports: the first declaration of a name
// wins, whether the declarations are copied into the executor or moved.
TEST(ExecutorDeclarations, FirstDeclarationWins) {
    for (bool take : {false, true}) {
        SCOPED_TRACE(take ? "take_declarations" : "register_declarations");
        std::vector<Program> programs = prepared(R"(
func f() -> int { emit -> 1 }
Console.println(f(), " ", g())
)",
                                                 false);
        for (const char* lib : {"func f() -> int { emit -> 2 }\nfunc g() -> int { emit -> 20 }\nConsole.println(\"lib\")\n",
                                "func g() -> int { emit -> 30 }\n"}) {
            std::vector<Program> more = prepared(lib, false);
            programs.push_back(std::move(more.front()));
        }
        std::ostringstream out;
        std::istringstream in;
        Executor ex(out, in);
        if (take) {
            ex.take_declarations(programs);
            // What run needs stays behind.
            EXPECT_EQ(programs.front().statements.size(), 1u);
        } else {
            ex.register_declarations(programs);
        }
        ThreadRun t = run_on_thread(kDeepStackBytes, "codegen-test", [&] { ex.run(programs); });
        ASSERT_EQ(t.outcome, ThreadOutcome::Finished) << t.failure;
        EXPECT_EQ(ex.functions.size(), 2u);
        // The imported files' top-level statements never run.
        EXPECT_EQ(out.str(), "1 20\n");
        EXPECT_TRUE(ex.errors.empty());
        EXPECT_TRUE(ex.scopes.empty());
    }
}

TEST(ExecutorRun, ReportLineAndWhatARunLeaves) {
    struct Row {
        const char* name;
        const char* source;
        const char* out;
        const char* report;
        bool check = true;  // false: the parser's tree, which the checker would refuse
    };
    const Row rows[] = {
        {"division on line 3", "Console.println(\"a\")\nint x = 1\nint y = x / 0\nConsole.println(\"b\")\n", "a\n",
         "error[TQ42]: Error no capturado: [TQ01] División entre cero (línea 3)"},
        {"thrown text shows its kind", "throw \"mal\"\n", "", "error[TQ42]: Error no capturado: [Error] mal (línea 1)",
         false},
        {"thrown error shows its name", "throw ErrorRed(\"caída\")\n", "",
         "error[TQ42]: Error no capturado: [ErrorRed] caída (línea 1)"},
        {"recursion limit, then calls work again",
         "func f(int n) -> int { emit -> f(n + 1) }\nfunc g() -> int { emit -> 5 }\n"
         "try { f(0) } catch (ErrorMemoria e) { Console.println(e.mensaje) }\nConsole.println(g())\n",
         "Desbordamiento de pila (recursión infinita)\n5\n", ""},
    };
    for (const Row& r : rows) {
        Outcome o = run(r.source, r.check);
        EXPECT_EQ(o.out, r.out) << r.name;
        if (*r.report) {
            ASSERT_EQ(o.errors.size(), 1u) << r.name;
            EXPECT_EQ(o.errors[0], r.report) << r.name;
        } else {
            EXPECT_TRUE(o.errors.empty()) << r.name;
        }
    }
}

// A failed call ends like any other: its scope closed and the depth lowered.
TEST(ExecutorRun, FailedCallsLeaveNoScopeOrDepth) {
    std::vector<Program> programs = prepared(R"(
func falla(int n) -> int {
    int local = n
    emit -> n / 0
}
try { falla(1) } catch (ErrorDivision e) { }
Console.println(local)
int x = falla(2)
)",
                                             false);
    std::ostringstream out;
    std::istringstream in;
    Executor ex(out, in);
    run_registered(ex, programs);
    EXPECT_EQ(out.str(), "\n");
    EXPECT_EQ(ex.call_depth, 0u);
    EXPECT_TRUE(ex.scopes.empty());
    ASSERT_EQ(ex.errors.size(), 1u);
    EXPECT_EQ(ex.errors[0], "error[TQ42]: Error no capturado: [TQ01] División entre cero (línea 4)");
}

// A tree that another executor ran first (its name slots filled by another
// interner) runs the same here.
TEST(ExecutorRun, TreesBoundElsewhereRunTheSame) {
    std::vector<Program> programs = prepared("int a = 2\nfunc f(int b) -> int { emit -> a + b }\nConsole.println(f(3))\n",
                                             true);
    Interner other;
    other.intern("zzz");
    other.intern("yyy");
    bind_symbols(other, programs);
    std::ostringstream out;
    std::istringstream in;
    Executor ex(out, in);
    run_registered(ex, programs);
    EXPECT_EQ(out.str(), "5\n");
}

}  // namespace
}  // namespace tesvo
