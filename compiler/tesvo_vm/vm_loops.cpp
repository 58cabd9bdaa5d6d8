// Loops, try handlers, raising errors and nested indexed stores of the
// virtual machine.
#include <cmath>
#include <string>

#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_vm/evaluator.hpp"
#include "tesvo_vm/vm.hpp"
#include "tesvo_vm/vm_support.hpp"

namespace tesvo::vm {

namespace {

bool is_loop(const LoopState* s, LoopState::Kind kind, uint32_t loop_id) {
    return s && s->kind == kind && s->loop_id == loop_id;
}

}  // namespace

// The assign rule with the loop's declared type. A binding of the call's
// own scopes takes the type as it is; a global keeps a copy of it
// (set_binding), since it outlives the compiled code.
void Vm::rebind(Symbol name, Value value, const SemaType* declared) {
    if (Binding* b = interp_.find_local_binding(name)) {
        b->value = std::move(value);
        b->declared = DeclaredType(*declared);
        return;
    }
    interp_.set_binding(name, std::move(value), declared);
}

// ---- counted loops ---------------------------------------------------------------------------

void Vm::range_init(CallFrame& f, const Instruction& in) {
    CountedRange range;
    range.step = CountedRange::bound(pop(f));
    range.end = CountedRange::bound(pop(f));
    range.start = CountedRange::bound(pop(f));
    ++f.ip;
    if (!range.runs()) return;
    const Binding* outer = interp_.find_binding(in.a);
    const SemaType* declared = outer ? &outer->declared.type() : &plain_type(TypeKind::Int);
    Binding& var = interp_.declare(in.a, counter_value(range.start), declared);
    LoopState s;
    // A binding of the call's own scope stays where it is while the frame
    // runs (no block scopes); a global may move as globals are added.
    s.var = interp_.open_scope_count() > 0 ? &var : nullptr;
    s.whole = range.whole();
    s.kind = LoopState::Kind::Counted;
    s.loop_id = in.c;
    s.name = in.a;
    s.declared = declared;
    s.current = range.start;
    s.range = range;
    loops_.push_back(std::move(s));
}

void Vm::range_check(CallFrame& f, const Instruction& in) {
    LoopState* s = innermost_loop(f);
    if (!is_loop(s, LoopState::Kind::Counted, in.c)) {
        f.ip += static_cast<uint32_t>(in.offset());
        return;
    }
    if (!s->stuck && !s->range.past_end(s->current)) {
        ++f.ip;
        return;
    }
    loops_.pop_back();
    f.ip += static_cast<uint32_t>(in.offset());
}

void Vm::range_step(CallFrame& f, const Instruction& in) {
    ++f.ip;
    LoopState* s = innermost_loop(f);
    if (!is_loop(s, LoopState::Kind::Counted, in.c)) return;
    if (!s->range.advance(s->current)) {
        s->stuck = true;
        return;
    }
    step_counter(*s);
    // The loop's back jump and the check it leads to run here at once, when
    // no trace shows them (the Jump's only other effect, entering a finally
    // block, cannot happen at a RangeCheck, which no block begins with).
    const CompiledCode& code = *f.code;
    if (interp_.debug || f.ip >= code.size() || code.entries[f.ip].instruction.op != Opcode::Jump) return;
    const uint32_t dest = f.ip + static_cast<uint32_t>(code.entries[f.ip].instruction.offset());
    if (dest >= code.size() || code.entries[dest].instruction.op != Opcode::RangeCheck) return;
    f.ip = dest;
    range_check(f, code.entries[dest].instruction);
}

// The loop variable takes the counter's new value.
void Vm::step_counter(LoopState& s) {
    // Whole bounds keep the counter whole while it is exact.
    Value counter = s.whole && std::fabs(s.current) < 9e15 ? Value::integer(static_cast<int64_t>(s.current))
                                                            : counter_value(s.current);
    if (s.var) {
        s.var->value = std::move(counter);
        s.var->declared = DeclaredType(*s.declared);
        return;
    }
    rebind(s.name, std::move(counter), s.declared);
}

// ---- for-each loops ----------------------------------------------------------------------------

void Vm::each_init(CallFrame& f, const Instruction& in) {
    LoopState s;
    s.kind = LoopState::Kind::Each;
    s.loop_id = in.c;
    s.name = in.a;
    s.declared = in.b != kNone ? &f.code->types[in.b] : &plain_type(TypeKind::Unknown);
    // The items are those of the value now: the cursor holds a share of it.
    s.items = ItemCursor(pop(f));
    Value first;
    s.has_item = s.items.next(first);
    if (s.has_item) {
        Binding& var = interp_.declare(in.a, std::move(first), s.declared);
        s.var = interp_.open_scope_count() > 0 ? &var : nullptr;
    }
    loops_.push_back(std::move(s));
    ++f.ip;
}

void Vm::each_check(CallFrame& f, const Instruction& in) {
    LoopState* s = innermost_loop(f);
    const bool mine = is_loop(s, LoopState::Kind::Each, in.c);
    if (mine && s->has_item) {
        ++f.ip;
        return;
    }
    if (mine) loops_.pop_back();
    f.ip += static_cast<uint32_t>(in.offset());
}

void Vm::each_step(CallFrame& f, const Instruction& in) {
    LoopState* s = innermost_loop(f);
    if (!is_loop(s, LoopState::Kind::Each, in.c)) {
        f.ip += static_cast<uint32_t>(in.end_offset());
        return;
    }
    Value item;
    s->has_item = s->items.next(item);
    if (s->has_item) {
        if (s->var) {
            s->var->value = std::move(item);
            s->var->declared = DeclaredType(*s->declared);
        } else {
            rebind(s->name, std::move(item), s->declared);
        }
        f.ip += static_cast<uint32_t>(in.offset());
        return;
    }
    loops_.pop_back();
    f.ip += static_cast<uint32_t>(in.end_offset());
}

void Vm::loop_end(CallFrame& f, const Instruction& in) {
    if (const LoopState* s = innermost_loop(f); s && s->loop_id == in.c) loops_.pop_back();
    ++f.ip;
}

// ---- try handlers -------------------------------------------------------------------------------

void Vm::try_start(CallFrame& f, const Instruction& in) {
    TryHandler h;
    const TryRegion& region = f.code->tries[in.c];
    h.start_ip = region.start;
    h.end_ip = region.end;
    h.catch_ip = f.ip + static_cast<uint32_t>(in.offset());
    h.has_finally = in.has_finally();
    if (h.has_finally) h.finally_ip = f.ip + static_cast<uint32_t>(in.finally_offset());
    h.operand_depth = operand_count(f);
    h.loop_depth = static_cast<uint32_t>(loops_.size()) - f.loop_base;
    handlers_.push_back(std::move(h));
    ++f.ip;
}

void Vm::jump_leaving_tries(CallFrame& f, uint32_t dest) {
    while (TryHandler* h = innermost_handler(f)) {
        if (dest >= h->start_ip && dest <= h->end_ip) break;  // stays inside this try
        if (h->has_finally && h->state != HandlerState::Finally) {
            // Its finally block runs first; AfterFinally completes the jump.
            h->state = HandlerState::Finally;
            h->completion = Completion::Jump;
            h->completion_target = dest;
            h->exception.reset();
            truncate(f.operand_base + h->operand_depth);
            f.ip = h->finally_ip;
            return;
        }
        // Left for good: whatever it had pending goes with it.
        handlers_.pop_back();
    }
    f.ip = dest;
}

bool Vm::exc_raise(CallFrame& f) {
    TryHandler* h = innermost_handler(f);
    if (h && h->has_finally) {
        // No clause took the error: the finally block runs, then AfterFinally raises it.
        h->state = HandlerState::Finally;
        f.ip = h->finally_ip;
        return true;
    }
    std::unique_ptr<RuntimeError> pending;
    if (h) {
        pending = std::move(h->exception);
        handlers_.pop_back();
    }
    if (pending) return fail(std::move(*pending));
    return fail(RuntimeError::make("TQ42", "Error", "Error no capturado", 0));
}

bool Vm::after_finally(CallFrame& f) {
    TryHandler* h = innermost_handler(f);
    if (!h) {
        ++f.ip;
        return true;
    }
    const Completion kind = h->completion;
    h->completion = Completion::None;
    if (kind != Completion::None) return frame_return_step(f, kind, h->completion_target);
    if (h->exception) {
        std::unique_ptr<RuntimeError> pending = std::move(h->exception);
        handlers_.pop_back();
        return fail(std::move(*pending));
    }
    ++f.ip;
    return true;
}

bool Vm::frame_return_step(CallFrame& f, Completion kind, uint32_t target) {
    // The try whose finally block just ended.
    handlers_.pop_back();
    if (kind == Completion::Return) return do_return(f);
    jump_leaving_tries(f, target);
    return true;
}

bool Vm::raise_to_handler(RuntimeError error) {
    while (!frames_.empty()) {
        CallFrame& f = frames_.back();
        f.pending_values = 0;
        while (TryHandler* h = innermost_handler(f)) {
            const bool in_body = h->state == HandlerState::Body;
            // An error of a catch clause still runs the finally block first,
            // and replaces the error the clause was handling.
            const bool in_clause = h->state == HandlerState::Catch && h->has_finally;
            if (!in_body && !in_clause) {
                handlers_.pop_back();
                continue;
            }
            truncate(std::min(stack_.size(), size_t{f.operand_base} + h->operand_depth));
            loops_.resize(std::min(loops_.size(), size_t{f.loop_base} + h->loop_depth));
            h->exception = std::make_unique<RuntimeError>(std::move(error));
            h->completion = Completion::None;
            if (in_body) {
                h->state = HandlerState::Catch;
                f.ip = h->catch_ip;
            } else {
                h->state = HandlerState::Finally;
                f.ip = h->finally_ip;
            }
            return true;
        }
        pop_call_frame();
    }
    error_ = std::move(error);
    return false;
}

// ---- nested stores -------------------------------------------------------------------------------

bool Vm::nested_store(CallFrame& f, const Instruction& in, uint64_t line) {
    Value v = pop(f);
    // The indexes stay where they are on the stack, the container below them.
    const size_t base = take_base(f, in.c);
    const bool has_container = base > f.operand_base;
    Value container = has_container ? std::move(stack_[base - 1]) : Value();
    // The binding itself is changed when it still holds the loaded payload,
    // so the store copies nothing unless the payload is shared elsewhere.
    Binding* owner = in.a != kNoSymbol ? reclaim_binding(interp_, in.a, container) : nullptr;
    Status st = assign_nested_index(owner ? owner->value : container, stack_.data() + base, stack_.size() - base,
                                    std::move(v), line);
    truncate(has_container ? base - 1 : base);
    if (!st.ok()) return fail(st.take_error());
    if (!owner && in.a != kNoSymbol) interp_.assign_variable(in.a, std::move(container));
    ++f.ip;
    return true;
}

}  // namespace tesvo::vm
