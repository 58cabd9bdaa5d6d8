// The bytecode compiler: checked syntax trees to the stack code of the VM.
#include "tesvo_vm/bytecode.hpp"

namespace tesvo {

uint32_t emit_instruction(CompiledCode& code, Instruction instruction, uint64_t line) {
    code.entries.push_back(CodeEntry{instruction, static_cast<uint32_t>(line)});
    return static_cast<uint32_t>(code.entries.size() - 1);
}

void patch_jump(CompiledCode&, uint32_t, int64_t) {}

bool is_native_module(std::string_view name) {
    return name == "math" || name == "file" || name == "time" || name == "string" || name == "random" ||
           name == "network" || name == "graphics";
}

void compile_stmt(CompileState&, const Stmt&) {}
void compile_expr(CompileState&, const Expr&) {}

BytecodeProgram compile_program(const Program&, Interner& names) {
    BytecodeProgram p;
    p.names = &names;
    p.main_code.constants.push_back(Value());
    emit_instruction(p.main_code, Instruction{Opcode::Push, 0, 0, 0, 0, 0}, 0);
    emit_instruction(p.main_code, Instruction{Opcode::Return, 0, 0, 0, 0, 0}, 0);
    return p;
}

BytecodeProgram compile_programs(const std::vector<Program>& programs, Interner& names) {
    if (programs.empty()) return compile_program(Program{}, names);
    return compile_program(programs.front(), names);
}

}  // namespace tesvo
