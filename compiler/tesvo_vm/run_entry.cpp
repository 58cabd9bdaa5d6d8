// The run entry: back-end choice, registration, the run of the entry
// program's top-level statements on either back end and the uncaught-error report.
#include "tesvo_vm/run_entry.hpp"

#include <iostream>

#include "tesvo_vm/bytecode.hpp"
#include "tesvo_vm/evaluator.hpp"
#include "tesvo_vm/vm.hpp"

namespace tesvo {

Interpreter make_interpreter(bool use_bytecode, bool debug) {
    Interpreter interp;
    interp.use_bytecode = use_bytecode;
    interp.debug = debug;
    return interp;
}

void report_uncaught(Interpreter& interp, const RuntimeError& error) {
    interp.errors.push_back(uncaught_report_line(error));
}

RunResult run_program(Interpreter& interp, const std::vector<Program>& programs, const RunIo& io) {
    if (programs.empty()) return RunResult::Completed;
    // Names are interned before registering, so the registered copies of the
    // declarations carry their ids too.
    bind_symbols(interp.symbols, programs);
    interp.register_declarations(programs);
    std::ostream& err = io.err ? *io.err : *interp.err;
    std::istream& in = io.in ? *io.in : *interp.in;
    if (interp.use_bytecode) {
        const BytecodeProgram program = compile_programs(programs, interp.symbols);
        if (interp.debug) {
            for (const std::string& line : disassemble(program, "programa")) err << "[vm] " << line << '\n';
            err.flush();
        }
        Status status = run_bytecode(interp, program, err, in);
        if (status.ok()) return RunResult::Completed;
        report_uncaught(interp, status.error());
        return RunResult::UncaughtError;
    }
    Evaluator evaluator(interp, interp.debug, err, in);
    Status status = evaluator.run_statements(programs.front().statements);
    if (status.ok()) return RunResult::Completed;
    report_uncaught(interp, status.error());
    return RunResult::UncaughtError;
}

RunResult run_single_program(Interpreter& interp, const Program& program, const RunIo& io) {
    std::vector<Program> one;
    one.push_back(program);
    return run_program(interp, one, io);
}

}  // namespace tesvo
