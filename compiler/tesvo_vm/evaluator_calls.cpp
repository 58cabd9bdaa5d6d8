// Calls of the tree walker: module functions, collection and struct methods,
// conversions, error and collection constructors, struct constructors and user
// functions with their parameter binding, depth limit and write-back.
#include <string>

#include "tesvo_ast/module.hpp"
#include "tesvo_platform/thread.hpp"
#include "tesvo_runtime/call_protocol.hpp"
#include "tesvo_runtime/convert.hpp"
#include "tesvo_runtime/methods.hpp"
#include "tesvo_runtime/modules.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_vm/evaluator.hpp"
#include "tesvo_vm/evaluator_internal.hpp"

namespace tesvo {

// One argument list per nesting level of library calls, kept for reuse: a
// call in a loop allocates none.
class Evaluator::ArgList {
public:
    explicit ArgList(Evaluator& ev) : depth_(ev.arg_depth_), values(take(ev)) {}
    ~ArgList() {
        values.clear();
        --depth_;
    }
    ArgList(const ArgList&) = delete;
    ArgList& operator=(const ArgList&) = delete;

private:
    static std::vector<Value>& take(Evaluator& ev) {
        if (ev.arg_depth_ == ev.arg_lists_.size()) ev.arg_lists_.push_back(std::make_unique<std::vector<Value>>());
        return *ev.arg_lists_[ev.arg_depth_++];
    }
    size_t& depth_;

public:
    std::vector<Value>& values;
};


// ---- arguments ------------------------------------------------------------------------

bool Evaluator::push_args(const std::vector<Expr>& args) {
    const size_t base = args_.size();
    for (const Expr *a = args.data(), *end = a + args.size(); a != end; ++a) {
        Value v;
        if (!eval_leaf(*a, v)) {
            args_.resize(base);
            return false;
        }
        args_.push_back(std::move(v));
    }
    return true;
}

// Missing arguments take their defaults, evaluated in the caller's scopes.
TESVO_NOINLINE bool Evaluator::push_defaults(const FunctionDecl& f, size_t given, size_t base, uint64_t line) {
    for (size_t k = given; k < f.params.size(); ++k) {
        Value d;
        if (!eval_declared(f.params[k].default_value, line, d)) {
            args_.resize(base);
            return false;
        }
        args_.push_back(std::move(d));
    }
    return true;
}

bool Evaluator::eval_args(const std::vector<Expr>& args, std::vector<Value>& out) {
    out.reserve(args.size());
    for (const Expr& a : args) {
        Value v;
        if (!eval_leaf(a, v)) return false;
        out.push_back(std::move(v));
    }
    return true;
}

bool Evaluator::skip_args(const std::vector<Expr>& args) {
    for (const Expr& a : args) {
        Value v;
        if (!eval(a, v)) return false;
    }
    return true;
}

// A parameter default or a field initialiser runs before the call it belongs
// to starts (a constructor without init starts none), so the call depth does
// not bound it: a default that calls its own function would recurse on the
// host stack for ever. Those evaluations get a nesting limit of their own.
TESVO_NOINLINE bool Evaluator::eval_declared(const ExprPtr& e, uint64_t line, Value& out) {
    if (!e) {
        out = Value();
        return true;
    }
    if (call_depth_reached(declared_depth_)) return error(call_depth_error(line));
    ++declared_depth_;
    const bool ok = eval(*e, out);
    --declared_depth_;
    return ok;
}

// ---- dispatch ---------------------------------------------------------------------------

bool Evaluator::eval_call(const Expr::Call& call, Value& out) {
    const uint64_t line = call.span.line;
    const Expr* callee = call.callee.get();
    if (callee) {
        if (const Expr::Member* m = callee->get_if<Expr::Member>()) {
            if (const Expr::Var* v = m->target ? m->target->get_if<Expr::Var>() : nullptr) {
                const Symbol s = sym(*v);
                for (const Symbol module : module_syms_)
                    if (s == module) return call_module(*m, call.args, line, out);
            }
            return call_on_value(*m, call.args, line, out);
        }
        if (const Expr::Var* v = callee->get_if<Expr::Var>()) return call_named(*v, call, line, out);
        Value ignored;
        if (!eval(*callee, ignored)) return false;
    }
    out = Value();
    return skip_args(call.args);
}

TESVO_NOINLINE bool Evaluator::call_module(const Expr::Member& callee, const std::vector<Expr>& args, uint64_t line,
                                           Value& out) {
    const Symbol module = sym(*callee.target->get_if<Expr::Var>());
    size_t k = 0;
    while (module_syms_[k] != module) ++k;
    ArgList list(*this);
    std::vector<Value>& values = list.values;
    if (!eval_args(args, values)) return false;
    const Symbol fn_sym = sym(callee.member, callee.sym);
    std::vector<uint8_t>& cache = module_fn_cache_[k];
    if (fn_sym >= cache.size()) cache.resize(std::max<size_t>(interp_.symbols.limit(), size_t(fn_sym) + 1), 0);
    if (cache[fn_sym] == 0)
        cache[fn_sym] =
            static_cast<uint8_t>(static_cast<uint8_t>(lookup_module_function(kLibraryModuleNames[k], callee.member)) + 1);
    const ModuleFn fn = static_cast<ModuleFn>(cache[fn_sym] - 1);
    return take(interp_.call_module_function_on(fn, values, line), out);
}

TESVO_NOINLINE bool Evaluator::call_on_value(const Expr::Member& callee, const std::vector<Expr>& args,
                                             uint64_t line, Value& out) {
    Symbol receiver_sym = kNoSymbol;
    Value receiver;
    const Expr::Var* var = callee.target ? callee.target->get_if<Expr::Var>() : nullptr;
    if (var) {
        receiver_sym = sym(*var);
        receiver = interp_.read_variable(receiver_sym);
    } else if (!eval_opt(callee.target, receiver)) {
        return false;
    }
    const Symbol method = sym(callee.member, callee.sym);
    if (is_collection(receiver))
        return call_collection(std::move(receiver), receiver_sym, method, args, line, out);
    out = Value();
    if (receiver.is(ValueKind::Struct)) {
        StructInfo* info = struct_info(receiver.as_struct().ty);
        if (!info) return true;
        const StructInfo::Method m = method_of(*info, method, callee.member);
        if (!m.decl) return true;
        const size_t base = args_.size();
        if (!push_args(args)) return false;
        return call_method(m, *info, std::move(receiver), receiver_sym, base, line, out);
    }
    if (receiver.is(ValueKind::Error) && method == sym_mensaje_) out = Value::string(receiver.as_error().message);
    return true;
}

TESVO_NOINLINE bool Evaluator::call_collection(Value receiver, Symbol receiver_sym, Symbol method,
                                               const std::vector<Expr>& args, uint64_t line, Value& out) {
    ArgList list(*this);
    std::vector<Value>& values = list.values;
    if (!eval_args(args, values)) return false;
    const MethodName m = interp_.method_of_symbol(method);
    Binding* holder = receiver_sym != kNoSymbol ? interp_.find_binding_mut(receiver_sym) : nullptr;
    return take(call_collection_method(std::move(receiver), holder, m, values, line, *interp_.out), out);
}

TESVO_NOINLINE const Evaluator::CalleeInfo& Evaluator::resolve_callee(Symbol s, const std::string& name) {
    if (s >= callee_cache_.size()) callee_cache_.resize(std::max<size_t>(interp_.symbols.limit(), size_t(s) + 1));
    CalleeInfo& k = callee_cache_[s];
    k.callee = classify_callee(interp_, s, name);
    k.resolved = true;
    if (k.callee.kind == CalleeKind::Function) {
        const FunctionDecl& f = *k.callee.function;
        k.body_scope = needs_body_scope(f, nullptr);
        for (const Param& p : f.params) sym(p.name, p.sym);
        k.collection_params = has_collection_param(f);
    }
    return k;
}

bool Evaluator::call_named(const Expr::Var& callee, const Expr::Call& call, uint64_t line, Value& out) {
    const Symbol s = sym(callee);
    const CalleeInfo& c = callee_info(s, callee.name);
    switch (c.callee.kind) {
        case CalleeKind::Function: return call_user_function(c, call.args, line, out);
        case CalleeKind::Struct: return construct(*c.callee.structure, call, line, out);
        case CalleeKind::Cast: return call_cast(callee, call.args, line, out);
        case CalleeKind::ErrorCtor: {
            // Only the message argument is evaluated.
            Value v;
            if (!call.args.empty() && !eval(call.args[0], v)) return false;
            out = error_constructed(callee.name, call.args.empty() ? nullptr : &v);
            return true;
        }
        case CalleeKind::Collection: out = empty_collection(callee.name); return true;
        case CalleeKind::Nothing: break;
    }
    out = Value();
    return skip_args(call.args);
}

TESVO_NOINLINE bool Evaluator::call_cast(const Expr::Var& callee, const std::vector<Expr>& args, uint64_t line,
                                         Value& out) {
    // Every argument runs; the first is the one converted.
    Value first;
    for (size_t k = 0; k < args.size(); ++k) {
        Value v;
        if (!eval_leaf(args[k], v)) return false;
        if (k == 0) first = std::move(v);
    }
    return take(cast_value(callee.name, std::move(first), line), out);
}

// ---- user functions -----------------------------------------------------------------------

// A call of a user function: the arguments (and defaults) on args_, the
// parameters bound straight into the call's scope, the body, and the
// write-back of collections and structs given as plain variables.
TESVO_ALWAYS_INLINE bool Evaluator::call_user_function(const CalleeInfo& c, const std::vector<Expr>& args,
                                                       uint64_t line, Value& out) {
    // `c` lives in a cache that the arguments may grow: what is needed is read now.
    const FunctionDecl& f = *c.callee.function;
    const bool body_scope = c.body_scope;
    const bool collection_params = c.collection_params;
    const size_t base = args_.size();
    if (!push_args(args)) return false;
    const size_t given = args.size();
    const size_t count = f.params.size();
    if (given < count && !push_defaults(f, given, base, line)) return false;
    if (call_depth_reached(interp_.call_depth)) {
        args_.resize(base);
        return error(call_depth_error(line));
    }
    // A collection passed as a caller's local variable is written back to it
    // when the call ends, whatever happens, and nothing can read that variable
    // meanwhile (the callee sees only its own scopes and the globals): the
    // caller's share is dropped so the callee changes the payload in place
    // instead of copying it on every call. Not when the trace lists scopes.
    const size_t lent_base = lent_.size();
    if (collection_params && !trace_) find_lendable_args(f, args);
    CallFrameGuard frame(interp_);
    // Every parameter has a value on args_ now (extra arguments are dropped).
    size_t bound = 0;
    bool bound_ok = true;
    {
        Value* v = args_.data() + base;
        for (const Param *p = f.params.data(), *last = p + count; p != last; ++p, ++v) {
            if (!coerce_into(*v, p->ty)) {
                bound_ok = false;
                break;
            }
            bind_in_call(p->sym, std::move(*v), p->ty);
            ++bound;
        }
        args_.resize(base);
    }
    if (lent_.size() != lent_base) drop_lent_shares(f, bound, lent_base);
    const Done d = bound_ok ? run_body(f, body_scope) : Done::Fail;
    // A body that ends without emit gives Void, whatever its last statement.
    out = d == Done::Return ? std::move(ret_) : Value();

    // Collections and structs passed as plain variables go back to those
    // variables, whether the body completed or failed (the write-back runs
    // no user code, so one buffer serves every call).
    const size_t back_base = back_.size();
    const size_t n = std::min(bound, given);
    const Expr* a = args.data();
    for (size_t k = 0; k < n; ++k) {
        const Expr::Var* var = a[k].get_if<Expr::Var>();
        if (!var) continue;
        const Binding* b = interp_.find_binding(f.params[k].sym);
        if (b && passes_back(ByReference::CurrentValue, *b)) back_.emplace_back(sym(*var), b->value);
    }
    frame.close();
    if (back_.size() != back_base) write_back_args(back_base);
    return d != Done::Fail;
}

TESVO_NOINLINE void Evaluator::write_back_args(size_t base) {
    for (size_t i = base; i < back_.size(); ++i) interp_.assign_variable(back_[i].first, std::move(back_[i].second));
    back_.resize(base);
}


// Notes the caller's bindings of the arguments that are plain variables
// holding a collection, passed to a parameter of a collection type (the
// write-back target of that argument): the caller's own variables, and
// globals the callee can neither name nor reach through user code.
TESVO_NOINLINE void Evaluator::find_lendable_args(const FunctionDecl& f, const std::vector<Expr>& arg_exprs) {
    const size_t n = std::min(arg_exprs.size(), f.params.size());
    for (size_t k = 0; k < n; ++k) {
        if (!is_collection(f.params[k].ty.kind)) continue;
        const Expr::Var* v = arg_exprs[k].get_if<Expr::Var>();
        if (!v) continue;
        const Symbol s = sym(*v);
        Binding* b = interp_.find_local_binding(s);
        if (!b) {
            b = interp_.globals.find(s);
            if (b && !(is_collection(b->value) && leaves_global_alone(f, s))) b = nullptr;
        }
        if (b && is_collection(b->value)) lent_.emplace_back(k, b);
    }
}

bool Evaluator::leaves_global_alone(const FunctionDecl& f, Symbol global) {
    for (const NameCheck& c : global_checks_)
        if (c.method == &f && c.name == global) return c.named;
    // A parameter of the same name hides the global from the whole body.
    bool hidden = false;
    for (const Param& p : f.params) hidden = hidden || sym(p.name, p.sym) == global;
    BodyFacts facts;
    const bool named = mentions_variable(interp_.symbols, f.body, global, facts) && !hidden;
    const bool alone = !named && runs_only_library(f, nullptr, facts);
    global_checks_.push_back(NameCheck{&f, global, alone});
    return alone;
}


// After binding: a parameter that still holds the caller's very payload takes
// it over alone; the caller's variable gets it back through the write-back.
TESVO_NOINLINE void Evaluator::drop_lent_shares(const FunctionDecl& f, size_t bound, size_t lent_base) {
    for (size_t i = lent_base; i < lent_.size(); ++i) {
        auto [k, caller] = lent_[i];
        if (k >= bound) continue;
        const Binding* param = interp_.find_local_binding(f.params[k].sym);
        if (param && param->value.same_payload(caller->value)) caller->value = Value();
    }
    lent_.resize(lent_base);
}

TESVO_NOINLINE bool Evaluator::bind_params(const FunctionDecl& f, size_t base, bool skip_self, size_t& bound) {
    const size_t end = args_.size();
    size_t next = base;
    bool ok = true;
    for (const Param& p : f.params) {
        const Symbol ps = sym(p.name, p.sym);
        if (skip_self && ps == sym_self_) continue;
        if (next < end) {
            Value& v = args_[next++];
            if (!coerce_into(v, p.ty)) {
                ok = false;
                break;
            }
            bind_in_call(ps, std::move(v), p.ty);
        } else {
            bind_in_call(ps, Value(), p.ty);
        }
        ++bound;
    }
    args_.resize(base);
    return ok;
}

// The body's own scope would die together with the call's scope, so it can
// be left out unless a declaration at the body's top level would hide a
// parameter (or, in a method, self or a field variable): those are read back
// from the call's scope after the body.
bool Evaluator::needs_body_scope(const FunctionDecl& f, const std::vector<FieldDecl>* fields) {
    return body_needs_own_scope(interp_.symbols, f, fields, sym_self_);
}

// ---- struct methods and constructors ----------------------------------------------------------

Evaluator::StructInfo* Evaluator::struct_info(const std::string& type_name) {
    if (last_struct_ && last_struct_->decl->name == type_name) return last_struct_;
    auto it = struct_infos_.find(type_name);
    if (it == struct_infos_.end()) {
        StructInfo info;
        info.decl = interp_.find_struct(interp_.symbols.find(type_name));
        if (info.decl) info.self_type = &interp_.keep_type(SemaType::structure(type_name));
        it = struct_infos_.emplace(type_name, info).first;
    }
    if (!it->second.decl) return nullptr;
    last_struct_ = &it->second;
    return last_struct_;
}

Evaluator::StructInfo::Method Evaluator::method_info(Symbol name, const FunctionDecl* decl, const StructDecl& owner) {
    StructInfo::Method m{name, decl, false, 0, true, false};
    if (!decl) return m;
    m.body_scope = needs_body_scope(*decl, &owner.fields);
    for (const Param& p : decl->params)
        if (sym(p.name, p.sym) != sym_self_) ++m.arity;
    BodyFacts facts;
    m.uses_self = mentions_variable(interp_.symbols, decl->body, sym_self_, facts);
    m.library_only = runs_only_library(*decl, &owner, facts);
    return m;
}

// Every call of the body (collected in `facts`) is a library_call.
bool Evaluator::runs_only_library(const FunctionDecl& f, const StructDecl* owner, const BodyFacts& facts) {
    for (const Expr::Call* c : facts.calls)
        if (!library_call(*c, f, owner, facts.declared)) return false;
    return true;
}

const Evaluator::StructInfo::Method& Evaluator::method_of(StructInfo& info, Symbol name, const std::string& text) {
    for (const StructInfo::Method& m : info.methods)
        if (m.name == name) return m;
    info.methods.push_back(method_info(name, find_method(text, info.decl->methods), *info.decl));
    return info.methods.back();
}

bool Evaluator::body_names(const FunctionDecl& m, Symbol name) {
    for (const NameCheck& c : name_checks_)
        if (c.method == &m && c.name == name) return c.named;
    const bool named = mentions_variable(interp_.symbols, m.body, name);
    name_checks_.push_back(NameCheck{&m, name, named});
    return named;
}

namespace {

// The fields declared as collections hold collections.
bool collection_fields_hold_collections(const StructVal& s, const StructDecl& decl) {
    for (size_t k = 0; k < decl.fields.size(); ++k)
        if (is_collection(decl.fields[k].ty.kind) && !is_collection(s.fields[k].second)) return false;
    return true;
}

}  // namespace

// A call in the body of m that can run no user code whatever the values: a
// module function, a conversion or constructor by type name, or a method of a
// parameter or (in a method of `owner`) a field declared as a collection
// (assignments keep those collections) that the body never hides with a
// declaration of its own.
bool Evaluator::library_call(const Expr::Call& call, const FunctionDecl& m, const StructDecl* owner,
                             const std::vector<Symbol>& declared) {
    const Expr* callee = call.callee.get();
    if (!callee) return true;
    if (const Expr::Member* mem = callee->get_if<Expr::Member>()) {
        const Expr::Var* v = mem->target ? mem->target->get_if<Expr::Var>() : nullptr;
        if (!v) return false;
        const Symbol s = sym(*v);
        for (const Symbol module : module_syms_)
            if (s == module) return true;
        for (const Symbol d : declared)
            if (d == s) return false;
        for (const Param& p : m.params)
            if (sym(p.name, p.sym) == s) return is_collection(p.ty.kind);
        if (owner)
            for (const FieldDecl& fd : owner->fields)
                if (sym(fd.name, fd.sym) == s) return is_collection(fd.ty.kind);
        return false;
    }
    if (const Expr::Var* v = callee->get_if<Expr::Var>())
        return is_primitive_type_name(v->name) || is_error_kind_name(v->name) || is_collection_type_name(v->name);
    return callee->get_if<Expr::Call>() == nullptr && callee->get_if<Expr::Member>() == nullptr;
}

// Field lending. A method call on a struct variable gives every field a
// variable of its own in the call and, when the call ends, writes them back
// into the variable's record (write_back_method). Copying a field into its
// variable keeps the record's payload shared, so the first change of a
// collection field would copy the whole collection, on every call. Instead
// the fields may be moved out of the record (lent) and moved back by the
// write-back, which finds the same payload in the variable, on every way out
// of the call, an error included. That is sound only while nothing can read
// the record between the two moves, that is when all of these hold:
//  - the record's payload is held by the variable and this receiver only
//    (use count 2) and has exactly the declared fields in order;
//  - the body never names `self` (which holds the hollowed record too), and
//    no trace lists the bindings;
//  - the receiver variable is not `self` (a method on its own object, whose
//    fields are the caller's own field variables);
//  - the body cannot reach the variable: it is one of the caller's own
//    scopes (a call sees only its own scopes and the globals), or a global
//    that the body does not name while every call it makes is a library_call
//    (no user code runs that could name it), and the global's fields
//    declared as collections hold collections (so methods called on those
//    fields stay library calls).
// Returns the binding whose record lends its fields, or null: the fields are
// then copied. Decided before the call's frame hides the caller's scopes.
Binding* Evaluator::field_loan(const StructInfo::Method& method, const StructDecl& decl, const Value& receiver,
                               Symbol receiver_sym) {
    if (method.uses_self || trace_ || receiver_sym == kNoSymbol || receiver_sym == sym_self_) return nullptr;
    if (receiver.use_count() != 2 || !has_layout(receiver.as_struct(), decl)) return nullptr;
    if (Binding* b = interp_.find_local_binding(receiver_sym)) return b->value.same_payload(receiver) ? b : nullptr;
    Binding* g = interp_.globals.find(receiver_sym);
    if (g && g->value.same_payload(receiver) && method.library_only &&
        collection_fields_hold_collections(receiver.as_struct(), decl) && !body_names(*method.decl, receiver_sym))
        return g;
    return nullptr;
}

bool Evaluator::call_method(const StructInfo::Method& method, const StructInfo& info, Value receiver,
                            Symbol receiver_sym, size_t base, uint64_t line, Value& out) {
    const FunctionDecl& m = *method.decl;
    // Missing arguments take their parameters' defaults, evaluated in the
    // caller's scopes as for a function call (the checker accepts such calls).
    if (args_.size() - base < method.arity) {
        const size_t given = args_.size() - base;
        size_t k = 0;
        for (const Param& p : m.params) {
            if (sym(p.name, p.sym) == sym_self_ || k++ < given) continue;
            Value d;
            if (!eval_declared(p.default_value, line, d)) {
                args_.resize(base);
                return false;
            }
            args_.push_back(std::move(d));
        }
    }
    if (call_depth_reached(interp_.call_depth)) {
        args_.resize(base);
        return error(call_depth_error(line));
    }
    const StructDecl& decl = *info.decl;
    const std::vector<FieldDecl>& fields = decl.fields;

    Binding* owner = field_loan(method, decl, receiver, receiver_sym);
    if (receiver_sym == sym_self_ && !trace_)  // the trace lists every open scope
        drop_overwritten_fields(fields, [this](const FieldDecl& fd) {
            return interp_.find_local_binding(sym(fd.name, fd.sym));
        });
    CallFrameGuard frame(interp_);
    // `self` takes the receiver itself; `entry`, a share held until the
    // write-back, keeps the record alive, so the receiver variable still
    // holding that very record afterwards means it is the one read here.
    Value entry = receiver;
    bind_in_call(sym_self_, std::move(receiver), *info.self_type);
    bool entry_layout = false;  // the record has exactly the declared fields, in order
    if (owner) {
        // The fields are lent (see field_loan): moved out of the record that
        // the variable, `self` and `entry` hold, past its copy-on-write.
        std::vector<std::pair<std::string, Value>>& own =
            ValueInternals::box<detail::StructBox>(owner->value)->s.fields;
        for (size_t k = 0; k < fields.size(); ++k)
            bind_in_call(sym(fields[k].name, fields[k].sym), std::move(own[k].second), fields[k].ty);
        entry_layout = true;
    } else {
        const StructVal& self = entry.as_struct();
        entry_layout = self.fields.size() == fields.size();
        for (size_t k = 0; k < fields.size(); ++k) {
            const FieldDecl& fd = fields[k];
            const Value* v = nullptr;
            if (k < self.fields.size() && self.fields[k].first == fd.name) {
                v = &self.fields[k].second;
            } else {
                entry_layout = false;
                v = self.field(fd.name);
            }
            bind_in_call(sym(fd.name, fd.sym), v ? Value(*v) : scalar_default(fd.ty), fd.ty);
        }
    }
    size_t bound = 0;
    const Done d = bind_params(m, base, true, bound) ? run_body(m, method.body_scope) : Done::Fail;
    out = d == Done::Return ? std::move(ret_) : Value();
    // The body changed the struct through its field variables.
    const size_t values = field_values_.size();
    for (const FieldDecl& fd : fields) field_values_.push_back(interp_.read_variable(fd.sym));
    frame.close();
    if (receiver_sym != kNoSymbol) write_back_method(decl, receiver_sym, values, entry, entry_layout);
    field_values_.resize(values);
    return d != Done::Fail;
}

TESVO_NOINLINE void Evaluator::write_back_method(const StructDecl& decl, Symbol receiver_sym, size_t base,
                                                 Value& entry, bool entry_layout) {
    write_back_receiver(interp_, decl, receiver_sym, sym_self_, field_values_.data() + base, entry, entry_layout);
}

Symbol Evaluator::ctor_temp_symbol(const Expr::Call& call, const std::string& type_name, uint64_t line) {
    auto it = ctor_temps_.find(&call);
    if (it != ctor_temps_.end()) return it->second;
    const Symbol s = interp_.symbols.intern("__tesvo_ctor_" + type_name + "_" + std::to_string(line));
    ctor_temps_.emplace(&call, s);
    return s;
}

TESVO_NOINLINE bool Evaluator::construct(const StructDecl& d, const Expr::Call& call, uint64_t line, Value& out) {
    const FunctionDecl* init = find_init_method(d.methods);
    StructVal fresh;
    fresh.ty = d.name;
    fresh.fields.reserve(d.fields.size());
    for (size_t k = 0; k < d.fields.size(); ++k) {
        const FieldDecl& fd = d.fields[k];
        Value v;
        if (!init && k < call.args.size()) {
            if (!eval(call.args[k], v)) return false;
        } else if (k < d.field_inits.size() && d.field_inits[k]) {
            if (!eval_declared(d.field_inits[k], line, v)) return false;
        } else {
            v = scalar_default(fd.ty);
        }
        fresh.set_field(fd.name, std::move(v));
    }
    if (!init) {
        out = Value::structure(std::move(fresh));
        return true;
    }

    // The instance lives in a temporary variable while init runs, so that the
    // method's receiver write-back has somewhere to go.
    const Symbol temp = ctor_temp_symbol(call, d.name, line);
    StructInfo* info = struct_info(d.name);
    static const std::string init_name = "init";
    const StructInfo::Method m = method_of(*info, sym_init_, init_name);
    Value instance = Value::structure(fresh);
    interp_.set_binding(temp, instance, info->self_type);
    const size_t base = args_.size();
    if (!push_args(call.args)) return false;
    Value ignored;
    if (!call_method(m, *info, std::move(instance), temp, base, line, ignored)) return false;
    Value after = interp_.read_variable(temp);
    if (!after.is(ValueKind::Struct)) out = Value::structure(std::move(fresh));
    else if (after.as_struct().ty == d.name) out = std::move(after);
    else out = Value::structure(d.name, after.as_struct().fields);
    return true;
}

}  // namespace tesvo
