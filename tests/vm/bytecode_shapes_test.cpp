// What compiled code holds beyond its listing: the line of every entry, the
// side tables (argument names, try regions, attached blocks), the function
// and struct records and their lookups, and the sizes of tree the compiler
// must take without deep host recursion.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "bytecode_test_support.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {
namespace {

using test::Compiled;

// Keeps entry order and one number per entry, so comparing the result with a list also catches a
// missing or extra entry, not just a wrong line.
std::vector<uint32_t> lines_of(const CompiledCode& code) {
    std::vector<uint32_t> out;
    for (const CodeEntry& e : code.entries) out.push_back(e.line);
    return out;
}

struct LineCase {
    const char* name;
    const char* source;
    std::vector<uint32_t> lines;  // of the main code's entries
};

const LineCase kLineCases[] = {
    // Expressions carry their own line, the statement's own instructions its line.
    {"declaration_over_two_lines", "int x = 1 +\n    2;\n", {1, 2, 1, 1, 0, 0}},
    {"indexed_store_loads_at_the_target", "Vector<int> v = [1];\nv[0] =\n  7\n",
     {1, 1, 1, 2, 2, 3, 2, 2, 0, 0}},
    {"switch_uses_the_scrutinee_line", "switch (\n  3) {\n    case 3:\n        Console.println(1)\n}\n",
     {2, 2, 3, 2, 2, 2, 2, 2, 4, 4, 2, 0, 0}},
    {"try_instructions_have_line_zero", "try {\n    throw Error(\"x\")\n} catch (Error e) {\n}\n",
     {0, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"short_circuit_on_the_operator_line", "bool b = true\n  && false;\n", {1, 2, 2, 2, 2, 1, 0, 0}},
};

class Lines : public testing::TestWithParam<LineCase> {};

TEST_P(Lines, EveryEntryHasItsSourceLine) {
    Compiled c;
    test::compile_into(c, GetParam().source);
    // The instruction forms are printed on failure because a bare list of numbers does not tell
    // which entry moved.
    EXPECT_EQ(lines_of(c.program.main_code), GetParam().lines) << test::main_forms(c.program);
}

// The generator turns each case name into part of the test name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bytecode, Lines, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

// A call records a name for each argument that is a bare variable and kNoSymbol for any other
// expression. For `f(v, n + 1, n)` this gives v, no symbol, n, so the middle argument keeps its
// place and positions still match the parameters.
TEST(BytecodeShapes, CallKeepsTheNamesOfPlainVariableArguments) {
    Compiled c;
    test::compile_into(c, "func f(Vector<int> a, int b, int c) {\n}\nVector<int> v = [];\nint n = 1;\nf(v, n + 1, n)\n");
    const CompiledCode& code = c.program.main_code;
    const CodeEntry* call = nullptr;
    // Keeps the last Call found, which is enough here because the main code calls a function just
    // once.
    for (const CodeEntry& e : code.entries)
        if (e.instruction.op == Opcode::Call) call = &e;
    ASSERT_NE(call, nullptr);
    // For a Call, b is the index of its name list in arg_refs and c is the number of arguments.
    // The bound is asserted first because the next check indexes with it.
    ASSERT_LT(call->instruction.b, code.arg_refs.size());
    EXPECT_EQ(code.arg_refs[call->instruction.b],
              (std::vector<Symbol>{c.names.find("v"), kNoSymbol, c.names.find("n")}));
    EXPECT_EQ(call->instruction.c, 3u);
    EXPECT_EQ(call->line, 5u);
}

// A nested try without finally inside one with finally, so both shapes of the region record are
// checked against the instructions they point at.
TEST(BytecodeShapes, TryRegionsMarkEveryPartOfTheStatement) {
    Compiled c;
    test::compile_into(c,
                       "try {\n    try {\n        Console.println(1)\n    } catch (Error a) {\n    }\n"
                       "} catch (Error b) {\n} finally {\n    Console.println(2)\n}\n");
    const CompiledCode& code = c.program.main_code;
    ASSERT_EQ(code.tries.size(), 2u);
    // Uses at(), so a position outside the code, kNone included, throws and fails the test instead
    // of reading past the entries.
    auto op_at = [&](uint32_t i) { return code.entries.at(i).instruction.op; };
    for (size_t k = 0; k < code.tries.size(); ++k) {
        const TryRegion& r = code.tries[k];
        EXPECT_EQ(op_at(r.start), Opcode::TryStart);
        // TryStart carries the index of its own region in c, which ties the instruction to the
        // side table. The two must stay in step if regions are ever reordered.
        EXPECT_EQ(code.entries[r.start].instruction.c, k);
        EXPECT_EQ(op_at(r.normal), Opcode::TryNormal);
        EXPECT_EQ(op_at(r.catch_ip), Opcode::ExcPush);
        EXPECT_EQ(op_at(r.after_finally), Opcode::AfterFinally);
        EXPECT_EQ(op_at(r.end), Opcode::TryEnd);
        // Offsets count from the jumping instruction itself, not from the one after it. The region
        // table holds absolute positions, so start plus offset must equal catch_ip.
        EXPECT_EQ(r.start + code.entries[r.start].instruction.offset(), r.catch_ip);
    }
    // The outer try comes first and holds the inner one in its body.
    const TryRegion& outer = code.tries[0];
    const TryRegion& inner = code.tries[1];
    EXPECT_LT(outer.start, inner.start);
    EXPECT_LT(inner.end, outer.normal);
    // A try without finally says so twice, with kNone in the table and with has_finally() false on
    // its TryStart.
    EXPECT_EQ(inner.finally_ip, kNone);
    EXPECT_FALSE(code.entries[inner.start].instruction.has_finally());
    ASSERT_NE(outer.finally_ip, kNone);
    EXPECT_TRUE(code.entries[outer.start].instruction.has_finally());
    EXPECT_EQ(outer.start + code.entries[outer.start].instruction.finally_offset(), outer.finally_ip);
    EXPECT_EQ(op_at(outer.finally_ip), Opcode::Push);  // the finally block's first instruction
    // TryNormal, reached when the body ends without an error, jumps to the finally block if there
    // is one and otherwise straight to the region's end, as the next check shows for the inner
    // try.
    EXPECT_EQ(outer.normal + code.entries[outer.normal].instruction.offset(), outer.finally_ip);
    EXPECT_EQ(inner.normal + code.entries[inner.normal].instruction.offset(), inner.end);
}

// LoopEnd carries its loop's number in c. Numbers start at 1 in each body, so the main code's two
// loops are 1 and 2 although the function before them has already used both numbers.
TEST(BytecodeShapes, LoopIdsRestartInEveryBody) {
    Compiled c;
    test::compile_into(c,
                       "func f() {\n    while (false) {\n        for i in 1..2 {\n        }\n    }\n}\n"
                       "foreach x in [1] {\n}\nwhile (false) {\n}\n");
    auto loop_ends = [](const CompiledCode& code) {
        std::vector<uint32_t> ids;
        for (const CodeEntry& e : code.entries)
            if (e.instruction.op == Opcode::LoopEnd) ids.push_back(e.instruction.c);
        return ids;
    };
    EXPECT_EQ(loop_ends(c.program.main_code), (std::vector<uint32_t>{1, 2}));
    ASSERT_EQ(c.program.functions.size(), 1u);
    // The outer loop takes its number before the inner one; the inner ends first.
    EXPECT_EQ(loop_ends(c.program.functions[0].code), (std::vector<uint32_t>{2, 1}));
}

// Every Load and Store of a function's code carries its variable's frame
// slot: one per name, the same for every access, within the function's
// slot count; the main code and attached blocks keep none (their variables
// are globals, or the caller's).
TEST(BytecodeShapes, FunctionVariablesGetOneFrameSlotPerName) {
    // The source mixes parameters, locals, a loop variable, a global read inside the function and
    // a default that reads the same global, so each kind of name passes through the slot
    // assignment.
    Compiled c;
    test::compile_into(c,
                       "int g = 1;\n"
                       "func f(int a, int k = g * 2) -> int {\n    int b = a + g\n    a = b * 2\n"
                       "    for i in 0..a {\n        b = b + i\n    }\n    emit -> a + b + k\n}\n"
                       "Console.println(f(g))\n");
    ASSERT_EQ(c.program.functions.size(), 1u);
    const CompiledFunction& f = c.program.functions[0];
    std::map<Symbol, uint16_t> slot_of;
    // slot_of checks that a name keeps one slot and slots checks that no two names share one.
    // Neither check implies the other.
    std::set<uint16_t> slots;
    for (const CodeEntry& e : f.code.entries) {
        const Instruction& in = e.instruction;
        if (in.op != Opcode::Load && in.op != Opcode::Store) {
            EXPECT_EQ(in.slot, kNoSlot) << opcode_name(in.op);
            continue;
        }
        ASSERT_LT(in.slot, f.slot_count) << c.names.name(in.a);
        // emplace leaves an existing entry alone, so `it->second` is the slot from the first
        // access of this name, and a later access with another slot fails the comparison.
        auto [it, fresh] = slot_of.emplace(in.a, in.slot);
        EXPECT_EQ(it->second, in.slot) << c.names.name(in.a);
        // Only the first access of a name may claim a slot. Inserting on each access would report
        // a variable used twice as sharing with itself.
        if (fresh) {
            EXPECT_TRUE(slots.insert(in.slot).second) << "shared slot " << in.slot;
        }
    }
    // a, g, b, i (the loop variable is loaded in the body) and k.
    EXPECT_EQ(f.slot_count, 5u);
    // The global g counts too, because reads of it in the function also take a slot. Equality with
    // slot_count shows that no slot is reserved without being used.
    EXPECT_EQ(slot_of.size(), 5u);
    for (const CodeEntry& e : c.program.main_code.entries) EXPECT_EQ(e.instruction.slot, kNoSlot);
    // The one block is the default `g * 2` of k. Its Load of g has no slot, although the Load of g
    // in the function's own code has one.
    ASSERT_EQ(f.blocks.size(), 1u);
    for (const CodeEntry& e : f.blocks[0].entries) EXPECT_EQ(e.instruction.slot, kNoSlot);
}

TEST(BytecodeShapes, FunctionsOfEveryProgramInOrderAndImportedTopLevelDropped) {
    Interner names;
    std::vector<Program> programs;
    for (const char* src : {"func a() {\n}\nclass S {\n    func m(self) {\n    }\n}\nConsole.println(1)\n",
                            "func b() {\n}\nfunc a() {\n}\nConsole.println(2)\n"}) {
        // The sources are only parsed, so the two programs reach the compiler without the checker
        // seeing a declared twice.
        programs.push_back(parse_source(src).program);
    }
    // The order of the programs matters: the first is the entry program and keeps its top-level
    // code, while the second adds only its functions. Its println of 2 must not appear.
    const BytecodeProgram p = compile_programs(programs, names);
    std::vector<std::string> order;
    for (const CompiledFunction& f : p.functions) order.push_back(f.name);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "S::m", "b", "a"}));
    // Both programs define a, at positions 0 and 3. The lookup gives the first one, so an entry
    // program's function wins over an imported one of the same name.
    EXPECT_EQ(p.function_index(names.find("a")), 0u);
    // Methods share the function list and are found under the struct's name and their own joined
    // by `::`.
    EXPECT_EQ(p.function_index(names.find("S::m")), 1u);
    EXPECT_EQ(p.function_index(names.find("b")), 2u);
    EXPECT_EQ(p.function_index(names.find("Console")), kNone);
    // A symbol that stands for no function must give kNone, however large its number is.
    EXPECT_EQ(p.function_index(kNone - 1), kNone);
    // Only the entry program's top-level code: one println of 1.
    EXPECT_EQ(test::main_forms(p), "Push Int(1)\nOut (Println, 1)\nPush Void\nReturn\n");
}

