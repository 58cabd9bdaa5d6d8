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
#include "tesvo_vm/node_kinds.hpp"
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

// Values of a declared type that coerce_to_type would return unchanged; the
// common cases skip the call. One mask of value kinds per declared kind.
inline bool already_fits(const Value& v, const SemaType& declared) {
    constexpr uint32_t kAll = (uint32_t{1} << kValueKindCount) - 1;
    constexpr auto bit = [](ValueKind k) { return uint32_t{1} << static_cast<int>(k); };
    static constexpr uint32_t kFits[kTypeKindCount] = {
        bit(ValueKind::Int),     // Int
        0, 0, 0, 0, 0, 0,        // Short .. Float
        bit(ValueKind::Double),  // Double
        0, 0,                    // LongDouble, Char
        bit(ValueKind::String),  // String
        bit(ValueKind::Bool),    // Bool
        kAll, kAll, kAll,        // Void, Auto, Unknown
        kAll, kAll,              // Struct, ErrorType
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // Array .. Graph
    };
    static_assert(static_cast<int>(TypeKind::Bool) == 11 && static_cast<int>(TypeKind::Graph) == 26);
    return (kFits[static_cast<int>(declared.kind)] >> static_cast<int>(v.kind())) & 1;
}

inline bool Evaluator::coerce_into(Value& v, const SemaType& declared) {
    return already_fits(v, declared) || coerce_slow(v, declared);
}

inline bool Evaluator::eval_leaf(const Expr& expr, Value& out) {
    const Expr::Node& n = expr.node;
    switch (n.index()) {
        case kExprKind<Expr::IntLit>: out = Value::integer(std::get_if<Expr::IntLit>(&n)->value); return true;
        case kExprKind<Expr::DoubleLit>: out = Value::float64(std::get_if<Expr::DoubleLit>(&n)->value); return true;
        case kExprKind<Expr::Var>: {
            const Binding* b = interp_.find_binding(sym(*std::get_if<Expr::Var>(&n)));
            if (b) out = b->value;
            else out = Value();
            return true;
        }
        default: return eval(expr, out);
    }
}

RuntimeError call_depth_error(uint64_t line);

}  // namespace tesvo
