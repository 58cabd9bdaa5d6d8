// The compiled code of the bytecode back end: the instruction record, a code
// slot with its source line, a body of code with its side tables, compiled
// functions and structs, the compiler's entry points and the text forms of
// the listing and the trace.
//
// Layout. An instruction is 16 bytes: the opcode, one small operand byte and
// three 32-bit operand words a, b, c. Names are interned Symbols of the
// Interner given to the compiler (the Interpreter's `symbols`); kNoSymbol
// stands for the empty text. Values, types and argument-name lists live in
// the side tables of the CompiledCode that holds the instruction; an operand
// word indexes them. Jump distances are signed and relative to the
// instruction that holds them: destination = own index + offset.
//
// Operand words per opcode ("-" = unused, left 0). `line` operands are the
// entry's `line` (the compiler gives them the same line):
//   Push            a: constant index (CompiledCode::constants)
//   Load            a: name
//   Store           a: name; c: type index (CompiledCode::types) or kNone for
//                   an assignment; b: sized-declaration block (below) or kNone
//   Op              small: BinaryOp
//   BuildStringJoin, BuildVector, BuildSet, BuildMap   a: count
//   Throw, IndexGet line only
//   Jump, JumpIfFalse, JumpIfTrue, Break, Continue, TryNormal   b: offset
//   Out             a: count; small: ConsoleOp
//   InputExpr       small: 1 when a prompt value is on the stack
//   MemberGet       a: member
//   MemberSet       a: member; b: target variable (kNoSymbol: empty)
//   IndexSet        a: target variable
//   IndexSetNested  a: target variable; c: count of indexes
//   Call            a: name; b: arg-refs index (CompiledCode::arg_refs); c: nargs
//   NativeCall      a: base (module); b: method; c: nargs
//   MethodCall      a: method; b: receiver variable (kNoSymbol: empty); c: nargs
//   DynamicCall     c: nargs
//   RangeInit       a: loop variable; c: loop_id
//   RangeStep, LoopEnd   c: loop_id
//   RangeCheck, EachCheck   b: end offset; c: loop_id
//   EachInit        a: loop variable; b: type index or kNone; c: loop_id
//   EachStep        b: top offset; a: end offset (signed, always +1); c: loop_id
//   TryStart        b: catch offset; a: finally offset (signed) when small is 1,
//                   small 0 when the try has no finally block; c: try region
//                   index (CompiledCode::tries)
//   ExcMatch        a: clause type name (catch_kind: "Error" for a clause
//                   that names neither a struct nor an error type)
//   ExcSetVal       a: catch variable; c: type index
//   the others      nothing
// Read offsets with Instruction::offset() / end_offset() / finally_offset().
//
// Extras the virtual machine must honour (none of them shows in a listing):
//   * Try regions (TryStart's c). A region gives the absolute code indexes of
//     one try statement: its TryStart, its TryNormal (the body is the code
//     strictly between them), its catch section (from `catch_ip`, the ExcPush,
//     up to `finally_ip`, or `after_finally` when there is no finally block),
//     its finally block (`finally_ip` up to `after_finally`, the AfterFinally)
//     and its TryEnd (`end`). Regions of one body are listed in the order of
//     their TryStart, so an enclosing try comes before the tries inside it.
//     The machine uses them to (1) tell which tries a Break, Continue or
//     Return leaves: a jump leaves every try whose [start, end] range holds
//     the jump but not its destination; it runs the finally blocks of those
//     it leaves from their body or clause (innermost first) and removes their
//     handlers together with any exception or completion pending for them;
//     (2) send an error, break, continue or emit that starts inside a catch
//     clause (ip within the catch section) through the try's finally block
//     first, the clause's error replacing the pending one, as the tree walker
//     does.
//   * Sized declarations (Store's b). `int a[n];` and `Vector<int> v(n);`:
//     `CompiledCode::blocks[b]` computes the length n. After popping the
//     initial value (Void when the declaration has none) the Store runs that
//     block in the current frame's scopes, then, before the coercion: n < 1
//     raises TQ09 ("la longitud de un arreglo dinámico debe ser mayor que 0");
//     an initial Array or Vector of another length raises TQ09 (the length
//     message of the tree walker); a Void initial value becomes n default
//     elements of the declared element type; then the Store goes on as usual.
//     (This is the tree walker's sized-declaration rule: share it, do not
//     copy it.)
//   * Parameter defaults (CompiledParam). A missing argument of a function
//     call, a method call or an `init` call takes `literal_default` when it
//     is present, else the value of `CompiledFunction::blocks[default_block]`
//     evaluated in the caller's scopes, after the given arguments, in
//     parameter order; the value then binds as a given argument would
//     (coerced to the parameter's type). With neither it is Void.
//   * Field initialisers (CompiledField). A constructor field that gets no
//     argument takes `literal` when present, else the value of
//     `CompiledStruct::blocks[init_block]` evaluated in the caller's scopes,
//     in field order, before any `init` runs; the value is then coerced to
//     the field's type, and a value that does not convert gives the type's
//     default (default_value_for_tag), as does a field without initialiser.
//   A block is a complete body of code: the expression's code followed by
//   Return. It declares nothing and opens no scope: run it on the caller's
//   variables (an inline frame of the machine's own loop, never host
//   recursion) and take the value its Return gives. Its errors are raised
//   like those of the instruction that needed it.
#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/value.hpp"
#include "tesvo_vm/opcodes.hpp"