// A default is kept in one of two ways: a literal as a ready value, any other expression as the
// index of an attached block. A parameter without a default, like n, has neither.
TEST(BytecodeShapes, ParameterRecordsWithDefaults) {
    Compiled c;
    test::compile_into(c,
                       "int base = 4;\nclass P {\n    int x;\n}\n"
                       "func f(Vector<int> v, P p, int k = -1, string s = \"a\", int m = base * 2, int n) {\n}\n");
    ASSERT_EQ(c.program.functions.size(), 1u);
    const CompiledFunction& f = c.program.functions[0];
    ASSERT_EQ(f.params.size(), 6u);
    EXPECT_EQ(f.params[0].name, c.names.find("v"));
    // Collections and structs are marked by_ref and scalars are not.
    EXPECT_TRUE(f.params[0].by_ref);
    EXPECT_TRUE(f.params[1].by_ref);
    EXPECT_FALSE(f.params[2].by_ref);
    // A negative number is no literal: its default is code.
    EXPECT_FALSE(f.params[2].literal_default.has_value());
    ASSERT_NE(f.params[2].default_block, kNone);
    ASSERT_TRUE(f.params[3].literal_default.has_value());
    EXPECT_EQ(value_debug_form(*f.params[3].literal_default), "String(\"a\")");
    EXPECT_EQ(f.params[3].default_block, kNone);
    ASSERT_NE(f.params[4].default_block, kNone);
    EXPECT_FALSE(f.params[5].literal_default.has_value());
    EXPECT_EQ(f.params[5].default_block, kNone);
    // Only k and m need blocks. The literal default of s adds none, so block indexes do not follow
    // parameter positions and must be read from default_block.
    ASSERT_EQ(f.blocks.size(), 2u);
    auto forms = [&](const CompiledCode& code) {
        std::string out;
        for (const CodeEntry& e : code.entries) out += fmt_instruction(e, code, c.names) + "\n";
        return out;
    };
    EXPECT_EQ(forms(f.blocks[f.params[2].default_block]), "Push Int(1)\nNeg\nReturn\n");
    EXPECT_EQ(forms(f.blocks[f.params[4].default_block]), "Load base\nPush Int(2)\nOp Mul\nReturn\n");
    // Defaults never show in the listing.
    EXPECT_EQ(f.code.size(), 2u);
}

