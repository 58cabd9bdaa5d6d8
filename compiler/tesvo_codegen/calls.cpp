// The executor's calls of user functions and struct methods and its struct
// constructors: the depth guard, parameter binding with conversion, the body,
// write-back of collections and structs passed as plain variables, and the
// receiver written back with the self mirror.
#include <algorithm>
#include <string>

#include "tesvo_codegen/executor.hpp"
#include "tesvo_codegen/executor_internal.hpp"
#include "tesvo_ast/builtin_names.hpp"
#include "tesvo_runtime/call_protocol.hpp"
#include "tesvo_ast/symbol_binding.hpp"

namespace tesvo {

namespace {

// Drops the values above `base` (a call has few: popping them beats resize).
void drop_to(std::vector<Value>& values, size_t base) {
    while (values.size() > base) values.pop_back();
}

// Drops the argument values above `base` on every way out.
struct ArgRelease {
    std::vector<Value>& args;
    size_t base;
    ~ArgRelease() { drop_to(args, base); }
};

Symbol var_symbol(Executor& ex, const Expr& e) {
    const Expr::Var* v = e.get_if<Expr::Var>();
    return v ? ex.sym(*v) : kNoSymbol;
}

}  // namespace

bool Executor::depth_exhausted() const { return call_depth_reached(call_depth); }

bool Executor::push_args(const std::vector<Expr>& args) {
    const size_t base = args_.size();
    for (const Expr& a : args) {
        Value v;
        if (!eval(a, v)) {
            drop_to(args_, base);
            return false;
        }
        args_.push_back(std::move(v));
    }
    return true;
}

// A parameter default or a field initialiser runs before the call it belongs
// to raises the depth, so a default that calls its own function would recurse
// without end: those evaluations get a nesting limit of their own.
TESVO_NOINLINE bool Executor::eval_declared(const ExprPtr& e, uint64_t line, Value& out) {
    if (!e) {
        out = Value();
        return true;
    }
    if (call_depth_reached(declared_depth_)) return fail(call_depth_error(line));
    ++declared_depth_;
    const bool ok = eval(*e, out);
    --declared_depth_;
    return ok;
}

bool Executor::bind_params(const FunctionDecl& f, size_t base, bool skip_self) {
    size_t k = base;
    const size_t end = args_.size();
    for (const Param& p : f.params) {
        const Symbol s = sym(p.name, p.sym);
        if (skip_self && s == sym_self_) continue;
        Value v;
        if (k < end) {
            v = std::move(args_[k++]);
            if (!coerce_into(v, p.ty)) return false;
        }
        declare(s, std::move(v), &p.ty);
    }
    return true;
}

// Missing arguments take their parameter's default, evaluated in the
// caller's scopes (a method's `self` takes no argument).
bool Executor::push_defaults(const FunctionDecl& f, size_t written, bool skip_self, uint64_t line) {
    if (!skip_self && written >= f.params.size()) return true;
    size_t k = 0;
    for (const Param& p : f.params) {
        if (skip_self && sym(p.name, p.sym) == sym_self_) continue;
        if (k++ < written) continue;
        Value d;
        if (!eval_declared(p.default_value, line, d)) return false;
        args_.push_back(std::move(d));
    }
    return true;
}

// The visible binding of a name when no call can see it: a local of the
// current call or of a block, not of the top-level scope.
Binding* Executor::hidden_local(Symbol s) { return s == kNoSymbol ? nullptr : scopes.find_local(s); }

// ---- functions ---------------------------------------------------------------------------

Executor::FunctionFacts Executor::function_facts(const FunctionDecl& f) {
    return FunctionFacts{&f, body_needs_own_scope(symbols, f, nullptr, sym_self_), has_collection_param(f)};
}

TESVO_NOINLINE const Executor::FunctionFacts& Executor::learn_function_facts(const FunctionDecl& f, Symbol name) {
    if (name >= body_scopes_.size()) body_scopes_.resize(std::max<size_t>(symbols.limit(), size_t(name) + 1));
    FunctionFacts& known = body_scopes_[name];
    known = function_facts(f);
    return known;
}

void Executor::note_lent_args(const std::vector<Param>& params, const std::vector<Expr>& args, size_t base) {
    const size_t n = std::min(params.size(), args.size());
    for (size_t pos = 0; pos < n; ++pos) {
        if (!is_collection(params[pos].ty.kind) || !is_collection(args_[base + pos])) continue;
        const Expr::Var* v = args[pos].get_if<Expr::Var>();
        if (!v) continue;
        Binding* b = hidden_local(sym(*v));
        if (b && b->value.same_payload(args_[base + pos])) lent_.emplace_back(b, pos);
    }
}

// args_ from `base` on holds the argument values (the written ones, then
// the defaults); lent_ from `lent_base` on, the caller bindings whose
// collections the call takes over once its parameters are bound. Both are
// back at those sizes on every way out.
TESVO_ALWAYS_INLINE bool Executor::run_function(const FunctionDecl& f, bool body_scope, size_t base, const std::vector<Expr>* arg_exprs,
                            const std::vector<Symbol>* arg_refs, size_t lent_base, uint64_t line,
                            Value& out) {
    if (depth_exhausted()) {
        drop_to(args_, base);
        lent_.resize(lent_base);
        return fail(call_depth_error(line));
    }
    ExecCall frame(*this);
    // The parameters straight into the call's scope: converted, then bound;
    // a failed conversion leaves the rest unbound.
    bool bound = true;
    {
        Value* v = args_.data() + base;
        const size_t given = args_.size() - base;
        size_t k = 0;
        for (const Param *p = f.params.data(), *last = p + f.params.size(); p != last; ++p, ++k) {
            if (k < given && !coerce_into(v[k], p->ty)) {
                bound = false;
                break;
            }
            Binding& b = scopes.put_innermost(sym(p->name, p->sym));
            b.value = k < given ? std::move(v[k]) : Value();
            b.declared = DeclaredType(p->ty);
        }
    }
    drop_to(args_, base);
    if (lent_.size() != lent_base) {
        if (bound) {
            for (size_t k = lent_base; k < lent_.size(); ++k) {
                const auto [b, i] = lent_[k];
                const Binding* pb = scopes.find_visible(sym(f.params[i].name, f.params[i].sym));
                if (pb && b->value.same_payload(pb->value)) b->value = Value();
            }
        }
        lent_.resize(lent_base);
    }
    const Done d = !bound ? Done::Fail : body_scope ? block(f.body) : list(f.body);

    // Collections and structs passed as plain variables go back to those
    // variables with the parameter's current value, read from the call's own
    // scope only (an unbound parameter writes nothing).
    const size_t written = arg_refs ? arg_refs->size() : arg_exprs ? arg_exprs->size() : 0;
    const size_t wb_base = writebacks_.size();
    for (size_t i = 0; i < written && i < f.params.size(); ++i) {
        const Symbol target = arg_refs ? (*arg_refs)[i] : var_symbol(*this, (*arg_exprs)[i]);
        if (target == kNoSymbol) continue;
        Binding* pb = scopes.find_visible(sym(f.params[i].name, f.params[i].sym));
        if (pb && passes_back(ByReference::CurrentValue, *pb)) writebacks_.emplace_back(target, pb->value);
    }
    frame.close();
    if (writebacks_.size() != wb_base) {
        for (size_t i = wb_base; i < writebacks_.size(); ++i)
            assign_keeping_type(writebacks_[i].first, std::move(writebacks_[i].second));
        writebacks_.resize(wb_base);
    }

    if (d == Done::Fail) return false;
    if (d == Done::Return) out = std::move(ret_);
    else out = Value();  // a body that ends without emit gives Void
    return true;
}

bool Executor::call_user_function(const FunctionDecl& f, const Expr::Call& call, Value& out) {
    const Expr::Var* callee = call.callee ? call.callee->get_if<Expr::Var>() : nullptr;
    if (callee) return call_named_function(f, sym(*callee), call, out);
    const FunctionFacts facts = function_facts(f);
    const size_t base = args_.size();
    if (!push_args(call.args)) return false;
    if (!push_defaults(f, call.args.size(), false, call.span.line)) {
        drop_to(args_, base);
        return false;
    }
    const size_t lent_base = lent_.size();
    if (facts.collection_params) note_lent_args(f.params, call.args, base);
    return run_function(f, facts.own_scope, base, &call.args, nullptr, lent_base, call.span.line, out);
}

bool Executor::call_named_function(const FunctionDecl& f, Symbol name, const Expr::Call& call, Value& out) {
    const FunctionFacts facts = named_function_facts(f, name);
    const size_t base = args_.size();
    if (!push_args(call.args)) return false;
    if (call.args.size() < f.params.size() && !push_defaults(f, call.args.size(), false, call.span.line)) {
        drop_to(args_, base);
        return false;
    }
    // Collections given as plain local variables to collection parameters:
    // the caller's share is dropped once the parameters are bound (the
    // callee cannot see those variables, and the write-back returns them),
    // so the callee changes them without copying.
    const size_t lent_base = lent_.size();
    if (facts.collection_params) note_lent_args(f.params, call.args, base);
    return run_function(f, facts.own_scope, base, &call.args, nullptr, lent_base, call.span.line, out);
}

Result<Value> Executor::call_function(const FunctionDecl& f, std::vector<Value> args,
                                      const std::vector<Symbol>& arg_refs, uint64_t line) {
    const size_t base = args_.size();
    ArgRelease release{args_, base};
    for (Value& v : args) args_.push_back(std::move(v));
    Value out;
    if (!run_function(f, function_facts(f).own_scope, base, nullptr, &arg_refs, lent_.size(), line, out))
        return std::move(error_);
    return out;
}

// ---- methods -------------------------------------------------------------------------------

const SemaType& Executor::struct_type(const std::string& name) {
    for (const auto& [n, t] : struct_types_)
        if (*n == name) return *t;
    const SemaType& t = keep_type(SemaType::structure(name));
    struct_types_.emplace_back(&t.name, &t);
    return t;
}

Executor::MethodEntry Executor::method_facts(const StructDecl* owner, Symbol name, const FunctionDecl* m) {
    MethodEntry e{owner, name, m};
    if (owner) {
        e.self_type = &struct_type(owner->name);
        e.unique_fields = true;
        for (size_t i = 0; i < owner->fields.size(); ++i)
            for (size_t j = 0; j < i; ++j) e.unique_fields = e.unique_fields && owner->fields[i].name != owner->fields[j].name;
    }
    if (!m) return e;
    static const std::vector<FieldDecl> kNoFields;
    e.own_scope = body_needs_own_scope(symbols, *m, owner ? &owner->fields : &kNoFields, sym_self_);
    e.uses_self = mentions_variable(symbols, m->body, sym_self_);
    for (const Param& p : m->params)
        if (sym(p.name, p.sym) != sym_self_) ++e.arity;
    return e;
}

bool Executor::call_struct_method(const Expr::Call& call, Symbol method, Value receiver, Symbol receiver_var,
                                  Value& out) {
    const StructDecl* decl = receiver.is(ValueKind::Struct) ? find_struct(receiver.as_struct().ty) : nullptr;
    if (!decl) {
        out = Value();
        return true;
    }
    const MethodEntry& m = method_entry(*decl, method);
    if (!m.method) {
        out = Value();
        return true;
    }
    return invoke_method(m, std::move(receiver), receiver_var, call, out);
}

bool Executor::call_user_method(const FunctionDecl& method, Value receiver, Symbol receiver_var,
                                const Expr::Call& call, Value& out) {
    const StructDecl* decl = receiver.is(ValueKind::Struct) ? find_struct(receiver.as_struct().ty) : nullptr;
    MethodEntry m = decl ? method_entry(*decl, sym(method.name)) : MethodEntry{nullptr, kNoSymbol, nullptr};
    if (m.method != &method) m = method_facts(decl, sym(method.name), &method);
    return invoke_method(m, std::move(receiver), receiver_var, call, out);
}

// The written arguments, then the defaults of the missing parameters (in
// the caller's scopes), then the method; a receiver that is no Struct gives
// Void once the arguments ran.
bool Executor::invoke_method(const MethodEntry& m, Value receiver, Symbol receiver_var, const Expr::Call& call,
                             Value& out) {
    const size_t base = args_.size();
    if (!push_args(call.args)) return false;
    if (call.args.size() < m.arity && !push_defaults(*m.method, call.args.size(), true, call.span.line)) {
        drop_to(args_, base);
        return false;
    }
    if (!receiver.is(ValueKind::Struct)) {
        drop_to(args_, base);
        out = Value();
        return true;
    }
    return run_method(m, std::move(receiver), receiver_var, base, call.span.line, out);
}

Result<Value> Executor::call_method(const FunctionDecl& method, std::string_view struct_name,
                                    std::vector<std::pair<std::string, Value>> receiver_fields, Symbol receiver_var,
                                    std::vector<Value> args, uint64_t line) {
    const size_t base = args_.size();
    ArgRelease release{args_, base};
    for (Value& v : args) args_.push_back(std::move(v));
    std::string name(struct_name);
    const StructDecl* decl = find_struct(name);
    const MethodEntry m = method_facts(decl, sym(method.name), &method);
    Value out;
    if (!run_method(m, Value::structure(std::move(name), std::move(receiver_fields)), receiver_var, base, line, out))
        return std::move(error_);
    return out;
}

// The receiver variable's share of the receiver, dropped while the method
// runs when no code of the call can see that variable (it is no top-level
// variable: a call sees only its own scopes and those), so that the record
// the method ends with is changed in place rather than copied.
Binding* Executor::lend_receiver(Symbol receiver_var, const Value& receiver) {
    Binding* b = hidden_local(receiver_var);
    if (!b || !b->value.same_payload(receiver)) return nullptr;
    b->value = Value();
    return b;
}

bool Executor::run_method(const MethodEntry& m, Value receiver, Symbol receiver_var, size_t base, uint64_t line,
                          Value& out) {
    ArgRelease release{args_, base};
    if (depth_exhausted()) return fail(call_depth_error(line));
    static const std::vector<FieldDecl> kNoFields;
    const StructDecl* decl = m.owner;
    const std::vector<FieldDecl>& field_decls = decl ? decl->fields : kNoFields;
    // The receiver variable's binding when it lends the record: no code of
    // the call can reach it, so it is the one written back afterwards.
    Binding* const lender = lend_receiver(receiver_var, receiver);
    if (receiver_var == sym_self_)
        drop_overwritten_fields(field_decls, [this](const FieldDecl& fd) { return hidden_local(sym(fd.name, fd.sym)); });
    // The receiver's type is the owner's (the name it was found by); only
    // a receiver of no registered struct keeps its own name.
    std::string unregistered_name;
    if (!decl) unregistered_name = receiver.as_struct().ty;
    const SemaType& self_type = decl ? *m.self_type : struct_type(unregistered_name);
    ExecCall frame(*this);
    // Every caller found the declaration by the receiver's type name.
    const bool laid_out = decl && has_fields_in_order(receiver.as_struct(), *decl);
    // Lent fields: when this call holds the only share of the record and the
    // body never names `self`, nothing can read the record until the fields
    // go back, so they move into their variables (a collection field is then
    // changed in place, not copied on every call).
    const bool lent = laid_out && m.unique_fields && !m.uses_self && receiver.use_count() == 1;
    // Every declared field as a variable of its own name (a receiver without
    // it gets the field type's default), then self.
    if (lent) {
        StructVal& rec = receiver.struct_mut();
        for (size_t i = 0; i < field_decls.size(); ++i) {
            const FieldDecl& fd = field_decls[i];
            declare(sym(fd.name, fd.sym), std::move(rec.fields[i].second), &fd.ty);
        }
    } else {
        for (size_t i = 0; i < field_decls.size(); ++i) {
            const FieldDecl& fd = field_decls[i];
            const Value* f = laid_out ? &receiver.as_struct().fields[i].second : receiver.as_struct().field(fd.name);
            declare(sym(fd.name, fd.sym), f ? Value(*f) : default_value(fd.ty), &fd.ty);
        }
    }
    // The call's scope stays open until frame.close(), and so does this binding.
    Binding& self = declare(sym_self_, std::move(receiver), &self_type);
    const bool bound = bind_params(*m.method, base, true);
    drop_to(args_, base);
    const Done d = !bound ? Done::Fail : m.own_scope ? block(m.method->body) : list(m.method->body);

    // The field variables as the method left them, in a record of the
    // declared fields: the one self holds when it still has their layout
    // (no copy when nothing else shares it), else a new one.
    Value result;
    bool positional = false;  // record field k is declared field k
    if (lent) {
        // Nothing named self, so it holds the hollowed record still.
        result = std::move(self.value);
        positional = true;
    } else if (decl && self.value.is(ValueKind::Struct) && has_layout(self.value.as_struct(), *decl)) {
        result = std::move(self.value);
        positional = m.unique_fields;
    } else {
        std::vector<std::pair<std::string, Value>> fresh;
        fresh.reserve(field_decls.size());
        for (const FieldDecl& fd : field_decls) {
            bool seen = false;
            for (const auto& entry : fresh) seen = seen || entry.first == fd.name;
            if (!seen) fresh.emplace_back(fd.name, Value());
        }
        positional = m.unique_fields;
        result = Value::structure(decl ? decl->name : unregistered_name, std::move(fresh));
    }
    StructVal& rec = result.struct_mut();
    for (size_t i = 0; i < field_decls.size(); ++i) {
        const FieldDecl& fd = field_decls[i];
        Binding* b = scopes.find_visible(sym(fd.name, fd.sym));
        Value* slot = positional ? &rec.fields[i].second : rec.field_mut(fd.name);
        if (!slot) continue;
        // The call's bindings go when its scope closes: with distinct names
        // each is read once, so its value can move.
        if (!b) *slot = Value();
        else if (m.unique_fields) *slot = std::move(b->value);
        else *slot = b->value;
    }
    frame.close();
    if (receiver_var != kNoSymbol) {
        if (receiver_var == sym_self_) {
            // The calling method's field variables see what this one left.
            for (size_t i = 0; i < field_decls.size(); ++i) {
                const FieldDecl& fd = field_decls[i];
                const Value* f = positional ? &result.as_struct().fields[i].second : result.as_struct().field(fd.name);
                assign_variable(sym(fd.name, fd.sym), f ? *f : Value(), fd.ty);
            }
        }
        if (lender) lender->value = std::move(result);
        else assign_keeping_type(receiver_var, std::move(result));
    }
    if (d == Done::Fail) return false;
    if (d == Done::Return) out = std::move(ret_);
    else out = Value();
    return true;
}

// ---- constructors ----------------------------------------------------------------------------

Symbol Executor::ctor_temp_symbol(const StructDecl& decl, const Expr::Call& call) {
    auto it = ctor_temps_.find(&call);
    if (it != ctor_temps_.end()) return it->second;
    const Symbol s = symbols.intern("__tesvo_ctor_" + decl.name + "_" + std::to_string(call.span.line));
    ctor_temps_.emplace(&call, s);
    return s;
}

bool Executor::construct_struct(const StructDecl& decl, const Expr::Call& call, Value& out) {
    const uint64_t line = call.span.line;
    const FunctionDecl* init = find_method(decl, sym_init_);
    std::vector<std::pair<std::string, Value>> fields;
    fields.reserve(decl.fields.size());
    for (size_t i = 0; i < decl.fields.size(); ++i) {
        const FieldDecl& fd = decl.fields[i];
        Value v;
        if (i >= call.args.size() || init) {
            const ExprPtr* init_expr = i < decl.field_inits.size() ? &decl.field_inits[i] : nullptr;
            if (init_expr && *init_expr) {
                if (!eval_declared(*init_expr, line, v)) return false;
            } else {
                v = default_value(fd.ty);
            }
        } else if (!eval(call.args[i], v)) {
            return false;
        }
        bool replaced = false;
        for (auto& entry : fields)
            if (entry.first == fd.name) {
                entry.second = v;
                replaced = true;
            }
        if (!replaced) fields.emplace_back(fd.name, std::move(v));
    }
    if (!init) {
        out = Value::structure(decl.name, std::move(fields));
        return true;
    }
    // init runs on the new instance held in a temporary variable, which then
    // holds the constructed value.
    const Symbol temp = ctor_temp_symbol(decl, call);
    assign_variable(temp, Value::structure(decl.name, fields), struct_type(decl.name));
    const size_t base = args_.size();
    ArgRelease release{args_, base};
    if (!push_args(call.args)) return false;
    if (!push_defaults(*init, call.args.size(), true, line)) return false;
    Value ignored;
    const MethodEntry m = method_entry(decl, sym_init_);
    if (!run_method(m, Value::structure(decl.name, fields), temp, base, line, ignored)) return false;
    Value made = read_variable(temp);
    if (made.is(ValueKind::Struct)) fields = made.as_struct().fields;
    out = Value::structure(decl.name, std::move(fields));
    return true;
}

}  // namespace tesvo
