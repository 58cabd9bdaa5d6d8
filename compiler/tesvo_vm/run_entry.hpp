// The run entry of tesvoi: makes the interpreter state for a back end, runs
// checked programs on it and turns an uncaught runtime error into its report.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/runtime_error.hpp"

namespace tesvo {

// Where a run's traces go and Console.input reads from; null means the
// interpreter's own streams (err and in, standard error and standard input
// unless set). Program output goes to Interpreter::out.
struct RunIo {
    std::ostream* err = nullptr;
    std::istream* in = nullptr;
};

enum class RunResult : uint8_t {
    Completed,           // ran to its end (or to a top-level break/continue/emit)
    UncaughtError,       // stopped by an uncaught runtime error; its report is in `errors`
};

// A fresh interpreter state with the back-end choice and the trace flag.
Interpreter make_interpreter(bool use_bytecode, bool debug);

// Registers the functions and structs of every program and runs the top-level
// statements of the first one, on the back end the interpreter was made for.
// With debug on the bytecode back end, the listing goes to the trace stream
// first. A run stopped by an uncaught error leaves its report line in
// `errors` for the caller to print. An empty list changes nothing. The tree walker recurses on the host stack: call
// this on a thread with a deep stack (kDeepStackBytes) for 5000 nested calls.
RunResult run_program(Interpreter& interp, const std::vector<Program>& programs, const RunIo& io = {});
// run_program over a list holding only this program (a console line).
RunResult run_single_program(Interpreter& interp, const Program& program, const RunIo& io = {});

// Appends the report line of the error to interp.errors.
void report_uncaught(Interpreter& interp, const RuntimeError& error);

}  // namespace tesvo