namespace tesvo {

// An absent index or offset in an operand word or a record.
inline constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// An instruction without a frame slot (Instruction::slot).
inline constexpr uint16_t kNoSlot = std::numeric_limits<uint16_t>::max();

struct CompiledCode;

struct Instruction {
    Opcode op = Opcode::Nop;
    uint8_t small = 0;     // BinaryOp, ConsoleOp, InputExpr's prompt, TryStart's has-finally
    // Load and Store in a function's own code: the frame slot of the
    // variable (one per name of the function, CompiledFunction::slot_count);
    // kNoSlot elsewhere. The machine keeps the variable's binding there once
    // found, so later accesses skip the lookup by name. Not shown in any text.
    uint16_t slot = kNoSlot;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;

    static constexpr Instruction make(Opcode op, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0,
                                      uint8_t small = 0) {
        Instruction ins;
        ins.op = op;
        ins.small = small;
        ins.a = a;
        ins.b = b;
        ins.c = c;
        return ins;
    }

    // The jump distance of Jump, JumpIfFalse, JumpIfTrue, Break, Continue,
    // TryNormal; `end` of RangeCheck, EachCheck; `top` of EachStep; `catch`
    // of TryStart.
    int32_t offset() const { return static_cast<int32_t>(b); }
    // `end` of EachStep.
    int32_t end_offset() const { return static_cast<int32_t>(a); }
    // `finally` of TryStart (meaningful when has_finally()).
    int32_t finally_offset() const { return static_cast<int32_t>(a); }
    bool has_finally() const { return small != 0; }
    BinaryOp binary_op() const { return static_cast<BinaryOp>(small); }
    ConsoleOp console_op() const { return static_cast<ConsoleOp>(small); }
    bool has_prompt() const { return small != 0; }

    // The structural text: Name, Name(operand) or Name { field: value, ... }.
    // Used only in the compiler's internal failure messages; `line` is the
    // entry's line, shown as the `line` field where the opcode has one.
    std::string debug_fmt(const CompiledCode& code, const Interner& names, uint32_t line = 0) const;
};
static_assert(sizeof(Instruction) == 16, "an instruction stays four words");

struct CodeEntry {
    Instruction instruction;
    uint32_t line = 0;  // the source line the compiler gave the instruction
};

// The code of one try statement, as absolute indexes into its body's entries.
struct TryRegion {
    uint32_t start = 0;          // TryStart
    uint32_t normal = 0;         // TryNormal (the body ends just before it)
    uint32_t catch_ip = 0;       // ExcPush
    uint32_t finally_ip = kNone; // first instruction of the finally block, kNone without one
    uint32_t after_finally = 0;  // AfterFinally
    uint32_t end = 0;            // TryEnd
};

// One body of compiled code (the main code, a function, a method, or a block)
// with the side tables its instructions index.
struct CompiledCode {
    std::vector<CodeEntry> entries;
    std::vector<Value> constants;                 // Push values
    std::vector<SemaType> types;                  // Store, EachInit and ExcSetVal types
    std::vector<std::vector<Symbol>> arg_refs;    // per Call: kNoSymbol where an argument is no plain variable
    std::vector<TryRegion> tries;                 // per TryStart, in code order
    std::vector<CompiledCode> blocks;             // sized-declaration length blocks (Store's b)

