// The door into the execution engine (placeholder until the engine lands).
#include "tesvoi/run_bridge.hpp"

namespace tesvo {

Interpreter make_interpreter(bool use_bytecode, bool debug) {
    Interpreter interp;
    interp.use_bytecode = use_bytecode;
    interp.debug = debug;
    return interp;
}

void run_programs(Interpreter& interp, const std::vector<Program>& programs) {
    if (programs.empty()) return;
    interp.register_declarations(programs);
    interp.errors.push_back("tesvoi: el motor de ejecución todavía no está disponible");
}

}  // namespace tesvo
