// Pieces the evaluator's source files share: scope and call guards and small
// value helpers. Not for use outside tesvo_vm.
#pragma once
#include <cstdint>

#include "tesvo_ast/ast.hpp"
#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/value.hpp"
#include "tesvo_vm/evaluator.hpp"

// Handlers of the rarer node kinds stay out of the dispatchers, so the frames
// on the recursive path (dispatch, calls, blocks) keep small.
#if defined(__GNUC__) || defined(__clang__)
#define TESVO_NOINLINE [[gnu::noinline]]
#else
#define TESVO_NOINLINE
#endif

namespace tesvo {

// A block scope, closed on every way out.
class BlockScope {
public:
    explicit BlockScope(Evaluator& ev) : ev_(ev) { ev.open_scope(); }
    // The scope of a block with these statements.
    BlockScope(Evaluator& ev, const StmtList& statements) : ev_(ev) { ev.open_scope(statements); }
    ~BlockScope() { ev_.close_scope(); }
    BlockScope(const BlockScope&) = delete;
    BlockScope& operator=(const BlockScope&) = delete;

private:
    Evaluator& ev_;
};

// One running user call: the depth raised, a call boundary with the call's own
// scope. close() (or the destructor, on every way out) closes the boundary and
// lowers the depth; write-backs into the caller come after it.
class CallFrame {
public:
    explicit CallFrame(Evaluator& ev) : ev_(&ev) {
        Interpreter& in = ev.interp_;
        ++in.call_depth;
        in.enter_call();
        in.scopes.back() = ev.take_spare_scope();
        own_ = in.scopes.size();
    }
    ~CallFrame() { close(); }
    void close() {
        if (!ev_) return;
        Interpreter& in = ev_->interp_;
        if (in.scopes.size() == own_) ev_->recycle_scope(in.scopes.back());
        in.leave_call();
        --in.call_depth;
        ev_ = nullptr;
    }
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

private:
    Evaluator* ev_;
    size_t own_ = 0;  // scopes.size() while only the call's own scope is open
};

inline bool is_true(const Value& v) { return v.is(ValueKind::Bool) && v.as_bool(); }

// True when both hold the very same payload box (not merely equal contents).
inline bool same_payload(const Value& a, const Value& b) {
    return a.kind() == b.kind() && a.is_heap() &&
           ValueInternals::box<detail::Box>(a) == ValueInternals::box<detail::Box>(b);
}

// Array ... Graph.
inline bool is_collection(const Value& v) {
    return v.kind() >= ValueKind::Array && v.kind() <= ValueKind::Graph;
}

// The value a struct field starts with when nothing else gives it one.
Value field_default(const SemaType& type);

RuntimeError call_depth_error(uint64_t line);

}  // namespace tesvo
