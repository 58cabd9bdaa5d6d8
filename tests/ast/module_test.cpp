// Syntax-tree queries shared by the checker and the executors, and the
// debug form of trees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tesvo_ast/module.hpp"

namespace tesvo {
namespace {

// Checks the helpers that work on loaded modules and their trees. Small builders make expressions
// and functions with chosen spans, which the queries must then report, find or carry over
// unchanged. Programs can leave the modules in two ways, by copy or by move, and the tests check
// what each leaves behind. The debug form is compared as exact text on small trees and run on very
// deep ones to show that depth does not exhaust the stack.
Expr var(const char* name, Span sp = {1, 1, 1}) { return Expr::Var{name, sp}; }
Expr num(int64_t v, Span sp = {1, 1, 1}) { return Expr::IntLit{v, sp}; }

// The line number tells apart functions that share a name, which the method lookup test relies on.
FunctionDecl fn(const char* name, uint64_t line) {
    FunctionDecl f;
    f.name = name;
    f.span = f.name_span = Span{line, 1, 1};
    return f;
}

// Line indexes are built only when something is to be rendered, then one
// per module, in module order.
TEST(Queries, DiagnosticLinesOnlyWhenThereAreDiagnostics) {
    std::vector<LoadedModule> mods(2);
    mods[0].source = "a\nb\n";
    mods[1].source = "c\n";
    EXPECT_TRUE(diagnostic_lines(mods, {}).empty());
    Diagnostic d;
    d.message = "x";
    // Rounds 0 and 1 put the diagnostic in that module, and round 2 passes it separately. One
    // diagnostic anywhere must produce line tables for both modules, so that a module's index also
    // finds its table.
    for (int where = 0; where < 3; ++where) {
        SCOPED_TRACE(where);
        std::vector<LoadedModule> with(2);
        with[0].source = mods[0].source;
        with[1].source = mods[1].source;
        std::vector<Diagnostic> extra;
        if (where < 2) with[where].diagnostics.push_back(d);
        else extra.push_back(d);
        std::vector<SourceLines> lines = diagnostic_lines(with, extra);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].line(2), "b");
        EXPECT_EQ(lines[1].line(1), "c");
    }
}