    size_t size() const { return entries.size(); }
    const CodeEntry& operator[](size_t i) const { return entries[i]; }
};

struct CompiledParam {
    Symbol name = kNoSymbol;
    SemaType type;
    bool by_ref = false;   // a collection or struct type: written back to a plain-variable argument
    bool is_self = false;  // named "self" (skipped when a method or init binds its parameters)
    std::optional<Value> literal_default;  // the default when it is a literal
    uint32_t default_block = kNone;        // CompiledFunction::blocks index of any other default
};

struct CompiledFunction {
    std::string name;         // "f", or "Struct::method" for a method
    Symbol symbol = kNoSymbol;  // the interned `name`
    CompiledCode code;
    std::vector<CompiledParam> params;  // of the declaration, in order
    std::vector<CompiledCode> blocks;   // parameter default blocks
    uint32_t slot_count = 0;            // frame slots its code's Load and Store use
};

struct CompiledField {
    Symbol name = kNoSymbol;
    SemaType type;
    std::optional<Value> literal;  // literal_to_value of the initialiser
    uint32_t init_block = kNone;   // CompiledStruct::blocks index of a non-literal initialiser
};

struct CompiledStruct {
    std::string name;
    Symbol symbol = kNoSymbol;
    std::vector<CompiledField> fields;          // declaration order
    std::vector<CompiledCode> blocks;           // field initialiser blocks
    uint32_t init_function = kNone;             // functions index of "Name::init", when declared and compiled
    // Method name -> functions index; the first method of each name, in
    // declaration order.
    std::vector<std::pair<Symbol, uint32_t>> methods;
    bool has_init = false;                      // declares a method named "init"

    uint32_t find_method(Symbol method) const {
        for (const auto& [s, index] : methods)
            if (s == method) return index;
        return kNone;
    }
};

struct BytecodeProgram {
    CompiledCode main_code;
    // The entry program's functions, then its methods, then the same of every
    // further program; a name can occur more than once.
    std::vector<CompiledFunction> functions;
    // Every struct of every program, in program order.
    std::vector<CompiledStruct> structs;
    // The names of the Symbols in the code (for the listing and the trace).
    const Interner* names = nullptr;

    // The first function (or method, by its "S::m" symbol) of a name: its
    // index into `functions`, or kNone.
    uint32_t function_index(Symbol s) const {
        return s < function_of_symbol.size() ? function_of_symbol[s] : kNone;
    }
    // The first struct of a name: its index into `structs`, or kNone.
    uint32_t struct_index(Symbol s) const {
        return s < struct_of_symbol.size() ? struct_of_symbol[s] : kNone;
    }
    const CompiledStruct* find_struct(std::string_view name) const;

    std::vector<uint32_t> function_of_symbol;  // Symbol -> first function index, kNone
    std::vector<uint32_t> struct_of_symbol;    // Symbol -> first struct index, kNone
};

// ---- the compiler ---------------------------------------------------------------------

// Compiles the checked programs (the entry program first): the entry's
// top-level code, every program's functions, methods and structs; the
// top-level code of the other programs is dropped. Names are interned in
// `names`, which must outlive the result.
BytecodeProgram compile_programs(const std::vector<Program>& programs, Interner& names);
BytecodeProgram compile_program(const Program& program, Interner& names);

// The compiler's steps, for its tests: one body's state, and the emitters.
struct LoopContext {
    std::vector<uint32_t> break_sites;
    std::vector<uint32_t> continue_sites;
    bool is_switch = false;  // a switch captures only `break`
};
struct CompileState {
    CompiledCode* code = nullptr;  // the body being built
    Interner* names = nullptr;
    uint32_t loop_counter = 0;
    std::vector<LoopContext> loops;

    uint32_t here() const { return static_cast<uint32_t>(code->entries.size()); }
    // Appends one instruction; returns its index.
    uint32_t emit(Opcode op, uint64_t line, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint8_t small = 0);
    uint32_t constant(Value value);          // index of a new constant
    uint32_t type(const SemaType& type);     // index of a new type entry
    Symbol name(std::string_view text) { return names->intern(text); }
};
void compile_stmt(CompileState& state, const Stmt& stmt);
void compile_expr(CompileState& state, const Expr& expr);
// Appends one entry; returns its index.
uint32_t emit_instruction(CompiledCode& code, Instruction instruction, uint64_t line);
// Writes the relative offset into the jump operand of the instruction at
// `index` (see the operand table); any other opcode is an internal failure.
void patch_jump(CompiledCode& code, uint32_t index, int64_t offset);
// Sets `top` and `end` of the EachStep at `index`.
void patch_each_step(CompiledCode& code, uint32_t index, int64_t top, int64_t end);
// A body of its own for one expression: its code, then Return.
CompiledCode compile_value_block(const Expr& expr, Interner& names);
// "math", "file", "time", "string", "random", "network", "graphics".
bool is_native_module(std::string_view name);

// ---- text forms ------------------------------------------------------------------------

// The text form of an entry's instruction (its line is not shown); `code` is
// the body the entry belongs to.
std::string fmt_instruction(const CodeEntry& entry, const CompiledCode& code, const Interner& names);
// The listing: "; {name}", the main code, then every function, one element per line.
std::vector<std::string> disassemble(const BytecodeProgram& program, std::string_view name);

}  // namespace tesvo