// Fields follow the same split as parameter defaults: `3` is stored as a literal, `-1` and `2 * 3`
// become blocks because nothing is folded, and s has neither.
TEST(BytecodeShapes, StructRecordsWithInitialisersMethodsAndInit) {
    Compiled c;
    test::compile_into(c,
                       "class C {\n    int a = 3\n    int k = -1\n    int m = 2 * 3\n    string s;\n"
                       "    init(self, int r) {\n        a = r\n    }\n    func get(self) -> int {\n"
                       "        emit -> a\n    }\n}\nstruct Plano {\n    int x;\n}\n");
    ASSERT_EQ(c.program.structs.size(), 2u);
    const CompiledStruct& s = c.program.structs[0];
    EXPECT_EQ(s.name, "C");
    EXPECT_TRUE(s.has_init);
    ASSERT_EQ(s.fields.size(), 4u);
    ASSERT_TRUE(s.fields[0].literal.has_value());
    EXPECT_EQ(value_debug_form(*s.fields[0].literal), "Int(3)");
    EXPECT_NE(s.fields[1].init_block, kNone);
    EXPECT_NE(s.fields[2].init_block, kNone);
    EXPECT_FALSE(s.fields[3].literal.has_value());
    EXPECT_EQ(s.fields[3].init_block, kNone);
    EXPECT_EQ(s.blocks.size(), 2u);
    // The constructor is an ordinary entry of the program's function list, and the struct keeps
    // only its index. kNone means there is no init, in agreement with has_init.
    ASSERT_NE(s.init_function, kNone);
    EXPECT_EQ(c.program.functions[s.init_function].name, "C::init");
    const uint32_t get = s.find_method(c.names.find("get"));
    ASSERT_NE(get, kNone);
    EXPECT_EQ(c.program.functions[get].name, "C::get");
    // find_method looks among method names only, so the struct's own name finds nothing.
    EXPECT_EQ(s.find_method(c.names.find("C")), kNone);
    // self is counted as a parameter and comes first, so `init(self, int r)` has two.
    ASSERT_EQ(c.program.functions[s.init_function].params.size(), 2u);
    EXPECT_TRUE(c.program.functions[s.init_function].params[0].is_self);

    const CompiledStruct& plano = c.program.structs[1];
    EXPECT_FALSE(plano.has_init);
    EXPECT_EQ(plano.init_function, kNone);
    // Comparing addresses shows that the lookup points into the program's own list rather than at
    // a copy.
    EXPECT_EQ(c.program.find_struct("Plano"), &plano);
    EXPECT_EQ(c.program.struct_index(c.names.find("C")), 0u);
    EXPECT_EQ(c.program.find_struct("Nada"), nullptr);
}

