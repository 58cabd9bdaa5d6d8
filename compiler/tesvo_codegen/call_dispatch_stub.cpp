// Placeholder for the call dispatch until the built-in calls land: struct
// construction, user functions and struct methods; every other call is Void.
#include "tesvo_codegen/executor.hpp"

namespace tesvo {

bool eval_call(Executor& ex, const Expr::Call& call, Value& out) {
    out = Value();
    if (!call.callee) return true;
    if (const Expr::Var* v = call.callee->get_if<Expr::Var>()) {
        const Symbol s = ex.sym(*v);
        if (const StructDecl* d = ex.find_struct(s)) return ex.construct_struct(*d, call, out);
        if (const FunctionDecl* f = ex.find_function(s)) return ex.call_user_function(*f, call, out);
        return true;
    }
    if (const Expr::Member* m = call.callee->get_if<Expr::Member>()) {
        Value receiver;
        if (!m->target) return true;
        if (!ex.eval(*m->target, receiver)) return false;
        const Expr::Var* rv = m->target->get_if<Expr::Var>();
        const Symbol receiver_var = rv ? ex.sym(*rv) : kNoSymbol;
        if (receiver.is(ValueKind::Struct))
            return ex.call_struct_method(call, ex.sym(m->member, m->sym), std::move(receiver), receiver_var, out);
    }
    return true;
}

}  // namespace tesvo
