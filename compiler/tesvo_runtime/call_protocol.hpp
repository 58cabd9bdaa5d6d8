// The call protocol every executor follows: the depth limit and its TQ92
// error, the frame of one running user call, which parameters go back to the
// caller's variables, the write-back of a struct method's receiver, and the
// one path of a collection method call on a variable.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/inline.hpp"
#include "tesvo_platform/thread.hpp"
#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/methods.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

// A user call made while this many are running fails with TQ92.
inline constexpr uint64_t kMaxCallDepth = 5000;

// TQ92 "ErrorMemoria" "Desbordamiento de pila (recursión infinita)".
RuntimeError call_depth_error(uint64_t line);

// Whether a nesting of `depth` may not go one deeper: the limit is reached,
// or the host stack is nearly used up (deep expressions inside each call).
inline bool call_depth_reached(uint64_t depth) { return depth >= kMaxCallDepth || stack_nearly_exhausted(); }

// One running user call: the depth raised, a call boundary with the call's own
// scope. close() (or the destructor, on every way out) closes the boundary and
// lowers the depth; write-backs into the caller come after it. `State` is an
// executor's state with `call_depth`, `enter_call()` and `leave_call()`.
template <class State>
class BasicCallFrameGuard {
public:
    explicit BasicCallFrameGuard(State& state) : state_(&state) {
        ++state.call_depth;
        state.enter_call();
    }
    TESVO_ALWAYS_INLINE ~BasicCallFrameGuard() { close(); }
    TESVO_ALWAYS_INLINE void close() {
        if (!state_) return;
        state_->leave_call();
        --state_->call_depth;
        state_ = nullptr;
    }
    BasicCallFrameGuard(const BasicCallFrameGuard&) = delete;
    BasicCallFrameGuard& operator=(const BasicCallFrameGuard&) = delete;

private:
    State* state_;
};
using CallFrameGuard = BasicCallFrameGuard<Interpreter>;

// Which parameters given a plain variable go back to that variable when the
// call ends: the tree walkers look at the parameter's value when the body
// ends (a collection or a struct), the bytecode machine at its declared type
// (a collection type or a struct type; never an error type).
enum class ByReference : uint8_t { CurrentValue, DeclaredType };

inline bool passes_back(ByReference policy, const Binding& param) {
    if (policy == ByReference::CurrentValue) return is_collection(param.value) || param.value.is(ValueKind::Struct);
    return is_collection(param.declared.kind) || param.declared.is(TypeKind::Struct);
}

// True when the record has exactly the declared fields, in declaration
// order; has_fields_in_order checks only the fields, for a record already
// known to be of the declaration's type.
bool has_fields_in_order(const StructVal& s, const StructDecl& decl);
inline bool has_layout(const StructVal& s, const StructDecl& decl) {
    return s.ty == decl.name && has_fields_in_order(s, decl);
}

// Stores the fields a method of `decl` ended with (`fields`, one per declared
// field, taken) into the receiver variable, in the caller's view. `entry` is
// the record the method started from, held until now (with whether it had
// the declared layout): a variable still holding it, or any record of the
// declared layout, is filled in place; otherwise the variable gets a new
// struct. When the receiver is `self` (a method called on its own object),
// the caller's field variables follow too: with the field's declared type
// (the tree walker), or keeping the type the caller's variable of that name
// already has (the bytecode machine).
enum class FieldMirror { FieldType, ExistingType };
void write_back_receiver(Interpreter& interp, const StructDecl& decl, Symbol receiver, Symbol self, Value* fields,
                         Value& entry, bool entry_layout, FieldMirror mirror = FieldMirror::FieldType);

// A method called on `self` starts from the record `self` holds, and its
// write-back overwrites the calling method's field variables on every way
// out, a failure included; nothing reads them while it runs (a call sees only
// its own scopes and the globals). Their values are dropped for that time, so
// that a recursion through self keeps one changed copy of a collection field
// rather than one per level. `hidden(symbol)` gives the caller's binding of a
// name when no call can see it (null otherwise), the one the write-back
// overwrites first; call it before the method's frame opens.
template <class Fields, class Hidden>
void drop_overwritten_fields(const Fields& fields, Hidden&& hidden) {
    for (const auto& fd : fields)
        if (Binding* b = hidden(fd)) b->value = Value();
}

// receiver.method(args), where `holder` is the binding of the variable the
// receiver was read from (null when it came from no variable), looked up
// after the arguments ran. When that variable still holds the receiver's
// payload, the method works on the binding itself, which copies nothing
// unless another value shares the payload; otherwise it changes the receiver
// and a successful changing method stores it into the binding (without one
// the change is lost). A failing method changes nothing.
Result<Value> call_collection_method(Value receiver, Binding* holder, MethodName method, std::vector<Value>& args,
                                     uint64_t line, std::ostream& out, MethodSet set = MethodSet::Library);

}  // namespace tesvo
