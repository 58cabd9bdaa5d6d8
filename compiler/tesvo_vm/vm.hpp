// The bytecode virtual machine: its frame, loop, try-handler and completion
// records, and run_bytecode, which runs compiled code over an Interpreter.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/value.hpp"
#include "tesvo_vm/bytecode.hpp"
#include "tesvo_vm/vm_operand_stack.hpp"
#include "tesvo_vm/vm_support.hpp"

namespace tesvo {

// The machine that runs one compiled program (run_bytecode, below): Vm and its
// records have a namespace of their own, apart from the tree walker's frame.
namespace vm {

// What a running finally block must do when it ends.
enum class Completion : uint8_t { None, Jump, Return };

// Where control is inside an installed try: its body (the only state that
// catches), its catch section, or its finally block.
enum class HandlerState : uint8_t { Body, Catch, Finally };

// One installed try. Whatever waits for its finally block (an error, a jump,
// a return) is kept here, so a try nested in a clause or finally block never
// disturbs what the outer one has pending.
struct TryHandler {
    uint32_t start_ip = 0;      // its TryStart
    uint32_t end_ip = 0;        // its TryEnd: a jump outside [start_ip, end_ip] leaves the try
    uint32_t catch_ip = 0;      // its ExcPush
    uint32_t finally_ip = 0;    // first instruction of its finally block, when has_finally
    bool has_finally = false;
    HandlerState state = HandlerState::Body;
    Completion completion = Completion::None;
    uint32_t completion_target = 0;  // where a pending Jump goes
    uint32_t operand_depth = 0;      // operands of the frame when installed
    uint32_t loop_depth = 0;         // loop states of the frame when installed
    std::unique_ptr<RuntimeError> exception;  // the error its catch section or finally block handles
    bool active() const { return state == HandlerState::Body; }
};

// A running counted or for-each loop.
struct LoopState {
    enum class Kind : uint8_t { Counted, Each };
    Kind kind = Kind::Counted;
    uint32_t loop_id = 0;
    Symbol name = kNoSymbol;
    const SemaType* declared = nullptr;
    // Counted: the bounds (end is the limit) and the counter; `stuck` once a
    // step no longer changed the counter, which ends the loop.
    CountedRange range;
    double current = 0.0;
    bool stuck = false;
    bool whole = false;     // range.whole(): the counter is an Int while exact
    // Each: the items still to visit, and whether the current one exists.
    ItemCursor items{Value()};
    bool has_item = false;
    // Both kinds: the loop variable's binding when it is one of the frame's
    // own (which stays put while the frame runs), else null.
    Binding* var = nullptr;
};

// The caller's variable that held the receiver of a struct method.
struct ReceiverWriteBack {
    Symbol variable = kNoSymbol;
    const CompiledStruct* type = nullptr;  // the struct: its name and declared fields
};

// The init call of a struct constructor: the struct is built from the field
// variables when the frame ends.
struct ConstructorInfo {
    const CompiledStruct* type = nullptr;
};

// One active call of compiled code. Operands, loop states and handlers of all
// frames live in the machine's shared stacks; a frame keeps where its own part begins.
struct CallFrame {
    const CompiledCode* code = nullptr;
    uint32_t ip = 0;
    uint32_t operand_base = 0;
    uint32_t slot_base = 0;  // its slots in the machine's slot_bindings_ (cleared when it starts)
    uint32_t loop_base = 0;
    uint32_t handler_base = 0;
    // Values computed on behalf of the instruction at ip (argument defaults,
    // field initialisers, sizes) that wait on the operand stack above its operands.
    uint32_t pending_values = 0;
    // A user call (raised the call depth and opened a scope) or the main code;
    // an evaluation frame runs a declaration's expression in its caller's scopes.
    enum class Kind : uint8_t { Main, Call, Evaluation };
    Kind kind = Kind::Main;
    // By-reference arguments: the call's list of plain-variable arguments
    // (kNoSymbol for the others) and how many of them met a parameter; each
    // goes back to its variable when its parameter's declared type says so.
    const std::vector<Symbol>* ref_args = nullptr;
    uint32_t ref_count = 0;
    const CompiledFunction* function = nullptr;  // of a user call
    std::optional<ReceiverWriteBack> receiver_back;
    std::optional<ConstructorInfo> constructing;
    // The record a method's receiver variable held when its fields were lent
    // (entry_layout then true), for the write-back to find it again.
    Value entry;
    bool entry_layout = false;
    Value return_value;
};

}  // namespace vm

// Runs the compiled program's main code. Traces (with interp.debug) go to
// `err`, Console.input reads `in`. Nothing on success, or the error no try
// caught; whatever the program changed stays either way.
Status run_bytecode(Interpreter& interp, const BytecodeProgram& program, std::ostream& err, std::istream& in);

namespace vm {

// One run of the machine (run_bytecode). Its parts live in run_loop.cpp (the
// dispatch loop and the data instructions), vm_calls.cpp (calls, returns,
// frame ends) and vm_loops.cpp (loops, try handlers, raising, nested stores).
class Vm {
public:
    Vm(Interpreter& interp, const BytecodeProgram& program, std::ostream& err, std::istream& in);
    Status run();

private:
    template <bool kTrace>
    Status run_loop();
    void trace(const CallFrame& f, const CodeEntry& e);

