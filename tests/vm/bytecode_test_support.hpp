// Compiles checked Tesvo source to bytecode for the compiler's unit tests.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "vm_test_support.hpp"
#include "tesvo_vm/bytecode.hpp"

namespace tesvo::test {

struct Compiled {
    Interner names;
    std::vector<Program> programs;
    BytecodeProgram program;
};

inline void compile_into(Compiled& c, std::string_view source) {
    c.programs = checked_programs(source);
    c.program = compile_programs(c.programs, c.names);
}

inline std::string listing_text(const BytecodeProgram& p) {
    std::string out;
    for (const std::string& line : disassemble(p, "programa")) out += line + "\n";
    return out;
}

// The listing of the main code only, one text form per line, without indexes.
inline std::string main_forms(const BytecodeProgram& p) {
    std::string out;
    for (const CodeEntry& e : p.main_code.entries) out += fmt_instruction(e, p.main_code, *p.names) + "\n";
    return out;
}

}  // namespace tesvo::test