// A length that must be computed becomes an attached block named by b of the declaration's Store.
// `a[n]` takes block 0 and `v(n + 1)` block 1, while the constant 2 of `fijo[2]` is part of the
// type and needs no block.
TEST(BytecodeShapes, SizedDeclarationsCarryTheirLengthBlock) {
    Compiled c;
    test::compile_into(c, "int n = 3;\nint a[n];\nVector<int> v(n + 1);\nint fijo[2];\n");
    const CompiledCode& code = c.program.main_code;
    std::vector<uint32_t> blocks;
    for (const CodeEntry& e : code.entries)
        if (e.instruction.op == Opcode::Store) blocks.push_back(e.instruction.b);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0], kNone);
    EXPECT_EQ(blocks[1], 0u);
    EXPECT_EQ(blocks[2], 1u);
    EXPECT_EQ(blocks[3], kNone);
    ASSERT_EQ(code.blocks.size(), 2u);
    EXPECT_EQ(code.blocks[0].entries.back().instruction.op, Opcode::Return);
    EXPECT_EQ(code.blocks[1].size(), 4u);  // Load n; Push 1; Op Add; Return
    // The listing shows only the declarations' Stores.
    EXPECT_EQ(test::main_forms(c.program),
              "Push Int(3)\nStore n (Some(Int))\nStore a (Some(Vector(Int)))\nStore v (Some(Vector(Int)))\n"
              "Store fijo (Some(Array(Int, 2)))\nPush Void\nReturn\n");
}