TEST(Queries, CollectProgramsCopiesInOrder) {
    EXPECT_TRUE(collect_programs({}).empty());
    std::vector<LoadedModule> mods(3);
    for (int i = 0; i < 3; ++i) mods[i].program.imports.push_back("m" + std::to_string(i));
    mods[1].program.statements.push_back(Stmt::Break{Span{2, 3, 5}});
    std::vector<Program> progs = collect_programs(mods);
    ASSERT_EQ(progs.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(progs[i].imports, std::vector<std::string>{"m" + std::to_string(i)});
    // Edits to the returned programs must not reach the modules, which shows that the trees were
    // copied and not shared.
    progs[1].statements.clear();
    progs[0].imports[0] = "changed";
    EXPECT_EQ(mods[1].program.statements.size(), 1u);
    EXPECT_EQ(mods[0].program.imports[0], "m0");
}

TEST(Queries, TakeProgramsMovesTreesAndKeepsModuleRecords) {
    std::vector<LoadedModule> none;
    EXPECT_TRUE(take_programs(none).empty());
    std::vector<LoadedModule> mods(3);
    for (int i = 0; i < 3; ++i) {
        mods[i].path = "m" + std::to_string(i) + ".tqs";
        mods[i].source = "src" + std::to_string(i);
        mods[i].program.imports.push_back("m" + std::to_string(i));
        mods[i].diagnostics.push_back(Diagnostic{});
    }
    // Modules 1 and 2 get a function and a statement, so the check for emptied lists covers more
    // than imports.
    mods[1].program.functions.push_back(fn("f", 4));
    mods[2].program.statements.push_back(Stmt::Break{Span{2, 3, 5}});
    std::vector<Program> progs = take_programs(mods);
    ASSERT_EQ(progs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(progs[i].imports, std::vector<std::string>{"m" + std::to_string(i)});
        // The module record stays whole; only its tree has moved.
        EXPECT_EQ(mods[i].path, "m" + std::to_string(i) + ".tqs");
        EXPECT_EQ(mods[i].source, "src" + std::to_string(i));
        EXPECT_EQ(mods[i].diagnostics.size(), 1u);
        EXPECT_TRUE(mods[i].program.imports.empty());
        EXPECT_TRUE(mods[i].program.functions.empty());
        EXPECT_TRUE(mods[i].program.statements.empty());
    }
    // The moved content must arrive under the same module index it had before.
    ASSERT_EQ(progs[1].functions.size(), 1u);
    EXPECT_EQ(progs[1].functions[0].name, "f");
    EXPECT_EQ(progs[2].statements.size(), 1u);
}

TEST(Queries, SpansOfStatementsAndExpressions) {
    Span op{4, 9, 1};
    Expr sum = Expr::Binary{BinaryOp::Add, var("a", {4, 7, 1}), num(1, {4, 11, 1}), op};
    // A binary expression reports its operator's position, column 9 here, and not a range covering
    // the operands at columns 7 and 11.
    EXPECT_EQ(expr_span(sum), op);
    Stmt es = Stmt::ExprStmt{sum};
    EXPECT_EQ(statement_span(es), op);
    Stmt brk = Stmt::Break{Span{7, 2, 5}};
    EXPECT_EQ(statement_span(brk), (Span{7, 2, 5}));
    Stmt::Assign as;
    as.target = "x";
    as.span = Span{3, 3, 1};
    as.target_span = Span{3, 1, 1};
    // An assignment reports its own span, column 3, and not target_span at column 1.
    EXPECT_EQ(statement_span(Stmt(std::move(as))), (Span{3, 3, 1}));
}

TEST(Queries, FindMethodAndInit) {
    std::vector<FunctionDecl> methods = {fn("area", 1), fn("Area", 2), fn("area", 3)};
    ASSERT_NE(find_method("area", methods), nullptr);
    EXPECT_EQ(find_method("area", methods)->span.line, 1u);
    EXPECT_EQ(find_method("Area", methods)->span.line, 2u);
    EXPECT_EQ(find_method("AREA", methods), nullptr);
    EXPECT_EQ(find_init_method(methods), nullptr);
    // push_back may move the elements, so each lookup is repeated afterwards and no earlier
    // pointer is kept. "Init" must not pass for "init".
    methods.push_back(fn("Init", 4));
    EXPECT_EQ(find_init_method(methods), nullptr);
    methods.push_back(fn("init", 5));
    ASSERT_NE(find_init_method(methods), nullptr);
    EXPECT_EQ(find_init_method(methods)->span.line, 5u);
}

TEST(Queries, CollectArgRefsNamesPlainVariablesOnly) {
    std::vector<Expr> args;
    args.push_back(var("v"));
    args.push_back(Expr::Binary{BinaryOp::Add, var("v"), num(1), Span{}});
    args.push_back(Expr::Group{var("v"), Span{}});
    args.push_back(Expr::StringLit{"v", Span{}});
    auto refs = collect_arg_refs(args);
    // Results keep the arguments' positions, with an empty optional for each one that is not a
    // bare variable. Even parentheses around v are enough to lose the name, and a string literal
    // with the same text does not count.
    ASSERT_EQ(refs.size(), 4u);
    EXPECT_EQ(refs[0], std::optional<std::string>("v"));
    EXPECT_FALSE(refs[1]);
    EXPECT_FALSE(refs[2]);
    EXPECT_FALSE(refs[3]);
}

TEST(DebugForm, RecordsPrintNamesAndFields) {
    Expr e = Expr::Unary{UnaryOp::Neg, Expr(Expr::Call{var("f", {1, 2, 1}), {num(3, {1, 4, 1})}, Span{1, 3, 1}}),
                         Span{1, 1, 1}};
    // A child that is present prints inside Some(...), and an absent one, such as the value of the
    // bare emit below, prints as None.
    EXPECT_EQ(debug_string(e),
              "Unary { op: Neg, operand: Some(Call { callee: Some(Var(\"f\", Span { line: 1, column: 2, length: 1 })), "
              "args: [IntLit(3, Span { line: 1, column: 4, length: 1 })], span: Span { line: 1, column: 3, length: 1 } }), "
              "span: Span { line: 1, column: 1, length: 1 } }");
    Stmt::Emit em;
    em.span = Span{2, 1, 4};
    EXPECT_EQ(debug_string(Stmt(std::move(em))), "Emit { value: None, span: Span { line: 2, column: 1, length: 4 } }");
    Program p;
    p.imports = {"math"};
    EXPECT_EQ(debug_string(p), "Program { statements: [], functions: [], structs: [], imports: [\"math\"] }");
    // Quotes and newlines inside literals are escaped, so the form stays on one line.
    EXPECT_EQ(debug_string(Expr(Expr::StringLit{"a\"\n", Span{}})),
              "StringLit(\"a\\\"\\n\", Span { line: 1, column: 1, length: 0 })");
    // The double keeps its ".0", so it cannot be mistaken for an integer.
    EXPECT_EQ(debug_string(Expr(Expr::DoubleLit{2.0, Span{}})), "DoubleLit(2.0, Span { line: 1, column: 1, length: 0 })");
}

TEST(DebugForm, DeepTreesPrintWithoutDeepRecursion) {
    // A left spine of 50000 additions and 30000 nested else-ifs.
    Expr acc = num(1);
    // Moving acc into the new node adds one level per turn without copying the tree built so far.
    // The finished tree is also destroyed at the end of the test, so destruction has to cope with
    // this depth as well as printing.
    for (int i = 0; i < 50000; ++i) acc = Expr::Binary{BinaryOp::Add, std::move(acc), num(1), Span{}};
    std::string s = debug_string(acc);
    // rfind with position 0 tests only for a prefix and does not search the long text.
    EXPECT_EQ(s.rfind("Binary { op: Add, left: Some(Binary", 0), 0u);
    EXPECT_GT(s.size(), 50000u * 30);

    Stmt chain = Stmt::Break{Span{}};
    for (int i = 0; i < 30000; ++i) {
        // The empty StmtList fills else_body, which must hold a list before the next line can push
        // into it. The previous chain goes in first, then the new if becomes the chain, so the
        // Break ends up innermost.
        Stmt::If s2{num(1), {}, StmtList{}, Span{}};
        s2.else_body->push_back(std::move(chain));
        chain = Stmt(std::move(s2));
    }
    EXPECT_EQ(debug_string(chain).rfind("If { cond: IntLit(1", 0), 0u);
}

}  // namespace
}  // namespace tesvo
