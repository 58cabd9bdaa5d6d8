// The door from the program into the execution engine: an interpreter state
// for the chosen back end, and the run of a list of checked programs.
#pragma once
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_runtime/interpreter.hpp"

namespace tesvo {

Interpreter make_interpreter(bool use_bytecode, bool debug);
// Runs the entry program (the first) with the declarations of all; uncaught
// errors end up as report lines in `interp.errors`.
void run_programs(Interpreter& interp, const std::vector<Program>& programs);

}  // namespace tesvo
