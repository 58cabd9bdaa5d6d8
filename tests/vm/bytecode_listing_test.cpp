// The listing and the text forms of compiled code: one table of programs with
// the text forms of their main code, and the listing's own layout.
#include <gtest/gtest.h>

#include "bytecode_test_support.hpp"

namespace tesvo {
namespace {

using test::Compiled;

// One program and the text expected for its main code; functions and methods it declares are not
// part of that text.
struct ListingCase {
    // Also becomes the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* source;
    const char* forms;  // the main code's text forms, one per line
};

// Offsets count from the jump's own index. In while_with_empty_body, JumpIfFalse +2 at index 3
// goes to LoopEnd at 5, and Jump -2 at index 4 returns to Load c at 2. Store shows a type for a
// declaration and None for a plain assignment. The bound of 5...1 is computed as 1 - 1 = 0. Switch
// tests work on a Dup of the value, so a matching case first pops the original. In the try with
// finally, both catches jump to index 21, where the finally code starts; if none matches, ExcRaise
// passes the error on.
const ListingCase kListingCases[] = {
    {"while_with_empty_body", "bool c = false;\nwhile (c) {\n}\n",
     "Push Bool(false)\nStore c (Some(Bool))\nLoad c\nJumpIfFalse +2\nJump -2\nLoopEnd #1\nPush Void\nReturn\n"},
    {"counted_loop_with_default_step", "for i in 1..3 {\n}\n",
     "Push Int(1)\nPush Int(3)\nPush Float(1.0)\nRangeInit i\nRangeCheck ->+3\nRangeStep\nJump -2\nLoopEnd #1\n"
     "Push Void\nReturn\n"},
    {"three_dot_range_and_step", "for i in 5...1 step -2 {\n    Console.print(i)\n}\n",
     "Push Int(5)\nPush Int(1)\nPush Int(1)\nOp Sub\nPush Int(2)\nNeg\nRangeInit i\nRangeCheck ->+5\nLoad i\n"
     "Out (Print, 1)\nRangeStep\nJump -4\nLoopEnd #1\nPush Void\nReturn\n"},
    {"math_constants_native_and_method_calls",
     "#inject math;\ndouble x = 1;\nx = math.PI\ndouble r = math.sqrt(2.0);\nVector<int> m = [1, 2];\n"
     "int n = m.length();\nint k = [1, 2].length();\n",
     "Push Int(1)\nStore x (Some(Double))\nPush Double(3.141592653589793)\nStore x (None)\nPush Double(2.0)\n"
     "NativeCall math.sqrt(1)\nStore r (Some(Double))\nPush Int(1)\nPush Int(2)\nBuildVector x2\n"
     "Store m (Some(Vector(Int)))\nLoad m\nMethodCall m.length\nStore n (Some(Int))\nPush Int(1)\nPush Int(2)\n"
     "BuildVector x2\nMethodCall .length\nStore k (Some(Int))\nPush Void\nReturn\n"},
    {"collection_literals_and_indexed_stores",
     "Vector<int> v = [1, 2];\nSet<int> s = {3};\nMap<string, int> m = {\"a\": 1};\nv[0] = -v[1]\n"
     "Vector<Vector<int>> w = [[1]];\nw[0][0] = 5\n",
     "Push Int(1)\nPush Int(2)\nBuildVector x2\nStore v (Some(Vector(Int)))\nPush Int(3)\nBuildSet x1\n"
     "Store s (Some(SetType(Int)))\nPush String(\"a\")\nPush Int(1)\nBuildMap x1\n"
     "Store m (Some(MapType(String, Int)))\nLoad v\nPush Int(0)\nLoad v\nPush Int(1)\nIndexGet (línea 4)\nNeg\n"
     "IndexSet v (línea 4)\nPop\nPush Int(1)\nBuildVector x1\nBuildVector x1\n"
     "Store w (Some(Vector(Vector(Int))))\nLoad w\nPush Int(0)\nPush Int(0)\nPush Int(5)\n"
     "IndexSetNested w x2 (línea 6)\nPop\nPush Void\nReturn\n"},
    {"short_circuit_shapes", "bool b = !true && false || true;\n",
     "Push Bool(true)\nNot\nJumpIfFalse +3\nPush Bool(false)\nJump +2\nPush Bool(false)\nJumpIfTrue +3\n"
     "Push Bool(true)\nJump +2\nPush Bool(true)\nStore b (Some(Bool))\nPush Void\nReturn\n"},
    {"interpolation_input_and_console",
     "Vector<int> v = [4];\nstring t = fs\"v={v[0]} fin\";\nstring e = Console.input(\"> \");\n"
     "string f = Console.input();\nConsole.println(t, e)\n",
     "Push Int(4)\nBuildVector x1\nStore v (Some(Vector(Int)))\nPush String(\"v=\")\nLoad v\nPush Int(0)\n"
     "IndexGet (línea 2)\nToString\nPush String(\" fin\")\nBuildStringJoin x3\nStore t (Some(String))\n"
     "Push String(\"> \")\nInputExpr (prompt=true)\nStore e (Some(String))\nInputExpr (prompt=false)\n"
     "Store f (Some(String))\nLoad t\nLoad e\nOut (Println, 2)\nPush Void\nReturn\n"},
    {"calls_members_and_methods",
     "func f(Vector<int> v, int k = 2) -> int {\n    emit -> k\n}\nclass P {\n    int x;\n"
     "    func mover(self, int d) {\n        self.x = self.x + d\n    }\n}\nVector<int> v = [1];\n"
     "int r = f(v, 3);\nP p = P(1);\np.x = 4\np.mover(2)\nConsole.println(p.x)\n",
     "Push Int(1)\nBuildVector x1\nStore v (Some(Vector(Int)))\nLoad v\nPush Int(3)\nCall f(2)\n"
     "Store r (Some(Int))\nPush Int(1)\nCall P(1)\nStore p (Some(Struct(\"P\")))\nPush Int(4)\nMemberSet p.x\n"
     "Load p\nPush Int(2)\nMethodCall p.mover\nPop\nLoad p\nMemberGet x\nOut (Println, 1)\nPush Void\nReturn\n"},
    {"for_each_with_break_and_continue",
     "foreach int i in [1, 2] {\n    if i == 1 {\n        continue\n    }\n    break\n}\n",
     "Push Int(1)\nPush Int(2)\nBuildVector x2\nEachInit i\nEachCheck ->+8\nLoad i\nPush Int(1)\nOp Eq\n"
     "JumpIfFalse +2\nContinue +2\nBreak +2\nEachStep (top -7, end +1)\nLoopEnd #1\nPush Void\nReturn\n"},
    {"switch_with_range_label_and_default",
     "int r = 3;\nswitch (r) {\n    case 1:\n        Console.println(\"uno\")\n    case 2 ... 4:\n        break\n"
     "    default:\n        Console.println(\"otro\")\n}\n",
     "Push Int(3)\nStore r (Some(Int))\nLoad r\nDup\nPush Int(1)\nValuesEq\nJumpIfTrue +8\nDup\nPush Int(2)\n"
     "Push Int(4)\nValueInRange\nJumpIfTrue +7\nPop\nJump +8\nPop\nPush String(\"uno\")\nOut (Println, 1)\n"
     "Jump +7\nPop\nBreak +5\nJump +4\nPop\nPush String(\"otro\")\nOut (Println, 1)\nPush Void\nReturn\n"},
    {"switch_without_default_jumps_to_end", "switch (1) {\n    case 1:\n        Console.println(1)\n}\n",
     "Push Int(1)\nDup\nPush Int(1)\nValuesEq\nJumpIfTrue +3\nPop\nJump +5\nPop\nPush Int(1)\nOut (Println, 1)\n"
     "Jump +1\nPush Void\nReturn\n"},
    {"try_with_catches_and_finally",
     "try {\n    throw ErrorIndice(\"x\")\n} catch (ErrorIndice err) {\n    Console.println(err.mensaje)\n"
     "} catch (Error otro) {\n    Console.print(otro)\n} finally {\n    Console.println(\"fin\")\n}\n",
     "TryStart\nPush String(\"x\")\nCall ErrorIndice(1)\nThrow (línea 2)\nTryNormal\nExcPush\nExcMatch ErrorIndice\n"
     "JumpIfFalse +6\nExcSetVal err\nLoad err\nMemberGet mensaje\nOut (Println, 1)\nJump +9\nExcMatch Error\n"
     "JumpIfFalse +5\nExcSetVal otro\nLoad otro\nOut (Print, 1)\nJump +3\nExcDrop\nExcRaise\n"
     "Push String(\"fin\")\nOut (Println, 1)\nAfterFinally\nTryEnd\nPush Void\nReturn\n"},
    {"try_without_finally_goes_to_its_end",
     "try {\n    Console.println(1)\n} catch (Error err) {\n    Console.println(2)\n}\n",
     "TryStart\nPush Int(1)\nOut (Println, 1)\nTryNormal\nExcPush\nExcMatch Error\nJumpIfFalse +5\n"
     "ExcSetVal err\nPush Int(2)\nOut (Println, 1)\nJump +4\nExcDrop\nExcRaise\nAfterFinally\nTryEnd\n"
     "Push Void\nReturn\n"},
    {"do_while_ternary_and_dynamic_call",
     "func g() -> int {\n    emit -> 1\n}\nint r = 2;\ndo {\n    r = r - 1\n} while (r > 0)\n"
     "int q = r > 0 => 1 <--> 2;\nint a = g()(2);\n",
     "Push Int(2)\nStore r (Some(Int))\nLoad r\nPush Int(1)\nOp Sub\nStore r (None)\nLoad r\nPush Int(0)\nOp Gt\n"
     "JumpIfTrue -7\nLoopEnd #1\nLoad r\nPush Int(0)\nOp Gt\nJumpIfFalse +3\nPush Int(1)\nJump +2\nPush Int(2)\n"
     "Store q (Some(Int))\nCall g(0)\nPush Int(2)\nDynamicCall(1)\nStore a (Some(Int))\nPush Void\nReturn\n"},
    {"break_of_a_switch_inside_a_loop_ends_only_the_switch",
     "while (true) {\n    switch (1) {\n        case 1:\n            break\n    }\n    break\n}\n",
     "Push Bool(true)\nJumpIfFalse +13\nPush Int(1)\nDup\nPush Int(1)\nValuesEq\nJumpIfTrue +3\nPop\nJump +4\n"
     "Pop\nBreak +2\nJump +1\nBreak +2\nJump -13\nLoopEnd #1\nPush Void\nReturn\n"},
};

class Listing : public testing::TestWithParam<ListingCase> {};

TEST_P(Listing, MainCodeForms) {
    // Compiled is filled in place rather than returned, and it stays alive while the forms are
    // read from it.
    Compiled c;
    test::compile_into(c, GetParam().source);
    // The whole text is compared, so an instruction added anywhere fails the row, as does a
    // changed offset.
    EXPECT_EQ(test::main_forms(c.program), GetParam().forms);
}

// The generator replaces the default numeric suffix, so a failure names the program and one row
// can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Bytecode, Listing, testing::ValuesIn(kListingCases),
                         [](const testing::TestParamInfo<ListingCase>& i) { return std::string(i.param.name); });

TEST(BytecodeListing, EmptyProgramAndEmptyList) {
    // Even an empty program has two instructions: the closing Push Void and Return give main a
    // result and an end.
    const char* expected = "; programa\n; main (2 instrucciones)\n0000  Push Void\n0001  Return\n";
    Compiled c;
    test::compile_into(c, "");
    EXPECT_EQ(test::listing_text(c.program), expected);
    // compile_programs takes the name table from its caller, so this one is declared first and
    // outlives the listing made from it.
    Interner names;
    // An empty list of programs must give the same listing as one empty source, title included.
    EXPECT_EQ(test::listing_text(compile_programs({}, names)), expected);
}

TEST(BytecodeListing, FunctionsFollowTheMainCodeUnderTheirHeaders) {
    Compiled c;
    // The source covers the kinds of body that get a header: a plain function, an init and a
    // method. The call at the end leaves main with code of its own.
    test::compile_into(c,
                       "func f(int k) -> int {\n    emit -> k\n}\nclass Punto {\n    int x;\n"
                       "    init(int a) {\n        x = a\n    }\n    func leer(self) -> int {\n"
                       "        emit -> x\n    }\n}\nConsole.println(f(1))\n");
    // The second argument is the title printed on the first line, after the semicolon.
    const std::vector<std::string> lines = disassemble(c.program, "demo");
    // Indexes start again at 0000 under each header. A header carries its blank line inside the
    // same string, so the vector has no empty entries. Push Void and Return close each body even
    // after an emit has already returned, which is why f has four instructions. Inside Punto the
    // field x is loaded and stored by its plain name, and its store shows None because it declares
    // nothing.
    const std::vector<std::string> expected = {
        "; demo",
        "; main (5 instrucciones)",
        "0000  Push Int(1)",
        "0001  Call f(1)",
        "0002  Out (Println, 1)",
        "0003  Push Void",
        "0004  Return",
        "\n; función f (4 instrucciones)",
        "0000  Load k",
        "0001  Return",
        "0002  Push Void",
        "0003  Return",
        "\n; función Punto::init (4 instrucciones)",
        "0000  Load a",
        "0001  Store x (None)",
        "0002  Push Void",
        "0003  Return",
        "\n; función Punto::leer (4 instrucciones)",
        "0000  Load x",
        "0001  Return",
        "0002  Push Void",
        "0003  Return",
    };
    EXPECT_EQ(lines, expected);
}

TEST(BytecodeListing, IndexesWidenPastFourDigits) {
    // Built by hand, since a source that compiles to over ten thousand instructions would be slow
    // to write and hard to keep exact.
    BytecodeProgram p;
    Interner names;
    // The program points to the table and does not own it, so the table must outlive each use of
    // the program.
    p.names = &names;
    // Entries created by resize hold the default instruction, which is listed as Nop.
    p.main_code.entries.resize(10001);
    const std::vector<std::string> lines = disassemble(p, "programa");
    // The title and the main header come before the 10001 instructions, giving 10003 lines; the 2
    // in the indexes below skips those two.
    ASSERT_EQ(lines.size(), 10003u);
    EXPECT_EQ(lines[2], "0000  Nop");
    EXPECT_EQ(lines[2 + 9999], "9999  Nop");
    // Four digits are a minimum width: index 10000 takes five and is not cut.
    EXPECT_EQ(lines[2 + 10000], "10000  Nop");
}

// Forms no compiled program above shows, built by hand.
TEST(BytecodeListing, OffsetsAlwaysCarryTheirSign) {
    Interner names;
    // The code has no constants or types, so the forms tested here must not look anything up in
    // it.
    CompiledCode code;
    auto form = [&](Opcode op, uint32_t a, int32_t b) {
        return fmt_instruction(CodeEntry{Instruction::make(op, a, static_cast<uint32_t>(b)), 9}, code, names);
    };
    // Zero takes a plus sign as well, so an offset can be recognised by its sign.
    EXPECT_EQ(form(Opcode::Jump, 0, 0), "Jump +0");
    EXPECT_EQ(form(Opcode::JumpIfTrue, 0, -7), "JumpIfTrue -7");
    EXPECT_EQ(form(Opcode::Continue, 0, -3), "Continue -3");
    // The sign follows the arrow directly, which gives the odd-looking "->-1".
    EXPECT_EQ(form(Opcode::RangeCheck, 0, -1), "RangeCheck ->-1");
    EXPECT_EQ(form(Opcode::EachCheck, 0, 0), "EachCheck ->+0");
    // Operand b is the way back to the loop's check and a is the way out, though the text puts the
    // top first.
    EXPECT_EQ(form(Opcode::EachStep, 1, -2), "EachStep (top -2, end +1)");
    // TryNormal and TryStart print no offsets in this form, even when their operands are set; the
    // structural text of TryStart does show them.
    EXPECT_EQ(form(Opcode::TryNormal, 0, 5), "TryNormal");
    EXPECT_EQ(form(Opcode::TryStart, 3, 5), "TryStart");
    EXPECT_EQ(form(Opcode::Nop, 0, 0), "Nop");
    // The line comes from the code entry, not from the instruction's operands.
    EXPECT_EQ(form(Opcode::Throw, 0, 0), "Throw (línea 9)");
}

TEST(BytecodeListing, StructuralTextNamesEveryField) {
    Interner names;
    CompiledCode code;
    // The three lists get one entry each, so operand 0 in the rows below refers to a known
    // constant, type or argument list.
    code.constants.push_back(Value::integer(3));
    code.types.push_back(SemaType(TypeKind::Double));
    // One argument is the plain variable v and the other has no name, which prints as [Some("v"),
    // None].
    code.arg_refs.push_back({names.intern("v"), kNoSymbol});
    const Symbol x = names.intern("x");
    // The small operand defaults to 0; rows that need an operator, a console action or the finally
    // flag set it.
    auto make = [](Opcode op, uint32_t a, uint32_t b, uint32_t c, uint8_t small = 0) {
        return Instruction::make(op, a, b, c, small);
    };
    // Operand meaning depends on the opcode. Store reads its type index from c: 0 gives Double and
    // kNone gives None. Call takes its argument list from b and its count from c. For TryStart the
    // small operand says whether a finally exists: with 1, a = 2 prints as Some(2), and with 0 it
    // prints None whatever a holds, since 0 could also be an offset. EachStep keeps end in a, top
    // in b and the loop number in c.
    const struct {
        Instruction ins;
        const char* text;
    } cases[] = {
        {make(Opcode::Push, 0, 0, 0), "Push(Int(3))"},
        {make(Opcode::Load, x, 0, 0), "Load(\"x\")"},
        {make(Opcode::Op, 0, 0, 0, static_cast<uint8_t>(BinaryOp::Mod)), "Op(Mod)"},
        {make(Opcode::Jump, 0, static_cast<uint32_t>(-7), 0), "Jump(-7)"},
        {make(Opcode::Pop, 0, 0, 0), "Pop"},
        {make(Opcode::Store, x, kNone, 0), "Store { name: \"x\", ty: Some(Double) }"},
        {make(Opcode::Store, x, kNone, kNone), "Store { name: \"x\", ty: None }"},
        {make(Opcode::Call, x, 0, 2), "Call { name: \"x\", nargs: 2, arg_refs: [Some(\"v\"), None], line: 4 }"},
        {make(Opcode::MethodCall, x, kNoSymbol, 0), "MethodCall { method: \"x\", receiver: \"\", nargs: 0, line: 4 }"},
        {make(Opcode::TryStart, 2, 5, 0, 1), "TryStart { catch: 5, finally: Some(2) }"},
        {make(Opcode::TryStart, 0, 5, 0, 0), "TryStart { catch: 5, finally: None }"},
        {make(Opcode::EachStep, 1, static_cast<uint32_t>(-4), 2), "EachStep { loop_id: 2, top: -4, end: 1 }"},
        {make(Opcode::Out, 1, 0, 0, static_cast<uint8_t>(ConsoleOp::Pause)), "Out { count: 1, action: Pause }"},
    };
    for (const auto& k : cases) EXPECT_EQ(k.ins.debug_fmt(code, names, 4), k.text);
}

}  // namespace
}  // namespace tesvo
