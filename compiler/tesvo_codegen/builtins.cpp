// The dispatch of every call expression of the executor, first match winning:
// a conversion, collection or error constructor by its name; a struct; a
// function; any other name (its arguments run, the call gives Void); a module
// function; a method on a value; any other callee (it and the arguments run).
#include "tesvo_codegen/builtins.hpp"
#include "tesvo_codegen/executor_internal.hpp"

#include <algorithm>

#include "tesvo_ast/builtin_names.hpp"
#include "tesvo_runtime/arith.hpp"
#include "tesvo_runtime/call_protocol.hpp"
#include "tesvo_runtime/convert.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {

namespace {

constexpr int kModuleCount = static_cast<int>(kLibraryModuleCount);

BuiltinCallee classify(std::string_view name) {
    if (is_primitive_type_name(name)) return BuiltinCallee::Conversion;
    if (name == "Vector") return BuiltinCallee::VectorOfLength;
    if (is_collection_type_name(name)) return BuiltinCallee::EmptyCollection;
    if (is_error_kind_name(name)) return BuiltinCallee::ErrorValue;
    return BuiltinCallee::Declared;
}

template <class T>
T& slot_for(std::vector<T>& table, const Interner& names, Symbol s) {
    if (s >= table.size()) table.resize(std::max<size_t>(names.limit(), size_t(s) + 1), T{});
    return table[s];
}

// The list methods whose only change is storing their arguments (an index
// among them is stored nowhere, which at worst forgets a fact), reordering
// or dropping elements.
bool stores_only_arguments(MethodName m) {
    switch (m) {
        case MethodName::Add: case MethodName::Agregar: case MethodName::Push: case MethodName::Apilar:
        case MethodName::Insert: case MethodName::Insertar: case MethodName::Set: case MethodName::Asignar:
        case MethodName::Sort: case MethodName::Ordenar: case MethodName::Reverse: case MethodName::Invertir:
        case MethodName::Pop: case MethodName::Extraer: case MethodName::Remove: case MethodName::Eliminar:
        case MethodName::Clear: case MethodName::Limpiar:
            return true;
        default: return false;
    }
}

// Evaluates every argument, dropping the values; false on the first error.
bool run_args(Executor& ex, const std::vector<Expr>& args) {
    for (const Expr& a : args) {
        Value ignored;
        if (!ex.eval(a, ignored)) return false;
    }
    return true;
}

// The argument list of one library call, taken from the cache's pool.
class ArgValues {
public:
    explicit ArgValues(BuiltinCallCache& cache) : cache_(cache), values(cache.acquire_args()) {}
    ~ArgValues() { cache_.release_args(); }
    ArgValues(const ArgValues&) = delete;
    ArgValues& operator=(const ArgValues&) = delete;

    bool eval(Executor& ex, const std::vector<Expr>& args) {
        values.reserve(args.size());
        for (const Expr& a : args) {
            Value v;
            if (!ex.eval(a, v)) return false;
            values.push_back(std::move(v));
        }
        return true;
    }

private:
    BuiltinCallCache& cache_;

public:
    std::vector<Value>& values;
};

bool call_conversion(Executor& ex, const Expr::Var& callee, const std::vector<Expr>& args, uint64_t line,
                     Value& out) {
    // Every argument runs; the first is the one converted.
    Value first;
    for (size_t k = 0; k < args.size(); ++k) {
        Value v;
        if (!ex.eval(args[k], v)) return false;
        if (k == 0) first = std::move(v);
    }
    return ex.take(convert_by_name(callee.name, std::move(first), line), out);
}

bool call_vector(Executor& ex, const std::vector<Expr>& args, uint64_t line, Value& out) {
    if (args.empty()) {
        out = Value::empty_of(ValueKind::Vector);
        return true;
    }
    Value n;
    if (!ex.eval(args[0], n)) return false;
    return ex.take(vector_of_length(std::move(n), line), out);
}

bool call_error_constructor(Executor& ex, const Expr::Var& callee, const std::vector<Expr>& args, Value& out) {
    std::string message;
    if (!args.empty()) {
        Value v;
        if (!ex.eval(args[0], v)) return false;
        message = value_to_display(v);
    }
    out = Value::error(callee.name, std::move(message));
    return true;
}

bool call_named(Executor& ex, const Expr::Var& callee, const Expr::Call& call, Value& out) {
    const Symbol s = ex.sym(callee);
    switch (ex.builtin_calls.callee(ex.symbols, s)) {
        case BuiltinCallee::Conversion: return call_conversion(ex, callee, call.args, call.span.line, out);
        case BuiltinCallee::VectorOfLength: return call_vector(ex, call.args, call.span.line, out);
        case BuiltinCallee::EmptyCollection: out = empty_collection(callee.name); return true;
        case BuiltinCallee::ErrorValue: return call_error_constructor(ex, callee, call.args, out);
        default: break;
    }
    // A struct hides a function of the same name.
    if (const StructDecl* d = ex.find_struct(s)) return ex.construct_struct(*d, call, out);
    if (const FunctionDecl* f = ex.find_function(s)) return ex.call_named_function(*f, s, call, out);
    out = Value();
    return run_args(ex, call.args);
}

bool call_module(Executor& ex, int module, const Expr::Member& callee, const std::vector<Expr>& args,
                 uint64_t line, Value& out) {
    ArgValues list(ex.builtin_calls);
    if (!list.eval(ex, args)) return false;
    const ModuleFn fn = ex.builtin_calls.module_function(ex.symbols, module, ex.sym(callee.member, callee.sym));
    return ex.take(call_module_function(ex, fn, list.values, line), out);
}

bool call_on_value(Executor& ex, const Expr::Member& callee, const Expr::Call& call, Value& out) {
    Symbol receiver_var = kNoSymbol;
    // The receiver variable's binding: the arguments can change its value
    // but never which binding the name means (they open no scope of the
    // caller's), so it is the one a changing method stores into.
    Binding* holder = nullptr;
    Value receiver;
    const Expr::Var* var = callee.target ? callee.target->get_if<Expr::Var>() : nullptr;
    if (var) {
        receiver_var = ex.sym(*var);
        holder = ex.find_binding_mut(receiver_var);
        if (holder) receiver = holder->value;
    } else if (callee.target && !ex.eval(*callee.target, receiver)) {
        return false;
    }
    const Symbol method = ex.sym(callee.member, callee.sym);
    if (is_collection(receiver)) {
        ArgValues list(ex.builtin_calls);
        if (!list.eval(ex, call.args)) return false;
        const MethodName m = ex.builtin_calls.method(ex.symbols, method);
        // What the elements of a list were found to fit stays true after a
        // method that only stores its arguments, reorders or drops elements,
        // when the arguments fit too (a vector grown by add and handed to a
        // call after each is then checked once).
        // Only on the in-place path: the binding still holds the receiver.
        const bool keeps = holder && receiver.is_list() && holder->value.same_payload(receiver) &&
                           stores_only_arguments(m);
        uint32_t facts = keeps ? element_facts(receiver) : 0;
        if (facts)
            for (const Value& v : list.values) facts &= kFactsKeptByKind[static_cast<size_t>(v.kind())];
        Result<Value> r = call_collection_method(std::move(receiver), holder, m, list.values, call.span.line, *ex.out,
                                                 MethodSet::Extended);
        if (facts && r.ok() && holder->value.is_list()) element_facts(holder->value) |= facts;
        return ex.take(std::move(r), out);
    }
    if (receiver.is(ValueKind::Struct))
        return ex.call_struct_method(call, method, std::move(receiver), receiver_var, out);
    // An Error answers only `mensaje`; other values answer nothing. No argument runs.
    out = receiver.is(ValueKind::Error) && callee.member == "mensaje" ? Value::string(receiver.as_error().message)
                                                                      : Value();
    return true;
}

}  // namespace

