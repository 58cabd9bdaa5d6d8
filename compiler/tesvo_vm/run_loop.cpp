// The virtual machine's dispatch loop with its trace hook, and the
// instructions that move data: stack, variables, operators, jumps, console,
// members, single indexes and collection literals.
#include <cstdio>
#include <iostream>
#include <string>

#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_runtime/convert.hpp"
#include "tesvo_runtime/methods.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_vm/evaluator.hpp"
#include "tesvo_vm/evaluator_internal.hpp"
#include "tesvo_vm/vm.hpp"
#include "tesvo_vm/vm_support.hpp"

namespace tesvo::vm {

// The interned names let later checks compare symbols instead of text. The two struct tables get
// one null slot per struct of the program, so an index into program.structs also fits them. The
// reserves just save early growth: both vectors may still reallocate, which is why a frame pointer
// must be fetched again after a push.
Vm::Vm(Interpreter& interp, const BytecodeProgram& program, std::ostream& err, std::istream& in)
    : interp_(interp), program_(program), err_(err), in_(in) {
    sym_mensaje_ = interp_.symbols.intern("mensaje");
    sym_self_ = interp_.symbols.intern("self");
    struct_types_.assign(program.structs.size(), nullptr);
    struct_decls_.assign(program.structs.size(), nullptr);
    frames_.reserve(64);
    stack_.reserve(256);
}

// The main frame has to be pushed before the loop starts, since run_loop takes frames_.back()
// without testing for an empty list.
Status Vm::run() {
    CallFrame main;
    main.code = &program_.main_code;
    frames_.push_back(std::move(main));
    // The trace test is made once, not per instruction.
    return interp_.debug ? run_loop<true>() : run_loop<false>();
}

// Moves the operands from the base upwards into a new vector, so they come out in push order: with
// 1, 2, 3 on the stack, taking two gives [2, 3]. The slots left behind hold moved-from values
// until truncate drops them.
std::vector<Value> Vm::take(const CallFrame& f, uint32_t n) {
    const size_t base = take_base(f, n);
    std::vector<Value> out(std::make_move_iterator(stack_.begin() + static_cast<std::ptrdiff_t>(base)),
                           std::make_move_iterator(stack_.end()));
    truncate(base);
    return out;
}

// Does the same as take but fills the caller's vector, whose capacity is reused when it is large
// enough. Its old contents are lost.
void Vm::take_into(const CallFrame& f, uint32_t n, std::vector<Value>& out) {
    const size_t base = take_base(f, n);
    out.assign(std::make_move_iterator(stack_.begin() + static_cast<std::ptrdiff_t>(base)),
               std::make_move_iterator(stack_.end()));
    truncate(base);
}

// Has to be called before the instruction runs, as it shows the ip and the operand count as they
// stand at that moment. %04u pads to at least four digits, so ip 7 prints as 0007; larger numbers
// are not cut.
void Vm::trace(const CallFrame& f, const CodeEntry& e) {
    char ip[24];
    std::snprintf(ip, sizeof ip, "%04u", static_cast<unsigned>(f.ip));
    err_ << "[vm] " << ip << ' ' << fmt_instruction(e, *f.code, interp_.symbols) << "   [pila " << operand_count(f)
         << "]\n";
}

// Runs until the last frame is gone (an ok Status) or an error finds no handler (that error). The
// loop does not advance ip itself: each case, or the helper it calls, must move it, or the same
// instruction runs again. f, code, entries and end are cached copies, so a case that can push, pop
// or unwind frames must go through one of the macros below.
template <bool kTrace>
Status Vm::run_loop() {
    // The current frame; re-read whenever an instruction may push or pop one.
    // The current frame and its code; re-read whenever an instruction may
    // push or pop a frame.
    CallFrame* f = &frames_.back();
    const CompiledCode* code = f->code;
    const CodeEntry* entries = code->entries.data();
    uint32_t end = static_cast<uint32_t>(code->entries.size());
// The return leaves run_loop itself: an empty frame list is how a run ends normally, after the
// main frame was popped. Any CallFrame pointer or reference taken before a frame change is stale
// until this has run.
#define TESVO_VM_RELOAD()                                        \
    do {                                                         \
        if (frames_.empty()) return Status();                    \
        f = &frames_.back();                                     \
        code = f->code;                                          \
        entries = code->entries.data();                          \
        end = static_cast<uint32_t>(code->entries.size());       \
    } while (false)
// When raise_to_handler returns false the error has nowhere to go and becomes the result of the
// run. Otherwise the loop goes on with the frame and ip it left behind, so a case must not advance
// ip after this.
#define TESVO_VM_FAIL(expr)                                      \
    do {                                                         \
        if (!raise_to_handler(expr)) return std::move(error_);   \
        TESVO_VM_RELOAD();                                       \
    } while (false)
    // A step that may change frames or fail: on failure its error is in error_, raised here.
#define TESVO_VM_STEP(expr)                                                           \
    do {                                                                              \
        if (!(expr) && !raise_to_handler(std::move(error_))) return std::move(error_); \
        TESVO_VM_RELOAD();                                                            \
    } while (false)

    for (;;) {
        // A jump to exactly the end of the code is valid too: it lands here and ends the frame.
        if (f->ip >= end) {
            // Past the end: the frame ends as a Return without value would.
            f->return_value = Value();
            pop_call_frame();
            TESVO_VM_RELOAD();
            continue;
        }
        // Both references point into the code's entry list, not into the frame, so a growing
        // frames_ does not move them.
        const CodeEntry& e = entries[f->ip];
        const Instruction& in = e.instruction;
        // One line per instruction of the listed code, before it runs: the
        // code attached to declarations (defaults, initialisers, sizes) is not
        // listed and not traced, and an instruction that waited for such code
        // is not shown again when it resumes.
        if constexpr (kTrace)
            if (evaluation_depth_ == 0 && f->pending_values == 0) trace(*f, e);
        switch (in.op) {
            TESVO_OPCODE_CASE(Push) {
                // When the fusion succeeds the case leaves without touching ip, so fuse_with_next
                // must already have moved past both instructions and left the result on the stack.
                // The bound test comes first because the next entry is read. Tracing turns fusion
                // off, otherwise the second instruction would get no line.
                const Value& k = code->constants[in.a];
                // A constant right operand of the next Op or IndexGet: taken where it is.
                if (!kTrace && f->ip + 1 < end && fuse_with_next(*f, entries[f->ip + 1].instruction, k)) break;
                stack_.push_back(k);
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(Pop) {
                // The count is that of this frame, not the size of stack_, so an empty frame pops
                // nothing and the operands of its caller stay untouched.
                if (operand_count(*f) > 0) stack_.pop_back();
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(Dup) {
                if (operand_count(*f) > 0) {
                    Value top = stack_.back();
                    stack_.push_back(std::move(top));
                }
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(Load) {
                // A name without a binding is no error here: it loads as a default Value.
                const Binding* b = variable_binding(*f, in);
                // A variable right operand of the next Op or IndexGet: read in place.
                if (!kTrace && b && f->ip + 1 < end && fuse_with_next(*f, entries[f->ip + 1].instruction, b->value)) break;
                stack_.push_back(b ? b->value : Value());
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(Store) {
                // Without a size (b) or a declared type (c) this is a plain assignment. Nothing in
                // this shortcut can fail or change frames, so it needs no reload. Declarations go
                // to store, which has to create the binding.
                if (in.b == kNone && in.c == kNone && operand_count(*f) > 0) {
                    // An assignment whose value already fits the binding's type.
                    Binding* b = variable_binding(*f, in);
                    if (b && already_fits(stack_.back(), b->declared)) {
                        b->value = std::move(stack_.back());
                        stack_.pop_back();
                        ++f->ip;
                        break;
                    }
                }
                TESVO_VM_STEP(store(*f, e));
                break;
            }
            TESVO_OPCODE_CASE(Op) {
                // The fast path writes the result over the left operand and drops the right one:
                // [2, 3] with Add becomes [5]. If it declines, both operands are still in place
                // for the general path.
                if (operand_count(*f) >= 2) {
                    Value& left = stack_[stack_.size() - 2];
                    if (binary_fast(in.binary_op(), left, stack_.back())) {
                        stack_.pop_back();
                        ++f->ip;
                        break;
                    }
                    // This must come before the addition: once the variable has let go of the
                    // text, the left operand can be its sole owner.
                    if (in.binary_op() == BinaryOp::Add && left.is(ValueKind::String)) release_append_target(*f, left);
                }
                // The right operand was pushed last, so it comes off first; swapping these two
                // lines would turn a - b into b - a.
                Value right = pop(*f);
                Value left = pop(*f);
                Result<Value> r = eval_binary(in.binary_op(), std::move(left), std::move(right), e.line);
                if (!r.ok()) {
                    TESVO_VM_FAIL(r.take_error());
                    break;
                }
                stack_.push_back(r.take_value());
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(Neg) {
                // With no operand, Neg works on integer 0 and Not, below, on false, so both still
                // push one result.
                Value v = operand_count(*f) > 0 ? pop(*f) : Value::integer(0);
                stack_.push_back(value_negate(std::move(v)));
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(Not) {
                const Value v = operand_count(*f) > 0 ? pop(*f) : Value::boolean(false);
                // A value that is not a bool counts as false, so its negation is true: Not on 5
                // gives true. The conditional jumps treat such values alike.
                stack_.push_back(Value::boolean(v.is(ValueKind::Bool) ? !v.as_bool() : true));
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(ToString) {
                const Value v = pop(*f);
                stack_.push_back(v.is(ValueKind::String) ? v : Value::string(value_to_display(v)));
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(ValuesEq) {
                const Value b = pop(*f);
                const Value a = pop(*f);
                stack_.push_back(Value::boolean(loose_equals(a, b)));
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(ValueInRange) {
                // The operands were pushed as x, low, high and come off in reverse. Both ends are
                // included, so 5 lies in 1 to 5. The bounds are not swapped, so 5 to 1 matches
                // nothing, and an operand that yields no number gives false instead of an error.
                std::optional<double> high = value_into_number(pop(*f));
                std::optional<double> low = value_into_number(pop(*f));
                std::optional<double> x = value_into_number(pop(*f));
                stack_.push_back(Value::boolean(x && low && high && *low <= *x && *x <= *high));
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(BuildStringJoin) {
                // The parts are read in place from the base upwards, which keeps their order in
                // the text, and may be dropped only after that.
                const size_t base = take_base(*f, in.a);
                std::string text;
                for (size_t k = base; k < stack_.size(); ++k) append_display(text, stack_[k]);
                truncate(base);
                stack_.push_back(Value::string(std::move(text)));
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(Throw) {
                const Value v = pop(*f);
                TESVO_VM_FAIL(thrown_error(v, e.line));
                break;
            }
            TESVO_OPCODE_CASE(Jump) {
                // Offsets count from the jump's own ip. A backward jump relies on unsigned
                // wrap-around: offset -4 at ip 10 becomes 4294967292, and the 32-bit sum is 6.
                const uint32_t dest = f->ip + static_cast<uint32_t>(in.offset());
                // The end of a catch clause leads into its try's finally block,
                // which from then on runs as that try's finally.
                if (TryHandler* h = innermost_handler(*f);
                    h && h->state == HandlerState::Catch && h->has_finally && dest == h->finally_ip)
                    h->state = HandlerState::Finally;
                f->ip = dest;
                break;
            }
            TESVO_OPCODE_CASE(JumpIfFalse) {
                const Value c = pop(*f);
                // Anything but a true bool jumps here, while JumpIfTrue falls through on the same
                // values, so the two stay exact opposites.
                if (c.is(ValueKind::Bool) && c.as_bool()) ++f->ip;
                else f->ip += static_cast<uint32_t>(in.offset());
                break;
            }
            TESVO_OPCODE_CASE(JumpIfTrue) {
                const Value c = pop(*f);
                if (c.is(ValueKind::Bool) && c.as_bool()) f->ip += static_cast<uint32_t>(in.offset());
                else ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(Break)
            TESVO_OPCODE_CASE(Continue) {
                // These have a helper of their own because the target may lie outside try blocks
                // that are still open. No reload follows, so the helper has to stay within this
                // frame.
                jump_leaving_tries(*f, f->ip + static_cast<uint32_t>(in.offset()));
                break;
            }
            TESVO_OPCODE_CASE(Out) {
                out(*f, in);
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(InputExpr) {
                input(*f, in);
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(MemberGet) {
                const Value target = pop(*f);
                stack_.push_back(member_value(target, interp_.symbols.name(in.a)));
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(MemberSet) {
                member_set(*f, in);
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(IndexGet) {
                // The helper advances ip itself, and just on success; after a failure the handler
                // decides where to go on.
                TESVO_VM_STEP(index_get(*f, e.line));
                break;
            }
            TESVO_OPCODE_CASE(IndexSet) {
                TESVO_VM_STEP(index_set(*f, in, e.line));
                break;
            }
            TESVO_OPCODE_CASE(IndexSetNested) {
                TESVO_VM_STEP(nested_store(*f, in, e.line));
                break;
            }
            TESVO_OPCODE_CASE(BuildVector)
            TESVO_OPCODE_CASE(BuildSet) {
                // Both opcodes share this body, and in.op is what tells items_literal which one is
                // meant.
                Value literal = items_literal(take(*f, in.a), in.op == Opcode::BuildSet);
                stack_.push_back(std::move(literal));
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(BuildMap) {
                // Each entry is a key and a value, so the count is doubled in 64 bits: 3000000000
                // entries would wrap in 32 bits, but here give 6000000000, which is then capped at
                // UINT32_MAX.
                const uint64_t wanted = uint64_t{in.a} * 2;
                std::vector<Value> items =
                    take(*f, wanted > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(wanted));
                ValueMap map;
                // Keys sit at even positions with their value right after. A repeated key keeps
                // the later value: 1, a, 1, b ends as 1 mapped to b. The k + 1 bound leaves out a
                // key without a value.
                for (size_t k = 0; k + 1 < items.size(); k += 2)
                    map.insert_or_assign(std::move(items[k]), std::move(items[k + 1]));
                stack_.push_back(Value::map(std::move(map)));
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(Call) {
                TESVO_VM_STEP(call(e));
                break;
            }
            TESVO_OPCODE_CASE(NativeCall) {
                TESVO_VM_STEP(native_call(e));
                break;
            }
            TESVO_OPCODE_CASE(MethodCall) {
                TESVO_VM_STEP(method_call(e));
                break;
            }
            TESVO_OPCODE_CASE(DynamicCall) {
                // Runs nothing: the arguments and the value beneath them are dropped and a default
                // Value takes their place, so the stack has the shape a call with a result would
                // leave.
                truncate(take_base(*f, in.c));
                if (operand_count(*f) > 0) stack_.pop_back();
                stack_.push_back(Value());
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(Return) {
                // The value is popped into the frame first, while f is still valid; do_return may
                // change the frames.
                f->return_value = pop(*f);
                TESVO_VM_STEP(do_return(*f));
                break;
            }
            TESVO_OPCODE_CASE(RangeInit) {
                // This helper and those of the loop and TryStart cases below set ip themselves.
                // They are called without a reload, so they must neither push nor pop a frame, and
                // they have no way to report an error.
                range_init(*f, in);
                break;
            }
            TESVO_OPCODE_CASE(RangeStep) {
                range_step(*f, in);
                break;
            }
            TESVO_OPCODE_CASE(RangeCheck) {
                range_check(*f, in);
                break;
            }
            TESVO_OPCODE_CASE(EachInit) {
                each_init(*f, in);
                break;
            }
            TESVO_OPCODE_CASE(EachCheck) {
                each_check(*f, in);
                break;
            }
            TESVO_OPCODE_CASE(EachStep) {
                each_step(*f, in);
                break;
            }
            TESVO_OPCODE_CASE(LoopEnd) {
                loop_end(*f, in);
                break;
            }
            TESVO_OPCODE_CASE(TryStart) {
                try_start(*f, in);
                break;
            }
            TESVO_OPCODE_CASE(TryNormal) {
                // The handler is re-marked, not removed: it stays on handlers_ while the finally
                // part runs, until a later step such as TryEnd pops it.
                if (TryHandler* h = innermost_handler(*f)) h->state = HandlerState::Finally;
                f->ip += static_cast<uint32_t>(in.offset());
                break;
            }
            TESVO_OPCODE_CASE(ExcPush) {
                const TryHandler* h = innermost_handler(*f);
                // The error value is built from the kind and message kept in the handler, which
                // still holds its exception afterwards.
                if (h && h->exception) stack_.push_back(Value::error(h->exception->kind, h->exception->message));
                else stack_.push_back(Value());
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(ExcMatch) {
                const TryHandler* h = innermost_handler(*f);
                const std::string& name = interp_.symbols.name(in.a);
                // "Error" matches whatever was raised; another name must equal the kind exactly.
                // Without a stored exception the kind counts as "Error", so a more specific name
                // misses.
                const bool hit = name == "Error" || name == (h && h->exception ? h->exception->kind : "Error");
                stack_.push_back(Value::boolean(hit));
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(ExcSetVal) {
                Value v = pop(*f);
                // The variable is declared just for an error value, but the operand is popped
                // either way. Clearing the exception below means a later ExcPush or ExcMatch on
                // this handler finds none.
                if (v.is(ValueKind::Error)) interp_.declare(in.a, std::move(v), &code->types[in.c]);
                if (TryHandler* h = innermost_handler(*f)) h->exception.reset();
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(ExcDrop) {
                // Drops the operand alone; unlike ExcSetVal it leaves the handler's exception in
                // place.
                if (operand_count(*f) > 0) stack_.pop_back();
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(ExcRaise) {
                TESVO_VM_STEP(exc_raise(*f));
                break;
            }
            TESVO_OPCODE_CASE(AfterFinally) {
                TESVO_VM_STEP(after_finally(*f));
                break;
            }
            TESVO_OPCODE_CASE(TryEnd) {
                // handlers_ is one list for the whole machine, so the test asks for a handler of
                // this frame before popping.
                if (innermost_handler(*f)) handlers_.pop_back();
                ++f->ip;
                break;
            }
            TESVO_OPCODE_CASE(Nop) {
                ++f->ip;
                break;
            }
        }
    }
#undef TESVO_VM_STEP
#undef TESVO_VM_FAIL
#undef TESVO_VM_RELOAD
}

// Both versions are emitted here, in the unit that holds the template's body.
template Status Vm::run_loop<true>();
template Status Vm::run_loop<false>();

// Replaces the list on top of the stack with its element: [7, 8, 9] and index 1 leave 8. The stack
// must not be empty. A false result, as for index 3 or -1, leaves everything as it was, so the
// caller can take the general path, which reports errors.
bool Vm::index_in_place(const Value& index) {
    Value& container = stack_.back();
    if (!(container.is(ValueKind::Array) || container.is(ValueKind::Vector)) || !index.is(ValueKind::Int)) return false;
    const std::vector<Value>& items = container.as_list();
    const int64_t pos = index.as_int();
    if (pos < 0 || static_cast<uint64_t>(pos) >= items.size()) return false;
    // The element is copied out first, because assigning to container may free the very list that
    // items refers to.
    Value element = items[static_cast<size_t>(pos)];
    container = std::move(element);
    return true;
}

// `s = s + x` (and `s += x`): when the sum goes straight back into the
// variable the text was loaded from, and that variable still holds it, its
// share is dropped so the text is appended to in place instead of copied.
// A text plus anything is a text, which fits String and Unknown, so the
// store that follows cannot fail.
void Vm::release_append_target(const CallFrame& f, const Value& left) {
    const CompiledCode& code = *f.code;
    // An Op that ends the code has no following Store, and reading the next entry would run past
    // the list.
    if (f.ip + 1 >= code.size()) return;
    const Instruction& next = code.entries[f.ip + 1].instruction;
    if (next.op != Opcode::Store || next.b != kNone || next.c != kNone) return;
    Binding* b = variable_binding(f, next);
    // The payload is compared because the variable may have changed since it was loaded, for
    // example through a call in the right operand. Its new value must then stay.
    if (!b || !b->value.same_payload(left)) return;
    if (!b->declared.is(TypeKind::String) && !b->declared.is(TypeKind::Unknown)) return;
    // From here until the Store that follows, the variable holds a default Value, so nothing that
    // reads it may run in between.
    b->value = Value();
}

// ---- variables ----------------------------------------------------------------------

bool Vm::store(CallFrame& f, const CodeEntry& e) {
    const Instruction& in = e.instruction;
    Value length;
    if (in.b != kNone) {
        // A sized declaration: its length is computed after the initial value.
        if (f.pending_values == 0) {
            // A sized Store runs twice. The first pass marks the frame, pushes the code for the
            // length and returns without moving ip; when that code ends, the same Store runs again
            // with the length on the stack. The mark must be set before push_evaluation, which can
            // move the frames and leave f dangling.
            f.pending_values = 1;
            push_evaluation(f.code->blocks[in.b]);
            return true;
        }
        f.pending_values = 0;
        // On the second pass the length lies above the initial value: for `int a[n]` with n = 3
        // the stack ends in the initial value, then 3.
        length = pop(f);
    }
    Value v = pop(f);
    if (in.b != kNone && !sized_value(e, v, std::move(length))) return false;
    const Symbol name = in.a;
    if (in.c != kNone) {
        const SemaType& ty = f.code->types[in.c];
        if (!already_fits(v, ty)) {
            Result<Value> r = coerce_to_type(std::move(v), ty, e.line);
            if (!r.ok()) return fail(r.take_error());
            v = r.take_value();
        }
        // A declaration makes its binding without looking for an existing one, and passes it to
        // keep_slot_binding for this instruction.
        Binding& b = interp_.declare(name, std::move(v), &ty);
        keep_slot_binding(f, in, b);
        ++f.ip;
        return true;
    }
    if (Binding* b = variable_binding(f, in)) {
        if (!already_fits(v, b->declared)) {
            Result<Value> r = coerce_to_type(std::move(v), b->declared, e.line);
            if (!r.ok()) return fail(r.take_error());
            v = r.take_value();
            // The binding is looked up again after the coercion, so the write does not go through
            // a pointer taken before it.
            b = variable_binding(f, in);
        }
        b->value = std::move(v);
    } else {
        // Assigning to an unbound name declares it with type Unknown rather than failing.
        interp_.declare(name, std::move(v), &plain_type(TypeKind::Unknown));
    }
    ++f.ip;
    return true;
}

// `int a[n]` and `Vector<int> v(n)`: the rule the tree walker follows too.
bool Vm::sized_value(const CodeEntry& e, Value& v, Value length) {
    // The type is indexed without a test, so a Store with a size must carry a type as well. The
    // frame is read from frames_.back(), which is the Store's own again once the length code has
    // ended.
    Status st = sized_declaration_value(v, std::move(length), frames_.back().code->types[e.instruction.c], e.line);
    return st.ok() || fail(st.take_error());
}

// ---- console --------------------------------------------------------------------------

void Vm::out(CallFrame& f, const Instruction& in) {
    const size_t base = take_base(f, in.a);
    switch (in.console_op()) {
        case ConsoleOp::Print:
        case ConsoleOp::Println:
            // text_ is a member so that its capacity carries over from one print to the next. The
            // swap further down gives the memory back once it exceeds 1048576 bytes, as clear
            // alone would keep it.
            text_.clear();
            for (size_t k = base; k < stack_.size(); ++k) append_display(text_, stack_[k]);
            if (in.console_op() == ConsoleOp::Println) text_.push_back('\n');
            console_write(interp_, text_);
            if (text_.capacity() > (size_t{1} << 20)) std::string().swap(text_);
            break;
        case ConsoleOp::Clear: console_clear(interp_); break;
        case ConsoleOp::Pause: {
            std::optional<std::string> message;
            if (base < stack_.size()) message = value_to_display(stack_[base]);
            std::optional<std::string_view> view;
            // The view points into message, which therefore has to live until console_pause
            // returns.
            if (message) view = *message;
            console_pause(interp_, in_, view);
            break;
        }
    }
    // The arguments are read in place above, so they are dropped last, whichever operation ran.
    truncate(base);
}

void Vm::input(CallFrame& f, const Instruction& in) {
    Value prompt;
    // A null prompt means none was given; this also covers an instruction that announces a prompt
    // while the frame has no operand. One value is pushed in either case.
    const bool has_prompt = in.has_prompt() && operand_count(f) > 0;
    if (has_prompt) prompt = pop(f);
    stack_.push_back(console_input(interp_, in_, has_prompt ? &prompt : nullptr));
}

// ---- members and indexes ----------------------------------------------------------------

void Vm::member_set(CallFrame& f, const Instruction& in) {
    // The value is popped before the checks, so the stack stays balanced when there is no target
    // or the variable holds no struct; the store is then silently skipped.
    Value v = pop(f);
    const Symbol target = in.b;
    if (target == kNoSymbol) return;
    Value held = interp_.read_variable(target);
    if (!held.is(ValueKind::Struct)) return;
    store_member(interp_, target, target == sym_self_, interp_.symbols.name(in.a), std::move(held), std::move(v));
}

bool Vm::index_get(CallFrame& f, uint64_t line) {
    Value index = pop(f);
    Value container = pop(f);
    Value holder;
    RuntimeError error;
    // The result may point into container or into holder, so both must stay alive until the push
    // has copied it. Null means failure, with the reason in error.
    const Value* element = element_ref_fast(container, std::move(index), IndexReach::Lists, line, holder, error);
    if (!element) return fail(std::move(error));
    stack_.push_back(*element);
    ++f.ip;
    return true;
}

// Operands come off as value, index, container, the reverse of their push order. The position is
// located before anything is written, so a bad index leaves the variable unchanged.
bool Vm::index_set(CallFrame& f, const Instruction& in, uint64_t line) {
    Value v = pop(f);
    Value index = pop(f);
    Value container = pop(f);
    IndexStore at;
    if (Status st = locate_index_store(container, index, IndexReach::Lists, line, at); !st.ok())
        return fail(st.take_error());
    store_index_in_variable(interp_, in.a, std::move(container), at, std::move(index), std::move(v));
    ++f.ip;
    return true;
}

}  // namespace tesvo::vm

namespace tesvo {

// The machine lasts for this one run and keeps references to its arguments; what must outlive the
// run, such as declared variables, is kept in interp.
Status run_bytecode(Interpreter& interp, const BytecodeProgram& program, std::ostream& err, std::istream& in) {
    vm::Vm machine(interp, program, err, in);
    return machine.run();
}

}  // namespace tesvo
