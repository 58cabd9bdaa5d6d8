// The executor's calls of user functions and struct methods and its struct
// constructors: the depth guard, parameter binding with conversion, the body,
// write-back of collections and structs passed as plain variables, and the
// receiver written back with the self mirror.
#include <string>

#include "tesvo_codegen/executor.hpp"
#include "tesvo_codegen/executor_internal.hpp"
#include "tesvo_runtime/call_protocol.hpp"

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

// ---- functions ---------------------------------------------------------------------------

bool Executor::call_user_function(const FunctionDecl& f, const Expr::Call& call, Value& out) {
    const uint64_t line = call.span.line;
    const size_t base = args_.size();
    ArgRelease release{args_, base};
    if (!push_args(call.args)) return false;
    if (!push_defaults(f, call.args.size(), false, line)) return false;
    return run_function(f, base, &call.args, nullptr, line, out);
}

Result<Value> Executor::call_function(const FunctionDecl& f, std::vector<Value> args,
                                      const std::vector<Symbol>& arg_refs, uint64_t line) {
    const size_t base = args_.size();
    ArgRelease release{args_, base};
    for (Value& v : args) args_.push_back(std::move(v));
    Value out;
    if (!run_function(f, base, nullptr, &arg_refs, line, out)) return std::move(error_);
    return out;
}

bool Executor::run_function(const FunctionDecl& f, size_t base, const std::vector<Expr>* arg_exprs,
                            const std::vector<Symbol>* arg_refs, uint64_t line, Value& out) {
    ArgRelease release{args_, base};
    if (depth_exhausted()) return fail(call_depth_error(line));
    ExecCall frame(*this);
    const bool bound = bind_params(f, base, false);
    args_.resize(base);
    const Done d = bound ? block(f.body) : Done::Fail;

    // Collections and structs passed as plain variables go back to those
    // variables with the parameter's current value, read from the call's own
    // scope only (an unbound parameter writes nothing).
    const size_t written = arg_refs ? arg_refs->size() : arg_exprs ? arg_exprs->size() : 0;
    const size_t wb_base = writebacks_.size();
    for (size_t i = 0; i < written && i < f.params.size(); ++i) {
        const Symbol target = arg_refs ? (*arg_refs)[i] : var_symbol(*this, (*arg_exprs)[i]);
        if (target == kNoSymbol) continue;
        Binding* pb = scopes.find_from(sym(f.params[i].name, f.params[i].sym), visible_from_);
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
    StructVal s = receiver.as_struct();
    receiver = Value();
    const StructDecl* decl = find_struct(s.ty);
    return run_method(method, decl, s.ty, std::move(s.fields), receiver_var, base, call.span.line, out);
}

Result<Value> Executor::call_method(const FunctionDecl& method, std::string_view struct_name,
                                    std::vector<std::pair<std::string, Value>> receiver_fields, Symbol receiver_var,
                                    std::vector<Value> args, uint64_t line) {
    const size_t base = args_.size();
    ArgRelease release{args_, base};
    for (Value& v : args) args_.push_back(std::move(v));
    const std::string name(struct_name);
    const StructDecl* decl = find_struct(name);
    Value out;
    if (!run_method(method, decl, name, std::move(receiver_fields), receiver_var, base, line, out))
        return std::move(error_);
    return out;
}

bool Executor::run_method(const FunctionDecl& m, const StructDecl* decl, const std::string& type_name,
                          std::vector<std::pair<std::string, Value>>&& fields, Symbol receiver_var, size_t base,
                          uint64_t line, Value& out) {
    ArgRelease release{args_, base};
    if (depth_exhausted()) return fail(call_depth_error(line));
    static const std::vector<FieldDecl> kNoFields;
    const std::vector<FieldDecl>& field_decls = decl ? decl->fields : kNoFields;
    ExecCall frame(*this);
    // self, then every declared field as a variable of its own name (a
    // receiver without it gets the field type's default).
    declare(sym_self_, Value::structure(type_name, fields), &struct_type(type_name));
    for (const FieldDecl& fd : field_decls) {
        Value v;
        bool found = false;
        for (const auto& [name, value] : fields)
            if (name == fd.name) {
                v = value;
                found = true;
            }
        if (!found) v = default_value(fd.ty);
        declare(sym(fd.name, fd.sym), std::move(v), &fd.ty);
    }
    fields.clear();
    const bool bound = bind_params(m, base, true);
    args_.resize(base);
    const Done d = bound ? block(m.body) : Done::Fail;

    // The field variables as the method left them.
    std::vector<std::pair<std::string, Value>> result;
    result.reserve(field_decls.size());
    for (const FieldDecl& fd : field_decls) {
        const Binding* b = scopes.find_from(sym(fd.name, fd.sym), visible_from_);
        Value v = b ? b->value : Value();
        bool replaced = false;
        for (auto& entry : result)
            if (entry.first == fd.name) {
                entry.second = v;
                replaced = true;
            }
        if (!replaced) result.emplace_back(fd.name, std::move(v));
    }
    frame.close();
    if (receiver_var != kNoSymbol) {
        if (receiver_var == sym_self_) {
            // The calling method's field variables see what this one left.
            for (const FieldDecl& fd : field_decls) {
                Value v;
                for (const auto& [name, value] : result)
                    if (name == fd.name) v = value;
                assign_variable(sym(fd.name, fd.sym), std::move(v), fd.ty);
            }
        }
        assign_keeping_type(receiver_var, Value::structure(type_name, std::move(result)));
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
    if (!run_method(*init, &decl, decl.name, std::vector<std::pair<std::string, Value>>(fields), temp, base, line,
                    ignored))
        return false;
    Value made = read_variable(temp);
    if (made.is(ValueKind::Struct)) fields = made.as_struct().fields;
    out = Value::structure(decl.name, std::move(fields));
    return true;
}

}  // namespace tesvo