// ---- per-name lookups ----------------------------------------------------------------------

BuiltinCallCache::BuiltinCallCache() : module_fns_(kModuleCount) {}
BuiltinCallCache::~BuiltinCallCache() = default;
BuiltinCallCache::BuiltinCallCache(BuiltinCallCache&&) noexcept = default;
BuiltinCallCache& BuiltinCallCache::operator=(BuiltinCallCache&&) noexcept = default;

BuiltinCallee BuiltinCallCache::look_up_callee(const Interner& names, Symbol s) {
    uint8_t& k = slot_for(callees_, names, s);
    if (k == 0) k = static_cast<uint8_t>(classify(names.name(s)));
    return static_cast<BuiltinCallee>(k);
}

int BuiltinCallCache::look_up_module(const Interner& names, Symbol s) {
    int8_t& k = slot_for(modules_, names, s);
    if (k == 0) {
        k = 1;
        for (int i = 0; i < kModuleCount; ++i)
            if (names.name(s) == kLibraryModuleNames[i]) k = static_cast<int8_t>(i + 2);
    }
    return k - 2;
}

ModuleFn BuiltinCallCache::module_function(const Interner& names, int module, Symbol fn) {
    uint8_t& k = slot_for(module_fns_[size_t(module)], names, fn);
    if (k == 0) {
        const ModuleFn f = lookup_module_function(static_cast<LibraryModule>(module), names.name(fn));
        k = static_cast<uint8_t>(static_cast<uint8_t>(f) + 1);
    }
    return static_cast<ModuleFn>(k - 1);
}

MethodName BuiltinCallCache::look_up_method(const Interner& names, Symbol s) {
    uint16_t& k = slot_for(methods_, names, s);
    if (k == 0) k = static_cast<uint16_t>(static_cast<uint16_t>(method_name_id(names.name(s))) + 1);
    return static_cast<MethodName>(k - 1);
}

// ---- conversions and constructors -------------------------------------------------------------

Result<Value> convert_by_name(std::string_view name, Value first, uint64_t line) {
    return cast_value(name, std::move(first), line, BoolCastQuote::AsGiven);
}

Result<Value> vector_of_length(Value count, uint64_t line) {
    const int64_t n = value_to_i64(std::move(count));
    if (n < 0)
        return Executor::make_error("TQ09", "ErrorValidacion", "la longitud de un Vector no puede ser negativa", line);
    if (static_cast<uint64_t>(n) > kMaxCollectionElements) return out_of_memory_error(line);
    return Value::vector(std::vector<Value>(static_cast<size_t>(n)));
}

// ---- dispatch ------------------------------------------------------------------------------------

bool eval_call(Executor& ex, const Expr::Call& call, Value& out) {
    const Expr* callee = call.callee.get();
    if (callee) {
        if (const Expr::Member* m = callee->get_if<Expr::Member>()) {
            // A module name as the object is never evaluated, so a variable of
            // that name cannot receive method calls.
            if (const Expr::Var* v = m->target ? m->target->get_if<Expr::Var>() : nullptr) {
                const int module = ex.builtin_calls.module_index(ex.symbols, ex.sym(*v));
                if (module >= 0) return call_module(ex, module, *m, call.args, call.span.line, out);
            }
            return call_on_value(ex, *m, call, out);
        }
        if (const Expr::Var* v = callee->get_if<Expr::Var>()) return call_named(ex, *v, call, out);
        Value ignored;
        if (!ex.eval(*callee, ignored)) return false;
    }
    out = Value();
    return run_args(ex, call.args);
}

}  // namespace tesvo
