// The virtual machine on hand-made code: empty-stack defaults, frames that run
// past their end, the trace line, and raising without an error, which the
// compiler never produces but the machine must take.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tesvo_vm/bytecode.hpp"
#include "tesvo_vm/run_entry.hpp"
#include "tesvo_vm/vm.hpp"

namespace tesvo::test {
namespace {

// A short form of Instruction for brace lists: operands left out are 0. In the rows below, Push
// takes a constant index in a, Out takes the number of values in a and the console operation in
// small, and jumps take their offset in b.
struct Op {
    Opcode op;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    uint8_t small = 0;
};

struct MachineRun {
    std::string out;
    std::string trace;
    std::string report;  // the uncaught-error line, or ""
};

// Wraps the operations as the main code of a program without functions and runs it. Pass keep to
// look at variables after the run; otherwise the interpreter is discarded on return.
MachineRun run_code(const std::vector<Op>& ops, const std::vector<Value>& constants, bool debug = false,
                    Interpreter* keep = nullptr) {
    Interpreter local = make_interpreter(true, debug);
    Interpreter& interp = keep ? *keep : local;
    interp.debug = debug;
    BytecodeProgram program;
    // Symbols interned in a kept interpreter must mean the same names to the program, so both use
    // one table.
    program.names = &interp.symbols;
    program.main_code.constants = constants;
    for (const Op& o : ops) {
        Instruction in;
        in.op = o.op;
        in.a = o.a;
        in.b = o.b;
        in.c = o.c;
        in.small = o.small;
        program.main_code.entries.push_back(CodeEntry{in, 1});
    }
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    interp.out = &out;
    Status st = run_bytecode(interp, program, err, in);
    MachineRun r;
    r.out = out.str();
    r.trace = err.str();
    // A failed status becomes text here, so an empty report means the run ended without an
    // uncaught error.
    if (!st.ok()) r.report = uncaught_report_line(st.error());
    return r;
}

constexpr uint8_t kPrintln = static_cast<uint8_t>(ConsoleOp::Println);
// The conversion wraps, so an offset of -1 would be stored as 4294967295.
constexpr uint32_t kSigned(int32_t offset) { return static_cast<uint32_t>(offset); }

// Missing operands are not errors: each instruction falls back to a fixed result. Offsets count
// from the jump itself, so JumpIfFalse at 0 with offset 2 skips the Push at 1 and lands on Out,
// which has nothing to print but the newline. JumpIfTrue goes on to the Push and prints 7.
TEST(Machine, EmptyStackDefaults) {
    struct Row {
        const char* name;
        std::vector<Op> ops;
        const char* out;
    } rows[] = {
        {"Pop and Dup on an empty stack do nothing",
         {{Opcode::Pop}, {Opcode::Dup}, {Opcode::Out, 5, 0, 0, kPrintln}}, "\n"},
        {"Not pushes true", {{Opcode::Not}, {Opcode::Out, 1, 0, 0, kPrintln}}, "true\n"},
        {"Neg pushes Int 0", {{Opcode::Neg}, {Opcode::Out, 1, 0, 0, kPrintln}}, "0\n"},
        {"JumpIfFalse on an empty stack jumps",
         {{Opcode::JumpIfFalse, 0, kSigned(2)}, {Opcode::Push, 0}, {Opcode::Out, 1, 0, 0, kPrintln}}, "\n"},
        {"JumpIfTrue on an empty stack goes on",
         {{Opcode::JumpIfTrue, 0, kSigned(2)}, {Opcode::Push, 0}, {Opcode::Out, 1, 0, 0, kPrintln}}, "7\n"},
        {"an operator without operands works on Void", {{Opcode::Op, 0, 0, 0, static_cast<uint8_t>(BinaryOp::Eq)},
                                                        {Opcode::Out, 1, 0, 0, kPrintln}},
         "true\n"},
        {"a range between no numbers is false", {{Opcode::ValueInRange}, {Opcode::Out, 1, 0, 0, kPrintln}},
         "false\n"},
        {"a frame that runs past its end ends quietly", {{Opcode::Push, 0}, {Opcode::Out, 1, 0, 0, kPrintln}}, "7\n"},
        {"a jump past the end ends the frame", {{Opcode::Jump, 0, kSigned(100)}, {Opcode::Push, 0},
                                                 {Opcode::Out, 1, 0, 0, kPrintln}},
         ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Constant 0 is 7 in every row, so a 7 in the output shows that the Push ran.
        MachineRun m = run_code(r.ops, {Value::integer(7)});
        EXPECT_EQ(m.out, r.out);
        EXPECT_EQ(m.report, "");
    }
}

TEST(Machine, StoreOfNothingBindsVoid) {
    Interpreter interp = make_interpreter(true, false);
    // The operand of Store is this symbol, so it has to come from the interpreter that the run
    // will use.
    const Symbol x = interp.symbols.intern("x");
    MachineRun m = run_code({{Opcode::Store, x, kNone, kNone}}, {}, false, &interp);
    EXPECT_EQ(m.report, "");
    // Stops when x was not bound at all, so the Void read next is known to come from a real
    // binding.
    ASSERT_NE(interp.find_binding(x), nullptr);
    EXPECT_TRUE(interp.read_variable(x).is_void());
}

TEST(Machine, RaisingWithoutAnErrorIsUncaught) {
    MachineRun m = run_code({{Opcode::ExcRaise}}, {});
    EXPECT_EQ(m.report, "error[TQ42]: Error no capturado: [TQ42] Error no capturado (línea 0)");
    // Nothing pending at an AfterFinally outside any try: it goes on.
    m = run_code({{Opcode::AfterFinally}, {Opcode::TryEnd}, {Opcode::ExcPush}, {Opcode::Out, 1, 0, 0, kPrintln}}, {});
    EXPECT_EQ(m.report, "");
    EXPECT_EQ(m.out, "\n");
}

// The position is padded to four digits and simply grows wider after 9999. The count in brackets
// is the stack depth before the instruction runs: Push at 7 still shows 0, and the Nop at 8 shows
// 1.
TEST(Machine, TraceShowsTheIpAndTheFramesOperands) {
    // The highest index is 12345, enough to cross from four digits to five.
    std::vector<Op> ops(12346, Op{Opcode::Nop});
    ops[7] = Op{Opcode::Push, 0};
    MachineRun m = run_code(ops, {Value::integer(1)}, true);
    EXPECT_NE(m.trace.find("[vm] 0006 Nop   [pila 0]\n[vm] 0007 Push Int(1)   [pila 0]\n[vm] 0008 Nop   [pila 1]\n"),
              std::string::npos);
    EXPECT_NE(m.trace.find("\n[vm] 9999 Nop   [pila 1]\n[vm] 10000 Nop   [pila 1]\n"), std::string::npos);
    EXPECT_NE(m.trace.find("\n[vm] 12345 Nop   [pila 1]\n"), std::string::npos);
    // Without debug nothing is traced.
    EXPECT_EQ(run_code(ops, {Value::integer(1)}, false).trace, "");
}

}  // namespace
}  // namespace tesvo::test