    // ---- variables ---------------------------------------------------------------
    // The binding a Load or Store with a frame slot means: the call's own one
    // (kept in the slot once found: it stays put while the frame runs, as the
    // call has one scope and a redeclaration reuses its binding), else the
    // global (never kept: globals move as they are added), else null.
    Binding* slot_binding(const CallFrame& f, const Instruction& in) {
        Binding*& kept = slot_bindings_[f.slot_base + in.slot];
        if (!kept) kept = interp_.find_local_binding(in.a);
        return kept ? kept : interp_.globals.find(in.a);
    }
    void keep_slot_binding(const CallFrame& f, const Instruction& in, Binding& b) {
        if (in.slot != kNoSlot) slot_bindings_[f.slot_base + in.slot] = &b;
    }
    // The visible binding of the variable of a Load or Store (find_binding).
    Binding* variable_binding(const CallFrame& f, const Instruction& in) {
        return in.slot != kNoSlot ? slot_binding(f, in) : interp_.find_binding_mut(in.a);
    }

    // ---- operands ----------------------------------------------------------------
    uint32_t operand_count(const CallFrame& f) const { return static_cast<uint32_t>(stack_.size()) - f.operand_base; }
    // Pop with the empty-stack default Void.
    Value pop(const CallFrame& f) {
        if (stack_.size() <= f.operand_base) return Value();
        Value v = std::move(stack_.back());
        stack_.pop_back();
        return v;
    }
    // The first of the top n operands (fewer when the frame has fewer): they
    // run from the returned index to the end of stack_.
    size_t take_base(const CallFrame& f, uint32_t n) const {
        return operand_count(f) < n ? f.operand_base : stack_.size() - n;
    }
    std::vector<Value> take(const CallFrame& f, uint32_t n);
    // Drops the operands above position n (a cheaper resize for shrinking).
    void truncate(size_t n) {
        while (stack_.size() > n) stack_.pop_back();
    }
    // take into a list kept for reuse (cleared first).
    void take_into(const CallFrame& f, uint32_t n, std::vector<Value>& out);

    // Keeps the error of a failing step for the dispatch loop to raise.
    bool fail(RuntimeError e) {
        error_ = std::move(e);
        return false;
    }

    // ---- data instructions (run_loop.cpp) ----------------------------------------
    // The steps below that return bool advance ip themselves (or change
    // frames); false means they failed with the error in error_.
    bool store(CallFrame& f, const CodeEntry& e);
    void release_append_target(const CallFrame& f, const Value& left);
    // Push or Load followed by Op or IndexGet (`next`), when the pair takes
    // the fast path: the left operand (or the container) is replaced on the
    // stack by the result, and the right one (the index) is read where it
    // lives, as if it had been pushed and popped. Nothing happens otherwise,
    // and the two instructions run one by one (an error is then raised by
    // the second, as usual). Never while tracing, which shows every instruction.
    bool fuse_with_next(CallFrame& f, const Instruction& next, const Value& right) {
        if (operand_count(f) == 0) return false;
        if (next.op == Opcode::Op) {
            if (!binary_fast(next.binary_op(), stack_.back(), right)) return false;
        } else if (next.op != Opcode::IndexGet || !index_in_place(right)) {
            return false;
        }
        f.ip += 2;
        return true;
    }
    // The IndexGet half: an Int position inside an Array or Vector.
    bool index_in_place(const Value& index);
    bool sized_value(const CodeEntry& e, Value& v, Value length);
    void out(CallFrame& f, const Instruction& in);
    void input(CallFrame& f, const Instruction& in);
    void member_set(CallFrame& f, const Instruction& in);
    bool index_get(CallFrame& f, uint64_t line);
    bool index_set(CallFrame& f, const Instruction& in, uint64_t line);

