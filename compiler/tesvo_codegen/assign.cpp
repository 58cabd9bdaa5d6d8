// The executor's assignments: plain (converted to the variable's declared
// type), indexed (one index into any sequence, text or Map, or a path through
// nested lists, the value converted to the element type) and member.
#include <string>

#include "tesvo_codegen/executor.hpp"
#include "tesvo_codegen/executor_internal.hpp"
#include "tesvo_runtime/engine_rules.hpp"

namespace tesvo {

Executor::Done Executor::exec_assign(const Stmt::Assign& s) {
    if (s.member) return assign_member(s);
    if (s.indices && !s.indices->empty()) return assign_indexed(s);
    return assign_plain(s);
}

TESVO_NOINLINE Executor::Done Executor::assign_indexed(const Stmt::Assign& s) {
    const uint64_t line = s.span.line;
    const Symbol target = sym(s.target, s.sym);
    const std::vector<Expr>& index_exprs = *s.indices;
    const size_t count = index_exprs.size();
    const size_t base = args_.size();
    // The index values wait on args_ (a call among them may use it above them).
    struct Release {
        std::vector<Value>& stack;
        size_t base;
        ~Release() { stack.resize(base); }
    } release{args_, base};
    for (const Expr& e : index_exprs) {
        Value i;
        if (!eval(e, i)) return Done::Fail;
        args_.push_back(std::move(i));
    }
    const Binding* declared = lookup(target);
    const SemaType* elem = declared ? element_type_at(declared->declared.type(), count) : nullptr;
    Value v;
    if (!eval(s.value, v)) return Done::Fail;
    if (elem && !coerce_into(v, *elem)) return Done::Fail;
    // The variable is changed where it is stored: its payload is copied only
    // when something else shares it, and a failed store changes nothing.
    Binding* b = lookup(target);
    if (!b) return Done::Normal;
    Status st = count == 1
                    ? store_at_index(b->value, args_[base], std::move(v), IndexReach::Sequences, line)
                    : assign_nested_index(b->value, args_.data() + base, count, std::move(v), line);
    if (!st.ok()) return fail_done(st.take_error());
    return Done::Normal;
}

TESVO_NOINLINE Executor::Done Executor::assign_member(const Stmt::Assign& s) {
    const MemberTarget& m = *s.member;
    const Expr::Var* var = m.object.get_if<Expr::Var>();
    if (!var) return fail_done(member_target_error(s.span.line));
    const Symbol object = sym(*var);
    Value obj = read_variable(object);
    if (!obj.is(ValueKind::Struct)) return Done::Normal;
    Value v;
    if (!eval(s.value, v)) return Done::Fail;
    const bool mirror = object == sym_self_;
    Value field_copy = mirror ? v : Value();
    Binding* b = lookup(object);
    if (b && b->value.same_payload(obj)) {
        // Nothing replaced the struct meanwhile: change the binding's own
        // payload, uncopied when it is no longer shared.
        obj = Value();
        b->value.struct_mut().set_field(m.name, std::move(v));
    } else {
        obj.struct_mut().set_field(m.name, std::move(v));
        assign_keeping_type(object, std::move(obj));
    }
    // Inside a method the fields are variables too: keep them in step.
    if (mirror) assign_keeping_type(symbols.intern(m.name), std::move(field_copy));
    return Done::Normal;
}

}  // namespace tesvo