// Trees far deeper than any host stack would take through recursion, built
// directly (the parser's own limits are tested with the parser).
Expr left_deep_chain(BinaryOp op, size_t terms) {
    Expr e = Expr::Var{"b", Span{}};
    // Starts at 1 because the first term is already in place, so n terms give n - 1 operators:
    // three build (b op b) op b. Each turn moves the whole tree into the left child, which keeps
    // the build iterative and free of copies.
    for (size_t i = 1; i < terms; ++i)
        e = Expr::Binary{op, ExprPtr(std::move(e)), ExprPtr(Expr(Expr::Var{"b", Span{}})), Span{}};
    return e;
}

TEST(BytecodeShapes, MillionTermOperatorChainsCompile) {
    const size_t kTerms = 1000000;
    // Add and Eq are the plain shape; && and || the ones with jumps to patch.
    for (BinaryOp op : {BinaryOp::Add, BinaryOp::Eq, BinaryOp::And, BinaryOp::Or}) {
        // The plain operators run with 100,000 terms and the short-circuit ones with the full
        // million.
        const bool plain = op == BinaryOp::Add || op == BinaryOp::Eq;
        const size_t terms = plain ? kTerms / 10 : kTerms;
        // Declared inside the loop, so the tree is destroyed on each turn and its destruction has
        // to cope with this depth too.
        Program program;
        program.statements.push_back(Stmt::ExprStmt{left_deep_chain(op, terms)});
        Interner names;
        const BytecodeProgram p = compile_program(program, names);
        const CompiledCode& code = p.main_code;
        // Plain: a Load per term and an Op per operator; && and ||: a Load per
        // term, and a conditional jump, a Jump and a Push per operator.
        const size_t expected = plain ? 2 * terms - 1 : 4 * terms - 3;
        // With three terms, a plain chain has 3 Loads and 2 Ops, which is 5 or 2 * 3 - 1. An &&
        // chain has 3 Loads and 2 * 3 further entries, which is 9 or 4 * 3 - 3.
        ASSERT_EQ(code.size(), expected + 3) << binary_op_name(op);  // + Pop, Push Void, Return
        // Every jump lands inside the code.
        for (size_t i = 0; i < code.size(); ++i) {
            const Instruction& ins = code.entries[i].instruction;
            if (ins.op != Opcode::Jump && ins.op != Opcode::JumpIfFalse && ins.op != Opcode::JumpIfTrue) continue;
            const int64_t dest = static_cast<int64_t>(i) + ins.offset();
            // Such an expression has no loops, so each jump must go forward. A jump left unpatched
            // with offset 0 would land on itself and fail here.
            ASSERT_GT(dest, static_cast<int64_t>(i));
            ASSERT_LT(dest, static_cast<int64_t>(code.size()));
        }
    }
}

