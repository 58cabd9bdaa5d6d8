// Placeholder for the call dispatch until the built-in calls land: every call is Void.
#include "tesvo_codegen/executor.hpp"

namespace tesvo {

bool eval_call(Executor&, const Expr::Call&, Value& out) {
    out = Value();
    return true;
}

}  // namespace tesvo
