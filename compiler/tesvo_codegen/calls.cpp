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

// Drops the argument values above `base` on every way out.
struct ArgRelease {
    std::vector<Value>& args;
    size_t base;
    ~ArgRelease() {
        if (args.size() > base) args.resize(base);
    }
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
            args_.resize(base);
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

bool Executor::bind_params(const FunctionDecl& f, size_t base, bool skip_self, uint64_t fitted) {
    size_t k = base;
    const size_t end = args_.size();
    for (const Param& p : f.params) {
        const Symbol s = sym(p.name, p.sym);
        if (skip_self && s == sym_self_) continue;
        Value v;
        if (k < end) {
            const size_t pos = k - base;
            v = std::move(args_[k++]);
            const bool fits = pos < 64 && ((fitted >> pos) & 1);
            if (!fits && !coerce_into(v, p.ty)) return false;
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

bool Executor::call_user_function(const FunctionDecl& f, const Expr::Call& call, Value& out) {
    const uint64_t line = call.span.line;
    const size_t base = args_.size();
    ArgRelease release{args_, base};
    if (!push_args(call.args)) return false;
    if (!push_defaults(f, call.args.size(), false, line)) return false;
    // Collections given as plain local variables to collection parameters:
    // the caller's share is dropped once the parameters are bound (the
    // callee cannot see those variables, and the write-back returns them),
    // so the callee changes them without copying.
    const size_t lent_base = lent_.size();
    struct LentRelease {
        std::vector<std::pair<Binding*, size_t>>& lent;
        size_t base;
        ~LentRelease() { lent.resize(base); }
    } lent_release{lent_, lent_base};
    // Lists read from a variable of the parameter's very Array or Vector
    // type were converted to it when stored there: binding them skips the
    // element-wise check (one bit per position).
    uint64_t fitted = 0;
    for (size_t i = 0; i < call.args.size() && i < f.params.size(); ++i) {
        const SemaType& t = f.params[i].ty;
        if (!is_collection(t.kind) || !is_collection(args_[base + i])) continue;
        const Expr::Var* v = call.args[i].get_if<Expr::Var>();
        if (!v) continue;
        const Symbol s = sym(*v);
        const Binding* seen = lookup(s);
        if (!seen || !seen->value.same_payload(args_[base + i])) continue;
        if (i < 64 && (t.is(TypeKind::Vector) || t.is(TypeKind::Array)) && seen->declared.type() == t)
            fitted |= uint64_t{1} << i;
        if (Binding* b = hidden_local(s)) lent_.emplace_back(b, i);
    }
    const Expr::Var* callee = call.callee ? call.callee->get_if<Expr::Var>() : nullptr;
    return run_function(f, function_body_scope(f, callee ? sym(*callee) : kNoSymbol), base, &call.args, nullptr,
                        lent_base, fitted, line, out);
}

Result<Value> Executor::call_function(const FunctionDecl& f, std::vector<Value> args,
                                      const std::vector<Symbol>& arg_refs, uint64_t line) {
    const size_t base = args_.size();
    ArgRelease release{args_, base};
    for (Value& v : args) args_.push_back(std::move(v));
    Value out;
    if (!run_function(f, function_body_scope(f, kNoSymbol), base, nullptr, &arg_refs, lent_.size(), 0, line, out))
        return std::move(error_);
    return out;
}

// Whether the function's body runs in a scope of its own (cached by the
// function's name when the call names it).
bool Executor::function_body_scope(const FunctionDecl& f, Symbol name) {
    if (name == kNoSymbol) return body_needs_own_scope(symbols, f, nullptr, sym_self_);
    if (name >= body_scopes_.size()) body_scopes_.resize(size_t(name) + 1);
    BodyScope& known = body_scopes_[name];
    if (known.function != &f) known = BodyScope{&f, body_needs_own_scope(symbols, f, nullptr, sym_self_)};
    return known.own_scope;
}

bool Executor::run_function(const FunctionDecl& f, bool body_scope, size_t base, const std::vector<Expr>* arg_exprs,
                            const std::vector<Symbol>* arg_refs, size_t lent_base, uint64_t fitted, uint64_t line,
                            Value& out) {
    ArgRelease release{args_, base};
    if (depth_exhausted()) return fail(call_depth_error(line));
    ExecCall frame(*this);
    const bool bound = bind_params(f, base, false, fitted);
    args_.resize(base);
    if (bound) {
        for (size_t k = lent_base; k < lent_.size(); ++k) {
            const auto [b, i] = lent_[k];
            const Binding* pb = scopes.find_visible(sym(f.params[i].name, f.params[i].sym));
            if (pb && b->value.same_payload(pb->value)) b->value = Value();
        }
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
    for (size_t i = wb_base; i < writebacks_.size(); ++i)
        assign_keeping_type(writebacks_[i].first, std::move(writebacks_[i].second));
    writebacks_.resize(wb_base);

    if (d == Done::Fail) return false;
    if (d == Done::Return) out = std::move(ret_);
    else out = Value();  // a body that ends without emit gives Void
    return true;
}

// ---- methods -------------------------------------------------------------------------------

const SemaType& Executor::struct_type(const std::string& name) {
    for (const auto& [n, t] : struct_types_)
        if (*n == name) return *t;
    const SemaType& t = keep_type(SemaType::structure(name));
    struct_types_.emplace_back(&t.name, &t);
    return t;
}

bool Executor::call_struct_method(const Expr::Call& call, Symbol method, Value receiver, Symbol receiver_var,
                                  Value& out) {
    const StructDecl* decl = receiver.is(ValueKind::Struct) ? find_struct(receiver.as_struct().ty) : nullptr;
    const FunctionDecl* m = decl ? find_method(*decl, method) : nullptr;
    if (!m) {
        out = Value();
        return true;
    }
    return call_user_method(*m, std::move(receiver), receiver_var, call, out);
}

bool Executor::call_user_method(const FunctionDecl& method, Value receiver, Symbol receiver_var,
                                const Expr::Call& call, Value& out) {
    const size_t base = args_.size();
    ArgRelease release{args_, base};
    if (!push_args(call.args)) return false;
    if (!push_defaults(method, call.args.size(), true, call.span.line)) return false;
    if (!receiver.is(ValueKind::Struct)) {
        out = Value();
        return true;
    }
    const StructDecl* decl = find_struct(receiver.as_struct().ty);
    return run_method(method, decl, std::move(receiver), receiver_var, base, call.span.line, out);
}

Result<Value> Executor::call_method(const FunctionDecl& method, std::string_view struct_name,
                                    std::vector<std::pair<std::string, Value>> receiver_fields, Symbol receiver_var,
                                    std::vector<Value> args, uint64_t line) {
    const size_t base = args_.size();
    ArgRelease release{args_, base};
    for (Value& v : args) args_.push_back(std::move(v));
    std::string name(struct_name);
    const StructDecl* decl = find_struct(name);
    Value out;
    if (!run_method(method, decl, Value::structure(std::move(name), std::move(receiver_fields)), receiver_var, base,
                    line, out))
        return std::move(error_);
    return out;
}

// The receiver variable's share of the receiver, dropped while the method
// runs when no code of the call can see that variable (it is no top-level
// variable: a call sees only its own scopes and those), so that the record
// the method ends with is changed in place rather than copied.
void Executor::lend_receiver(Symbol receiver_var, const Value& receiver) {
    Binding* b = hidden_local(receiver_var);
    if (b && b->value.same_payload(receiver)) b->value = Value();
}

bool Executor::run_method(const FunctionDecl& m, const StructDecl* decl, Value receiver, Symbol receiver_var,
                          size_t base, uint64_t line, Value& out) {
    ArgRelease release{args_, base};
    if (depth_exhausted()) return fail(call_depth_error(line));
    static const std::vector<FieldDecl> kNoFields;
    const std::vector<FieldDecl>& field_decls = decl ? decl->fields : kNoFields;
    const std::string type_name = receiver.as_struct().ty;
    lend_receiver(receiver_var, receiver);
    if (receiver_var == sym_self_)
        drop_overwritten_fields(field_decls, [this](const FieldDecl& fd) { return hidden_local(sym(fd.name, fd.sym)); });
    ExecCall frame(*this);
    // Every declared field as a variable of its own name (a receiver without
    // it gets the field type's default), then self.
    const bool laid_out = decl && has_layout(receiver.as_struct(), *decl);
    for (size_t i = 0; i < field_decls.size(); ++i) {
        const FieldDecl& fd = field_decls[i];
        const Value* f = laid_out ? &receiver.as_struct().fields[i].second : receiver.as_struct().field(fd.name);
        declare(sym(fd.name, fd.sym), f ? Value(*f) : default_value(fd.ty), &fd.ty);
    }
    // The call's scope stays open until frame.close(), and so does this binding.
    Binding& self = declare(sym_self_, std::move(receiver), &struct_type(type_name));
    const bool bound = bind_params(m, base, true, 0);
    args_.resize(base);
    const bool body_scope = body_needs_own_scope(symbols, m, &field_decls, sym_self_);
    const Done d = !bound ? Done::Fail : body_scope ? block(m.body) : list(m.body);

    // The field variables as the method left them, in a record of the
    // declared fields: the one self holds when it still has their layout
    // (no copy when nothing else shares it), else a new one.
    Value result;
    if (decl && self.value.is(ValueKind::Struct) && has_layout(self.value.as_struct(), *decl)) {
        result = std::move(self.value);
    } else {
        std::vector<std::pair<std::string, Value>> fresh;
        fresh.reserve(field_decls.size());
        for (const FieldDecl& fd : field_decls) {
            bool seen = false;
            for (const auto& entry : fresh) seen = seen || entry.first == fd.name;
            if (!seen) fresh.emplace_back(fd.name, Value());
        }
        result = Value::structure(type_name, std::move(fresh));
    }
    StructVal& rec = result.struct_mut();
    for (const FieldDecl& fd : field_decls) {
        Binding* b = scopes.find_visible(sym(fd.name, fd.sym));
        Value* slot = rec.field_mut(fd.name);
        if (slot) *slot = b ? b->value : Value();  // the call's shares go when its scope closes
    }
    frame.close();
    if (receiver_var != kNoSymbol) {
        if (receiver_var == sym_self_) {
            // The calling method's field variables see what this one left.
            for (const FieldDecl& fd : field_decls) {
                const Value* f = result.as_struct().field(fd.name);
                assign_variable(sym(fd.name, fd.sym), f ? *f : Value(), fd.ty);
            }
        }
        assign_keeping_type(receiver_var, std::move(result));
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
    if (!run_method(*init, &decl, Value::structure(decl.name, fields), temp, base, line, ignored))
        return false;
    Value made = read_variable(temp);
    if (made.is(ValueKind::Struct)) fields = made.as_struct().fields;
    out = Value::structure(decl.name, std::move(fields));
    return true;
}

}  // namespace tesvo
