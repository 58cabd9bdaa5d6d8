// Calls of the tree walker: module functions, collection and struct methods,
// conversions, error and collection constructors, struct constructors and user
// functions with their parameter binding, depth limit and write-back.
#include <string>

#include "tesvo_ast/module.hpp"
#include "tesvo_runtime/convert.hpp"
#include "tesvo_runtime/methods.hpp"
#include "tesvo_runtime/modules.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_vm/evaluator.hpp"
#include "tesvo_vm/evaluator_internal.hpp"

namespace tesvo {

namespace {

const char* const kModuleNames[7] = {"math", "file", "time", "string", "random", "network", "graphics"};

const std::vector<FieldDecl>& no_fields() {
    static const std::vector<FieldDecl> none;
    return none;
}

}  // namespace

Value field_default(const SemaType& type) {
    switch (type.kind) {
        case TypeKind::Int: case TypeKind::Short: case TypeKind::Long: case TypeKind::LongLong:
        case TypeKind::UInt: case TypeKind::ULong:
            return Value::integer(0);
        case TypeKind::Float: return Value::float32(0.0f);
        case TypeKind::Double: case TypeKind::LongDouble: return Value::float64(0.0);
        case TypeKind::Char: return Value::character(0);
        case TypeKind::String: return Value::string(std::string());
        case TypeKind::Bool: return Value::boolean(false);
        case TypeKind::Vector: return Value::empty_of(ValueKind::Vector);
        case TypeKind::Stack: return Value::empty_of(ValueKind::Stack);
        case TypeKind::Queue: return Value::empty_of(ValueKind::Queue);
        case TypeKind::SetType: return Value::empty_of(ValueKind::Set);
        case TypeKind::MapType: return Value::empty_of(ValueKind::Map);
        case TypeKind::LinkedList: return Value::empty_of(ValueKind::LinkedList);
        case TypeKind::Tree: return Value::empty_of(ValueKind::Tree);
        case TypeKind::Trie: return Value::empty_of(ValueKind::Trie);
        case TypeKind::Graph: return Value::empty_of(ValueKind::Graph);
        default: return Value();  // Void, Auto, Unknown, Struct, ErrorType, Array
    }
}

RuntimeError call_depth_error(uint64_t line) {
    return RuntimeError::make("TQ92", "ErrorMemoria", "Desbordamiento de pila (recursión infinita)", line);
}

// ---- arguments ------------------------------------------------------------------------

Status Evaluator::push_args(const std::vector<Expr>& args) {
    const size_t base = args_.size();
    for (const Expr& a : args) {
        Result<Value> r = eval_expression(a);
        if (!r.ok()) {
            args_.resize(base);
            return r.take_error();
        }
        args_.push_back(r.take_value());
    }
    return {};
}

Result<std::vector<Value>> Evaluator::eval_args(const std::vector<Expr>& args) {
    std::vector<Value> out;
    out.reserve(args.size());
    for (const Expr& a : args) {
        TESVO_TRY(Value v, eval_expression(a));
        out.push_back(std::move(v));
    }
    return out;
}

Status Evaluator::skip_args(const std::vector<Expr>& args) {
    for (const Expr& a : args) {
        TESVO_TRY(Value v, eval_expression(a));
        (void)v;
    }
    return {};
}

// ---- dispatch ---------------------------------------------------------------------------

Result<Value> Evaluator::eval_call(const Expr::Call& call) {
    const uint64_t line = call.span.line;
    const Expr* callee = call.callee.get();
    if (callee) {
        if (const Expr::Member* m = callee->get_if<Expr::Member>()) {
            if (const Expr::Var* v = m->target ? m->target->get_if<Expr::Var>() : nullptr) {
                const Symbol s = sym(*v);
                for (const Symbol module : module_syms_)
                    if (s == module) return call_module(*m, call.args, line);
            }
            return call_on_value(*m, call.args, line);
        }
        if (const Expr::Var* v = callee->get_if<Expr::Var>()) return call_named(*v, call, line);
        TESVO_TRY(Value ignored, eval_expression(*callee));
        (void)ignored;
    }
    TESVO_TRY_VOID(skip_args(call.args));
    return Value();
}

TESVO_NOINLINE Result<Value> Evaluator::call_module(const Expr::Member& callee, const std::vector<Expr>& args,
                                                    uint64_t line) {
    const Symbol module = sym(*callee.target->get_if<Expr::Var>());
    size_t k = 0;
    while (module_syms_[k] != module) ++k;
    TESVO_TRY(std::vector<Value> values, eval_args(args));
    const Symbol fn_sym = sym(callee.member, callee.sym);
    std::vector<uint8_t>& cache = module_fn_cache_[k];
    if (fn_sym >= cache.size()) cache.resize(std::max<size_t>(interp_.symbols.limit(), size_t(fn_sym) + 1), 0);
    if (cache[fn_sym] == 0)
        cache[fn_sym] = static_cast<uint8_t>(static_cast<uint8_t>(lookup_module_function(kModuleNames[k], callee.member)) + 1);
    const ModuleFn fn = static_cast<ModuleFn>(cache[fn_sym] - 1);
    return interp_.call_module_function(fn, std::move(values), line);
}

Result<Value> Evaluator::call_on_value(const Expr::Member& callee, const std::vector<Expr>& args, uint64_t line) {
    Symbol receiver_sym = kNoSymbol;
    Value receiver;
    const Expr::Var* var = callee.target ? callee.target->get_if<Expr::Var>() : nullptr;
    if (var) {
        receiver_sym = sym(*var);
        receiver = interp_.read_variable(receiver_sym);
    } else {
        TESVO_TRY(receiver, eval_opt(callee.target));
    }
    const Symbol method = sym(callee.member, callee.sym);
    if (is_collection(receiver)) return call_collection(std::move(receiver), receiver_sym, method, args, line);
    if (receiver.is(ValueKind::Struct)) {
        const StructDecl* decl = interp_.find_struct(interp_.symbols.find(receiver.as_struct().ty));
        if (!decl) return Value();
        const FunctionDecl* m = find_method(callee.member, decl->methods);
        if (!m) return Value();
        const size_t base = args_.size();
        TESVO_TRY_VOID(push_args(args));
        return call_method(*m, receiver, receiver_sym, base, line);
    }
    if (receiver.is(ValueKind::Error) && method == sym_mensaje_)
        return Value::string(receiver.as_error().message);
    return Value();
}

TESVO_NOINLINE Result<Value> Evaluator::call_collection(Value receiver, Symbol receiver_sym, Symbol method,
                                                        const std::vector<Expr>& args, uint64_t line) {
    TESVO_TRY(std::vector<Value> values, eval_args(args));
    const MethodName m = interp_.method_of_symbol(method);
    if (receiver_sym != kNoSymbol) {
        // The variable still holds the payload read before the arguments ran:
        // apply the method to the binding itself, so a change copies nothing
        // unless the payload is shared elsewhere. Same effect as changing the
        // copy and writing it back.
        Binding* b = interp_.find_binding_mut(receiver_sym);
        if (b && same_payload(b->value, receiver)) {
            receiver = Value();
            return interp_.call_method_in_place(*b, m, std::move(values), line);
        }
    }
    return interp_.call_collection_method(std::move(receiver), receiver_sym, m, std::move(values), line);
}

Evaluator::Callee Evaluator::callee_kind(Symbol s, const std::string& name) {
    if (s >= callee_cache_.size())
        callee_cache_.resize(std::max<size_t>(interp_.symbols.limit(), size_t(s) + 1), Callee::Unresolved);
    Callee& k = callee_cache_[s];
    if (k == Callee::Unresolved) {
        if (is_primitive_type_name(name)) k = Callee::Cast;
        else if (is_error_type_name(name)) k = Callee::ErrorCtor;
        else if (is_collection_type_name(name)) k = Callee::Collection;
        else if (interp_.find_struct(s)) k = Callee::Struct;  // a struct wins over a function
        else if (interp_.find_function(s)) k = Callee::Function;
        else k = Callee::Nothing;
    }
    return k;
}

Result<Value> Evaluator::call_named(const Expr::Var& callee, const Expr::Call& call, uint64_t line) {
    const Symbol s = sym(callee);
    switch (callee_kind(s, callee.name)) {
        case Callee::Function: return call_user_function(*interp_.find_function(s), call.args, line);
        case Callee::Struct: return construct(*interp_.find_struct(s), call, line);
        case Callee::Cast: {
            TESVO_TRY(std::vector<Value> values, eval_args(call.args));
            return cast_to_type(callee.name, std::move(values), line);
        }
        case Callee::ErrorCtor: {
            // Only the message argument is evaluated.
            std::string message;
            if (!call.args.empty()) {
                TESVO_TRY(Value v, eval_expression(call.args[0]));
                message = value_to_display(v);
            }
            return Value::error(callee.name, std::move(message));
        }
        case Callee::Collection: return empty_collection(callee.name);
        default: {
            TESVO_TRY_VOID(skip_args(call.args));
            return Value();
        }
    }
}

// ---- user functions -----------------------------------------------------------------------

Result<Value> Evaluator::call_user_function(const FunctionDecl& f, const std::vector<Expr>& args, uint64_t line) {
    const size_t base = args_.size();
    TESVO_TRY_VOID(push_args(args));
    // Missing arguments take their defaults, evaluated here in the caller's scopes.
    for (size_t k = args.size(); k < f.params.size(); ++k) {
        const ExprPtr& def = f.params[k].default_value;
        if (!def) {
            args_.emplace_back();
            continue;
        }
        Result<Value> d = eval_expression(*def);
        if (!d.ok()) {
            args_.resize(base);
            return d.take_error();
        }
        args_.push_back(d.take_value());
    }
    return call_function(f, base, &args, line);
}

Status Evaluator::bind_params(const FunctionDecl& f, size_t base, bool skip_self, size_t& bound) {
    const size_t end = args_.size();
    size_t next = base;
    Status status;
    for (const Param& p : f.params) {
        const Symbol ps = sym(p.name, p.sym);
        if (skip_self && ps == sym_self_) continue;
        Value v;
        if (next < end) {
            Result<Value> r = coerce_declared(std::move(args_[next++]), p.ty);
            if (!r.ok()) {
                status = r.take_error();
                break;
            }
            v = r.take_value();
        }
        declare_binding(interp_, ps, std::move(v), p.ty);
        ++bound;
    }
    args_.resize(base);
    return status;
}

Result<Value> Evaluator::call_function(const FunctionDecl& f, size_t base, const std::vector<Expr>* arg_exprs,
                                       uint64_t line) {
    if (interp_.call_depth >= kMaxCallDepth) {
        args_.resize(base);
        return call_depth_error(line);
    }
    CallFrame frame(*this);
    size_t bound = 0;
    Status st = bind_params(f, base, false, bound);
    Result<Flow> body = st.ok() ? exec_block(f.body) : Result<Flow>(st.take_error());

    // Collections and structs passed as plain variables go back to those
    // variables, whether the body completed or failed.
    std::vector<std::pair<Symbol, Value>> back;
    if (arg_exprs) {
        const size_t n = std::min(bound, arg_exprs->size());
        for (size_t k = 0; k < n; ++k) {
            const Expr::Var* v = (*arg_exprs)[k].get_if<Expr::Var>();
            if (!v) continue;
            Value current = interp_.read_variable(f.params[k].sym);
            if (is_collection(current) || current.is(ValueKind::Struct)) back.emplace_back(sym(*v), std::move(current));
        }
    }
    frame.close();
    for (auto& [target, value] : back) interp_.assign_variable(target, std::move(value));

    if (!body.ok()) return body.take_error();
    // A body that ends without emit gives Void, whatever its last statement.
    if (body->is_return()) return std::move(body->value);
    return Value();
}

// ---- struct methods and constructors ----------------------------------------------------------

Result<Value> Evaluator::call_method(const FunctionDecl& m, const Value& receiver, Symbol receiver_sym, size_t base,
                                     uint64_t line) {
    if (interp_.call_depth >= kMaxCallDepth) {
        args_.resize(base);
        return call_depth_error(line);
    }
    const StructVal& self = receiver.as_struct();
    const StructDecl* decl = interp_.find_struct(interp_.symbols.find(self.ty));
    const std::vector<FieldDecl>& fields = decl ? decl->fields : no_fields();

    CallFrame frame(*this);
    declare_binding(interp_, sym_self_, receiver, SemaType::structure(self.ty));
    for (const FieldDecl& fd : fields) {
        const Value* v = self.field(fd.name);
        declare_binding(interp_, sym(fd.name, fd.sym), v ? *v : field_default(fd.ty), fd.ty);
    }
    size_t bound = 0;
    Status st = bind_params(m, base, true, bound);
    Result<Flow> body = st.ok() ? exec_block(m.body) : Result<Flow>(st.take_error());

    // The body changed the struct through its field variables.
    std::vector<std::pair<std::string, Value>> new_fields;
    new_fields.reserve(fields.size());
    for (const FieldDecl& fd : fields) new_fields.emplace_back(fd.name, interp_.read_variable(fd.sym));
    frame.close();

    if (receiver_sym != kNoSymbol) {
        if (receiver_sym == sym_self_) {
            // A method called on its own object: the caller's field variables follow.
            Value updated = Value::structure(self.ty, new_fields);
            interp_.assign_variable(receiver_sym, std::move(updated));
            for (size_t k = 0; k < fields.size(); ++k)
                interp_.set_binding(fields[k].sym, new_fields[k].second, fields[k].ty);
        } else {
            interp_.assign_variable(receiver_sym, Value::structure(self.ty, std::move(new_fields)));
        }
    }

    if (!body.ok()) return body.take_error();
    if (body->is_return()) return std::move(body->value);
    return Value();
}

Symbol Evaluator::ctor_temp_symbol(const Expr::Call& call, const std::string& type_name, uint64_t line) {
    auto it = ctor_temps_.find(&call);
    if (it != ctor_temps_.end()) return it->second;
    const Symbol s = interp_.symbols.intern("__tesvo_ctor_" + type_name + "_" + std::to_string(line));
    ctor_temps_.emplace(&call, s);
    return s;
}

TESVO_NOINLINE Result<Value> Evaluator::construct(const StructDecl& d, const Expr::Call& call, uint64_t line) {
    const bool has_init = find_init_method(d.methods) != nullptr;
    StructVal fresh;
    fresh.ty = d.name;
    fresh.fields.reserve(d.fields.size());
    for (size_t k = 0; k < d.fields.size(); ++k) {
        const FieldDecl& fd = d.fields[k];
        Value v;
        if (!has_init && k < call.args.size()) {
            TESVO_TRY(v, eval_expression(call.args[k]));
        } else if (k < d.field_inits.size() && d.field_inits[k]) {
            TESVO_TRY(v, eval_expression(*d.field_inits[k]));
        } else {
            v = field_default(fd.ty);
        }
        fresh.set_field(fd.name, std::move(v));
    }
    if (!has_init) return Value::structure(std::move(fresh));

    // The instance lives in a temporary variable while init runs, so that the
    // method's receiver write-back has somewhere to go.
    const FunctionDecl& init = *find_init_method(d.methods);
    const Symbol temp = ctor_temp_symbol(call, d.name, line);
    Value instance = Value::structure(fresh);
    interp_.set_binding(temp, instance, SemaType::structure(d.name));
    const size_t base = args_.size();
    TESVO_TRY_VOID(push_args(call.args));
    TESVO_TRY(Value ignored, call_method(init, instance, temp, base, line));
    (void)ignored;
    Value after = interp_.read_variable(temp);
    if (after.is(ValueKind::Struct)) {
        if (after.as_struct().ty == d.name) return after;
        return Value::structure(d.name, after.as_struct().fields);
    }
    return Value::structure(std::move(fresh));
}

}  // namespace tesvo