    // ---- calls (vm_calls.cpp) -----------------------------------------------------
    // Each returns false after raising an error it could not hand to a try
    // (the run is over); frames may have changed either way.
    bool call(const CodeEntry& e);
    bool call_function(const CompiledFunction& fn, const CodeEntry& e);
    // What a called name means (cached by symbol for the run).
    CalleeKind callee_kind(Symbol name) {
        if (name < callee_kinds_.size() && callee_kinds_[name] != 0) return static_cast<CalleeKind>(callee_kinds_[name] - 1);
        return look_up_callee_kind(name);
    }
    CalleeKind look_up_callee_kind(Symbol name);
    // The struct (index | kStructCallee) or function (index) a called name
    // means, or kNone; looked up once per name, as the maps never change in a run.
    uint32_t user_callee(Symbol name) {
        if (name < user_callees_.size() && user_callees_[name] != kUnresolved) return user_callees_[name];
        return look_up_user_callee(name);
    }
    uint32_t look_up_user_callee(Symbol name);
    static constexpr uint32_t kStructCallee = uint32_t{1} << 31;
    static constexpr uint32_t kUnresolved = kNone - 1;
    bool construct(const CompiledStruct& s, const CodeEntry& e);
    bool native_call(const CodeEntry& e);
    bool method_call(const CodeEntry& e);
    bool call_method(const CompiledStruct& s, const CompiledFunction& fn, const CodeEntry& e, size_t base);
    // Pushes the defaults of fn's missing arguments (from position `have` on)
    // above the values there, counting them in f.pending_values: literal ones
    // at once, the others through an evaluation frame.
    enum class Defaults : uint8_t { Ready, Evaluating, Failed };
    Defaults fill_defaults(CallFrame& f, const CompiledFunction& fn, uint32_t have, bool skip_self, uint64_t line);
    // Declares the parameters from values[0..count) (converted; self skipped
    // for methods); false after the conversion error was raised.
    bool bind_params(const CompiledFunction& fn, Value* values, uint32_t count, uint32_t given, bool skip_self,
                     uint64_t line);
    void push_call_frame(const CompiledFunction& fn);
    // The binding whose record may lend its fields to a method call, or null.
    Binding* field_lender(const CompiledStruct& s, const CompiledFunction& fn, Symbol receiver_var,
                          const Value& receiver);
    bool leaves_global_alone(const CompiledStruct& s, const CompiledFunction& fn, Symbol global);
    void push_evaluation(const CompiledCode& code);
    bool depth_ok(uint64_t line);
    bool do_return(CallFrame& f);
    void pop_call_frame();
    // A struct of s's type whose fields are the field variables in view.
    Value struct_from_variables(const CompiledStruct& s) const;
    const SemaType& struct_type(const CompiledStruct& s);
    // The struct of a value's type name (null for none), and a struct's declaration.
    const CompiledStruct* struct_of(const std::string& type_name);
    const StructDecl* struct_decl(const CompiledStruct& s);

    // ---- loops, handlers, errors (vm_loops.cpp) ----------------------------------
    void rebind(Symbol name, Value value, const SemaType* declared);
    void range_init(CallFrame& f, const Instruction& in);
    void range_check(CallFrame& f, const Instruction& in);
    void range_step(CallFrame& f, const Instruction& in);
    void step_counter(LoopState& s);
    void each_init(CallFrame& f, const Instruction& in);
    void each_check(CallFrame& f, const Instruction& in);
    void each_step(CallFrame& f, const Instruction& in);
    void loop_end(CallFrame& f, const Instruction& in);
    LoopState* innermost_loop(const CallFrame& f) {
        return loops_.size() > f.loop_base ? &loops_.back() : nullptr;
    }
    TryHandler* innermost_handler(const CallFrame& f) {
        return handlers_.size() > f.handler_base ? &handlers_.back() : nullptr;
    }
    void try_start(CallFrame& f, const Instruction& in);
    // A jump to `dest` (Break, Continue, a completed pending jump): the tries
    // it leaves run their finally blocks first.
    void jump_leaving_tries(CallFrame& f, uint32_t dest);
    bool exc_raise(CallFrame& f);
    bool after_finally(CallFrame& f);
    bool frame_return_step(CallFrame& f, Completion kind, uint32_t target);
    bool nested_store(CallFrame& f, const Instruction& in, uint64_t line);
    // Hands the error to the innermost try that takes it, ending the frames
    // it passes; false when no frame is left (the error is then in error_).
    bool raise_to_handler(RuntimeError error);

    Interpreter& interp_;
    const BytecodeProgram& program_;
    std::ostream& err_;
    std::istream& in_;
    std::vector<CallFrame> frames_;
    OperandStack stack_;
    std::vector<Binding*> slot_bindings_;  // the frame slots of every call frame, up to slot_top_
    uint32_t slot_top_ = 0;
    std::vector<LoopState> loops_;
    std::vector<TryHandler> handlers_;
    RuntimeError error_;
    uint64_t evaluation_depth_ = 0;  // evaluation frames running (their own nesting limit)
    std::string text_;               // console text being built
    std::vector<Value> fields_;      // a method's field values being written back
    std::vector<std::pair<Symbol, Value>> back_;  // by-reference values being written back
    std::vector<Value> args_;        // arguments of a library call being made (never re-entered)
    std::vector<const SemaType*> struct_types_;  // per struct: its `self` type, once made
    std::vector<const StructDecl*> struct_decls_;  // per struct: its declaration, once found
    const CompiledStruct* last_struct_ = nullptr;
    std::unordered_map<uint64_t, uint8_t> module_fns_;  // (base, method) -> ModuleFn
    std::vector<uint8_t> names_self_;                   // per function: 0 not looked at, 1 no, 2 yes
    std::unordered_map<uint64_t, bool> global_loans_;   // (function, global) -> leaves_global_alone
    std::vector<uint8_t> callee_kinds_;                 // symbol -> CalleeKind + 1; 0 not looked up
    std::vector<uint32_t> user_callees_;                // symbol -> user_callee, kUnresolved not looked up
    Symbol sym_mensaje_ = kNoSymbol;
    Symbol sym_self_ = kNoSymbol;
};

}  // namespace vm
}  // namespace tesvo
