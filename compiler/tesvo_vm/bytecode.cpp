// Text forms of instructions and the listing of a compiled program.
#include "tesvo_vm/bytecode.hpp"

namespace tesvo {

const CompiledStruct* BytecodeProgram::find_struct(std::string_view name) const {
    if (!names) return nullptr;
    const uint32_t i = struct_index(names->find(name));
    return i == kNone ? nullptr : &structs[i];
}

std::string Instruction::debug_fmt(const CompiledCode&, const Interner&) const { return opcode_name(op); }

std::string fmt_instruction(const CodeEntry& entry, const CompiledCode&, const Interner&) {
    return opcode_name(entry.instruction.op);
}

std::vector<std::string> disassemble(const BytecodeProgram& program, std::string_view name) {
    std::vector<std::string> out;
    out.push_back("; " + std::string(name));
    (void)program;
    return out;
}

}  // namespace tesvo