TEST(BytecodeShapes, LongElseIfChainsCompile) {
    std::string src = "int x = 5;\n";
    const size_t links = 100000;
    src += "if x == 0 {\n    Console.println(0)\n}";
    // Starts at 1 because the opening `if x == 0` is the first link, which makes the number of
    // conditions exactly `links`.
    for (size_t i = 1; i < links; ++i) src += " else if x == " + std::to_string(i) + " {\n    Console.println(1)\n}";
    src += " else {\n    Console.println(2)\n}\n";
    std::vector<Program> programs = test::checked_programs(src);
    Interner names;
    const BytecodeProgram p = compile_programs(programs, names);
    // The last two entries are Push Void and Return, so size minus 2 is the first position after
    // the whole statement.
    const CompiledCode& code = p.main_code;
    // Every link's Jump goes to the one end after the last else-body.
    const uint32_t end = static_cast<uint32_t>(code.size()) - 2;
    size_t jumps = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        const Instruction& ins = code.entries[i].instruction;
        if (ins.op != Opcode::Jump) continue;
        ++jumps;
        ASSERT_EQ(static_cast<int64_t>(i) + ins.offset(), end);
    }
    // One Jump per conditional body. The final else needs none, since it runs straight on to the
    // end.
    EXPECT_EQ(jumps, links);
}

TEST(BytecodeShapesDeathTest, PatchingANonJumpEndsTheProcess) {
    CompiledCode code;
    Instruction pop;
    pop.op = Opcode::Pop;
    // Puts a Pop at index 0, which is neither a jump nor an EachStep, so both patch functions must
    // refuse it. EXPECT_DEATH runs its statement in a child process, so the first check leaves
    // this code as it was for the second.
    emit_instruction(code, pop, 1);
    EXPECT_DEATH(patch_jump(code, 0, 3), "no se puede parchear el opcode Pop");
    EXPECT_DEATH(patch_each_step(code, 0, -1, 1), "no se puede parchear EachStep sobre Pop");
}

// Trees the checker refuses still compile: a break or continue with no loop
// around it emits nothing, and a continue inside a switch belongs to the loop.
TEST(BytecodeShapes, StrayBreakAndContinueEmitNothing) {
    // In the second case the `continue` leaves no trace between the last Pop and `Jump +1`. In the
    // third it becomes `Continue +2` at position 10 and lands on 12, the `Jump -12` back to the
    // loop's condition, passing over the switch's own exit jump at 11.
    const struct {
        const char* source;
        const char* forms;
    } cases[] = {
        {"break\ncontinue\n", "Push Void\nReturn\n"},
        {"switch (1) {\n    case 1:\n        continue\n}\n",
         "Push Int(1)\nDup\nPush Int(1)\nValuesEq\nJumpIfTrue +3\nPop\nJump +3\nPop\nJump +1\nPush Void\nReturn\n"},
        {"while (true) {\n    switch (1) {\n        case 1:\n            continue\n    }\n}\n",
         "Push Bool(true)\nJumpIfFalse +12\nPush Int(1)\nDup\nPush Int(1)\nValuesEq\nJumpIfTrue +3\nPop\nJump +4\n"
         "Pop\nContinue +2\nJump +1\nJump -12\nLoopEnd #1\nPush Void\nReturn\n"},
    };
    for (const auto& c : cases) {
        std::vector<Program> programs;
        // Goes through parse_source directly because compile_into takes its programs from
        // checked_programs.
        programs.push_back(parse_source(c.source).program);
        Interner names;
        EXPECT_EQ(test::main_forms(compile_programs(programs, names)), c.forms) << c.source;
    }
}

// The match is exact and case-sensitive: `Math`, `maths` and the empty name are refused along with
// names that are close in meaning.
TEST(BytecodeShapes, NativeModulesAreExactlySeven) {
    for (const char* m : {"math", "file", "time", "string", "random", "network", "graphics"})
        EXPECT_TRUE(is_native_module(m)) << m;
    for (const char* m : {"Math", "io", "", "console", "collections", "maths"}) EXPECT_FALSE(is_native_module(m)) << m;
}

}  // namespace
}  // namespace tesvo
