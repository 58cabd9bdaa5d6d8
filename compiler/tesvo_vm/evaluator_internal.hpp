// Pieces the evaluator's source files share: scope and call guards and small
// value helpers. Not for use outside tesvo_vm.
#pragma once
#include <cstdint>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/builtin_names.hpp"
#include "tesvo_runtime/engine_rules.hpp"
#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/value.hpp"
#include "tesvo_vm/evaluator.hpp"
#include "tesvo_ast/node_kinds.hpp"
#include "tesvo_ast/inline.hpp"

namespace tesvo {

// A block scope, closed on every way out.
class BlockScope {
public:
    explicit BlockScope(Evaluator& ev) : ev_(ev) { ev.open_scope(); }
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
    }
    TESVO_ALWAYS_INLINE ~CallFrame() { close(); }
    TESVO_ALWAYS_INLINE void close() {
        if (!ev_) return;
        Interpreter& in = ev_->interp_;
        in.leave_call();
        --in.call_depth;
        ev_ = nullptr;
    }
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

private:
    Evaluator* ev_;
};

RuntimeError call_depth_error(uint64_t line);

}  // namespace tesvo
