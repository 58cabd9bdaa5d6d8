// Indexed assignment of the tree walker: name[i] = v on texts, lists and maps,
// and name[i][j]... = v through nested lists. A variable whose payload nothing
// else shares is changed in place; otherwise its copy is changed and stored.
#include <string>

#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/methods.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_vm/evaluator.hpp"
#include "tesvo_vm/evaluator_internal.hpp"
#include "tesvo_vm/vm_support.hpp"

namespace tesvo {

bool Evaluator::assign_index(const Stmt::Assign& s, const Expr& index_expr) {
    const Symbol target = sym(s.target, s.sym);
    Value container = interp_.read_variable(target);
    Value index;
    if (!eval(index_expr, index)) return false;
    // The position is checked before the value is evaluated; a kind that
    // takes no store evaluates nothing more.
    IndexStore at;
    if (Status st = locate_index_store(container, index, IndexReach::Lists, s.span.line, at); !st.ok())
        return error(st.take_error());
    if (at.kind == IndexStore::Kind::None) return true;
    Value v;
    if (!eval(s.value, v)) return false;
    store_index_in_variable(interp_, target, std::move(container), at, std::move(index), std::move(v));
    return true;
}

bool Evaluator::assign_indexed(const Stmt::Assign& s) {
    const uint64_t line = s.span.line;
    const std::vector<Expr>& exprs = *s.indices;
    const size_t base = args_.size();
    // The index values wait on the argument stack (nested calls in them use it too).
    struct Restore {
        std::vector<Value>& stack;
        size_t base;
        ~Restore() { stack.resize(base); }
    } restore{args_, base};
    for (const Expr& e : exprs) {
        Value idx;
        if (!eval(e, idx)) return false;
        args_.push_back(std::move(idx));
    }
    Value v;
    if (!eval(s.value, v)) return false;
    Binding* b = interp_.find_binding_mut(sym(s.target, s.sym));
    Value unbound;
    // Checked before anything changes, so a failure leaves the variable as it was.
    Status st = assign_nested_index(b ? b->value : unbound, args_.data() + base, exprs.size(), std::move(v), line);
    if (!st.ok()) return error(st.take_error());
    return true;
}

}  // namespace tesvo
