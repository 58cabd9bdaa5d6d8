// The tree walker's state, entry points and assignments; its statements and
// expressions are the shared walker's (tesvo_runtime/tree_walker.hpp), over
// the Interpreter's scopes.
#include "tesvo_vm/evaluator.hpp"

#include <cmath>
#include <iostream>
#include <optional>
#include <string>

#include "tesvo_ast/module.hpp"
#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/compare.hpp"
#include "tesvo_runtime/console.hpp"
#include "tesvo_runtime/convert.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_vm/evaluator_internal.hpp"
#include "tesvo_vm/vm_support.hpp"

namespace tesvo {

// ---- state ----------------------------------------------------------------------

Evaluator::Evaluator(Interpreter& interp, bool trace) : Evaluator(interp, trace, *interp.err, *interp.in) {}

// Interns the names the walker compares against, so later checks compare symbols, not text. The
// streams are kept as pointers and must outlive the evaluator.
Evaluator::Evaluator(Interpreter& interp, bool trace, std::ostream& err, std::istream& in)
    : interp_(interp), trace_(trace), err_(&err), in_(&in) {
    for (int k = 0; k < 7; ++k) module_syms_[k] = interp_.symbols.intern(kLibraryModuleNames[k]);
    sym_self_ = interp_.symbols.intern("self");
    sym_init_ = interp_.symbols.intern("init");
    // Reads slot 0, so it has to follow the loop that fills the module symbols.
    sym_math_ = module_syms_[0];
    sym_E_ = interp_.symbols.intern("E");
    sym_PI_ = interp_.symbols.intern("PI");
    sym_mensaje_ = interp_.symbols.intern("mensaje");
}

// A value that already fits is returned unchanged; only the others pay for a conversion.
Result<Value> Evaluator::coerce_declared(Value value, const SemaType& declared) {
    if (coerce_keeps(value, declared)) return value;
    return coerce_to_type(std::move(value), declared, 0);
}

// Reached from coerce_into only when coerce_keeps says no, which keeps the inlined path small.
TESVO_NOINLINE bool Evaluator::coerce_slow(Value& v, const SemaType& declared) {
    return take(coerce_to_type(std::move(v), declared, 0), v);
}

// ---- public entry points -------------------------------------------------------------

Status Evaluator::run_statements(const StmtList& statements) {
    // The index doubles as the statement's position.
    for (size_t i = 0; i < statements.size(); ++i) {
        const Done d = exec(statements[i], i);
        if (d == Done::Fail) return std::move(error_);
        if (d != Done::Normal) break;
    }
    // Drops any value left by a statement that ended the run early.
    ret_ = Value();
    return {};
}

// A literal's text is made into a value once per run and then shared; the
// slot in front of the table makes the repeat evaluations a compare.
TESVO_NOINLINE Value Evaluator::string_literal_slow(const Expr::StringLit& e, LiteralSlot& slot) {
    // Keyed by the node's address, so the tree must stay alive as long as the table. Literals 4096
    // bytes apart share a slot and replace each other there, but the table still holds both
    // values.
    auto it = literals_.find(&e);
    if (it == literals_.end()) it = literals_.emplace(&e, Value::string(e.value)).first;
    slot.lit = &e;
    slot.value = it->second;
    return it->second;
}

Result<Flow> Evaluator::exec_statement(const Stmt& stmt, size_t position) {
    const Done d = exec(stmt, position);
    return to_result(d, error_, ret_);
}

// ---- declarations and assignments -----------------------------------------------------

Evaluator::Done Evaluator::exec_assign(const Stmt::Assign& s) {
    // A member target is handled first, then indices; a missing or empty index list means a plain
    // variable. A single index has its own path.
    if (s.member) return exec_member_assign(s);
    if (s.indices && !s.indices->empty()) {
        const bool ok = s.indices->size() == 1 ? assign_index(s, (*s.indices)[0]) : assign_indexed(s);
        return ok ? Done::Normal : Done::Fail;
    }
    return assign_plain(s);
}

TESVO_NOINLINE Evaluator::Done Evaluator::exec_member_assign(const Stmt::Assign& s) {
    const MemberTarget& m = *s.member;
    const Expr::Var* var = m.object.get_if<Expr::Var>();
    // Only a field of a plain variable can be assigned. Other targets fail before the right side
    // is evaluated.
    if (!var)
        return fail(member_target_error(s.span.line));
    const Symbol object = sym(*var);
    Value obj = interp_.read_variable(object);
    // A variable that holds no struct ends the statement here, with the right side not evaluated.
    if (!obj.is(ValueKind::Struct)) return Done::Normal;
    Value v;
    if (!eval(s.value, v)) return Done::Fail;
    // Both values are moved, so neither may be used afterwards. The flag tells store_member
    // whether the object is self.
    store_member(interp_, object, object == sym_self_, m.name, std::move(obj), std::move(v));
    return Done::Normal;
}

}  // namespace tesvo
