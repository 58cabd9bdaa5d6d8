// Text forms of instructions (listing and trace), their structural text, and
// the listing of a compiled program.
#include "tesvo_vm/bytecode.hpp"

#include <cstdio>

namespace tesvo {

namespace {

// A symbol outside the table gives an empty name instead of failing, so damaged code can still be
// listed. The result is a reference, so the fallback string has to be static.
const std::string& name_of(const Interner& names, uint32_t s) {
    static const std::string empty;
    return s < names.limit() ? names.name(s) : empty;
}

// "+3", "+0", "-7".
std::string signed_text(int64_t n) {
    std::string text = std::to_string(n);
    if (n >= 0) text.insert(text.begin(), '+');
    return text;
}

// Used by both text forms. kNone and an index past the type table read the same, as None.
std::string type_text(const CompiledCode& code, uint32_t index) {
    if (index == kNone || index >= code.types.size()) return "None";
    return "Some(" + debug_string(code.types[index]) + ")";
}

// An index past the constant pool is shown as Void rather than read out of bounds.
std::string value_text(const CompiledCode& code, uint32_t index) {
    return index < code.constants.size() ? value_debug_form(code.constants[index]) : "Void";
}

// A text in double quotes with the escapes of the structural text.
std::string quoted(std::string_view text) {
    std::string form = value_debug_form(Value::string(text));  // String("...")
    // The first parenthesis belongs to the wrapper, so parentheses inside the text do no harm. For
    // String("a"), 11 characters long, open is 6 and the result is the 3 characters from position
    // 7: the letter with its quotes.
    const size_t open = form.find('(');
    return form.substr(open + 1, form.size() - open - 2);
}

}  // namespace

// The result points into structs, so it is valid only while that container is unchanged. It is
// null when the program has no names or struct_index gives kNone.
const CompiledStruct* BytecodeProgram::find_struct(std::string_view name) const {
    if (!names) return nullptr;
    const uint32_t i = struct_index(names->find(name));
    return i == kNone ? nullptr : &structs[i];
}

// The operands a, b and c change meaning with the opcode, so a case here and its counterpart in
// debug_fmt must read the same slots. The source line comes from the entry, not from the
// instruction.
std::string fmt_instruction(const CodeEntry& entry, const CompiledCode& code, const Interner& names) {
    const Instruction& ins = entry.instruction;
    const std::string op = opcode_name(ins.op);
    const std::string line = std::to_string(entry.line);
    auto name = [&](uint32_t s) -> const std::string& { return name_of(names, s); };
    switch (ins.op) {
        case Opcode::Push: return op + " " + value_text(code, ins.a);
        case Opcode::Load:
        case Opcode::MemberGet:
        case Opcode::RangeInit:
        case Opcode::EachInit:
        case Opcode::ExcMatch:
        case Opcode::ExcSetVal: return op + " " + name(ins.a);
        case Opcode::Store: return op + " " + name(ins.a) + " (" + type_text(code, ins.c) + ")";
        case Opcode::Op: return op + " " + binary_op_name(ins.binary_op());
        case Opcode::BuildStringJoin:
        case Opcode::BuildVector:
        case Opcode::BuildSet:
        case Opcode::BuildMap: return op + " x" + std::to_string(ins.a);
        case Opcode::Throw:
        case Opcode::IndexGet: return op + " (línea " + line + ")";
        case Opcode::Jump:
        case Opcode::JumpIfFalse:
        case Opcode::JumpIfTrue:
        case Opcode::Break:
        case Opcode::Continue: return op + " " + signed_text(ins.offset());
        case Opcode::Out:
            return op + " (" + console_op_name(ins.console_op()) + ", " + std::to_string(ins.a) + ")";
        case Opcode::InputExpr: return op + (ins.has_prompt() ? " (prompt=true)" : " (prompt=false)");
        // The target is in b and the member in a, so the slots are printed in reverse order to
        // read as target.member.
        case Opcode::MemberSet: return op + " " + name(ins.b) + "." + name(ins.a);
        case Opcode::IndexSet: return op + " " + name(ins.a) + " (línea " + line + ")";
        case Opcode::IndexSetNested:
            return op + " " + name(ins.a) + " x" + std::to_string(ins.c) + " (línea " + line + ")";
        case Opcode::Call: return op + " " + name(ins.a) + "(" + std::to_string(ins.c) + ")";
        case Opcode::NativeCall:
            // Here a is the base and b the method, the opposite of MethodCall below, which keeps
            // its method in a and its receiver in b.
            return op + " " + name(ins.a) + "." + name(ins.b) + "(" + std::to_string(ins.c) + ")";
        case Opcode::MethodCall: return op + " " + name(ins.b) + "." + name(ins.a);
        case Opcode::DynamicCall: return op + "(" + std::to_string(ins.c) + ")";
        case Opcode::RangeCheck:
        // Offsets are printed as stored, with their sign, and are not resolved to the four-digit
        // indexes of the listing.
        case Opcode::EachCheck: return op + " ->" + signed_text(ins.offset());
        case Opcode::EachStep:
            return op + " (top " + signed_text(ins.offset()) + ", end " + signed_text(ins.end_offset()) + ")";
        case Opcode::LoopEnd: return op + " #" + std::to_string(ins.c);
        // Some opcodes that end here do carry operands: RangeStep has a loop id, and TryStart has
        // offsets. debug_fmt shows them.
        default: return op;  // the opcodes shown by name alone
    }
}

// The structural form names each operand. Unlike fmt_instruction it puts names in quotes and
// prints offsets without a plus sign, so an offset of 3 is "3" here and "+3" there.
std::string Instruction::debug_fmt(const CompiledCode& code, const Interner& names, uint32_t line) const {
    const std::string op_name = opcode_name(op);
    auto name = [&](uint32_t s) { return quoted(name_of(names, s)); };
    auto num = [](uint64_t n) { return std::to_string(n); };
    auto off = [](int32_t n) { return std::to_string(n); };
    // Joins the pairs in the order given. The separator starts as a space and becomes a comma
    // after the first field, as in Store { name: "x", ty: None }.
    auto fields = [&](std::initializer_list<std::pair<const char*, std::string>> list) {
        std::string out = op_name + " {";
        const char* sep = " ";
        for (const auto& [field, text] : list) {
            out += sep;
            out += field;
            out += ": ";
            out += text;
            sep = ", ";
        }
        return out + " }";
    };
    const std::string ln = num(line);
    switch (op) {
        case Opcode::Push: return op_name + "(" + value_text(code, a) + ")";
        case Opcode::Load: return op_name + "(" + name(a) + ")";
        case Opcode::Op: return op_name + "(" + binary_op_name(binary_op()) + ")";
        case Opcode::Jump:
        case Opcode::JumpIfFalse:
        case Opcode::JumpIfTrue: return op_name + "(" + off(offset()) + ")";
        case Opcode::Store: return fields({{"name", name(a)}, {"ty", type_text(code, c)}});
        case Opcode::BuildStringJoin:
        case Opcode::BuildVector:
        case Opcode::BuildSet:
        case Opcode::BuildMap: return fields({{"count", num(a)}});
        case Opcode::Break:
        case Opcode::Continue:
        case Opcode::TryNormal: return fields({{"target", off(offset())}});
        case Opcode::Out: return fields({{"count", num(a)}, {"action", console_op_name(console_op())}});
        case Opcode::InputExpr: return fields({{"prompt", has_prompt() ? "true" : "false"}});
        case Opcode::MemberGet: return fields({{"member", name(a)}});
        case Opcode::MemberSet: return fields({{"target", name(b)}, {"member", name(a)}});
        case Opcode::Throw:
        case Opcode::IndexGet: return fields({{"line", ln}});
        case Opcode::IndexSet: return fields({{"target", name(a)}, {"line", ln}});
        case Opcode::IndexSetNested: return fields({{"target", name(a)}, {"count", num(c)}, {"line", ln}});
        case Opcode::Call: {
            std::string refs = "[";
            // For a call, b indexes a side table of symbol lists. An index past that table gives
            // an empty list.
            if (b < code.arg_refs.size()) {
                const char* sep = "";
                for (Symbol s : code.arg_refs[b]) {
                    refs += sep;
                    // kNoSymbol marks a position without a name, and it is kept as None so that
                    // the positions still line up, as in [Some("x"), None].
                    refs += s == kNoSymbol ? std::string("None") : "Some(" + name(s) + ")";
                    sep = ", ";
                }
            }
            refs += "]";
            return fields({{"name", name(a)}, {"nargs", num(c)}, {"arg_refs", refs}, {"line", ln}});
        }
        case Opcode::NativeCall:
            return fields({{"base", name(a)}, {"method", name(b)}, {"nargs", num(c)}, {"line", ln}});
        case Opcode::MethodCall:
            return fields({{"method", name(a)}, {"receiver", name(b)}, {"nargs", num(c)}, {"line", ln}});
        case Opcode::DynamicCall: return fields({{"nargs", num(c)}, {"line", ln}});
        case Opcode::RangeInit: return fields({{"name", name(a)}, {"loop_id", num(c)}});
        case Opcode::RangeStep:
        case Opcode::LoopEnd: return fields({{"loop_id", num(c)}});
        case Opcode::RangeCheck:
        case Opcode::EachCheck: return fields({{"loop_id", num(c)}, {"end", off(offset())}});
        case Opcode::EachInit:
            // The type index is in b because c already holds the loop id; Store keeps its type
            // index in c.
            return fields({{"name", name(a)}, {"ty", type_text(code, b)}, {"loop_id", num(c)}});
        case Opcode::EachStep:
            return fields({{"loop_id", num(c)}, {"top", off(offset())}, {"end", off(end_offset())}});
        case Opcode::TryStart:
            // The finally offset is read only when has_finally() says there is one; otherwise the
            // field is None.
            return fields({{"catch", off(offset())},
                           {"finally", has_finally() ? "Some(" + off(finally_offset()) + ")" : std::string("None")}});
        case Opcode::ExcMatch: return fields({{"name", name(a)}});
        case Opcode::ExcSetVal:
            return fields({{"name", name(a)},
                           {"ty", c < code.types.size() ? debug_string(code.types[c]) : std::string("Unknown")}});
        default: return op_name;
    }
}

namespace {

void list_code(std::vector<std::string>& out, const CompiledCode& code, const Interner& names) {
    // Large enough for any 64-bit index: at most 20 digits and the terminating zero.
    char index[24];
    for (size_t i = 0; i < code.entries.size(); ++i) {
        // Pads to four digits, so 12 becomes 0012. Indexes from 10000 on take more room and shift
        // the text after them. Numbering restarts at 0000 for main and for each function.
        std::snprintf(index, sizeof index, "%04zu", i);
        out.push_back(std::string(index) + "  " + fmt_instruction(code.entries[i], code, names));
    }
}

}  // namespace

std::vector<std::string> disassemble(const BytecodeProgram& program, std::string_view name) {
    // Used when the program has no name table, so that lookups go through the bounds check in
    // name_of instead of a null pointer. It is static and shared by all calls.
    static const Interner no_names;
    const Interner& names = program.names ? *program.names : no_names;
    std::vector<std::string> out;
    out.push_back("; " + std::string(name));
    out.push_back("; main (" + std::to_string(program.main_code.size()) + " instrucciones)");
    list_code(out, program.main_code, names);
    for (const CompiledFunction& f : program.functions) {
        // The leading line break puts a blank line before each function but stays inside one
        // element, so the number of elements is not the number of printed lines.
        out.push_back("\n; función " + f.name + " (" + std::to_string(f.code.size()) + " instrucciones)");
        list_code(out, f.code, names);
    }
    return out;
}

}  // namespace tesvo
