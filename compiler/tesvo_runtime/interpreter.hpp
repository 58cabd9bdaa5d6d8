// The interpreter state shared by both back ends of tesvoi: the library
// state, interned names, the scopes with their call boundaries, the global
// scope, the declarations, and the entry points of the built-in modules and
// collection methods. Each concern has its own header, included here.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/interner.hpp"
#include "tesvo_ast/symbol_binding.hpp"
#include "tesvo_ast/types.hpp"
#include "tesvo_runtime/declarations.hpp"
#include "tesvo_runtime/library_state.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/scopes.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

enum class ModuleFn : uint8_t;    // modules.hpp
enum class MethodName : uint16_t; // methods.hpp

// ---- the interpreter state ------------------------------------------------------

// The library state (start instant, random state, streams) is the base, so
// the library functions take the interpreter as it is.
class Interpreter : public LibraryState {
public:
    Interpreter();
    Interpreter(Interpreter&&) noexcept = default;
    Interpreter& operator=(Interpreter&&) noexcept = default;
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // The open block scopes of every active call, outermost first. A user call
    // only sees its own part of them (see enter_call).
    ScopeStack scopes;
    // Uncaught-error report lines of the runs made with this state.
    std::vector<std::string> errors;
    Scope globals;
    Declarations declarations;
    uint64_t call_depth = 0;  // raised, lowered and limited by the executors
    bool use_bytecode = false;
    bool debug = false;
    Interner symbols;

    // ---- scopes --------------------------------------------------------------
    void push_scope() { scopes.push(); }
    // Closes the innermost scope of the current call; nothing when it has none.
    void pop_scope() { scopes.pop(); }
    // Number of scopes the current call (or top-level code) has open.
    size_t open_scope_count() const { return scopes.open_scope_count(); }

    // Call boundaries (see ScopeStack): lookups see only the current call's
    // scopes and the globals.
    void enter_call() { scopes.enter_call(); }
    void leave_call() { scopes.leave_call(); }
    size_t active_calls() const { return scopes.active_calls(); }

    // ---- variables -------------------------------------------------------------
    // The innermost binding visible from the current call: its scopes innermost
    // first, then the global scope.
    const Binding* find_binding(Symbol s) const {
        if (const Binding* b = scopes.find_visible(s)) return b;
        return globals.find(s);
    }
    const Binding* find_binding(std::string_view name) const;
    // The binding of s in the current call's own scopes (never a global), or null.
    Binding* find_local_binding(Symbol s) { return scopes.find_visible(s); }
    Binding* find_binding_mut(Symbol s) { return const_cast<Binding*>(std::as_const(*this).find_binding(s)); }
    Binding* find_binding_mut(std::string_view name);
    // A copy (a share, copy-on-write) of the visible value; Void when unbound.
    Value read_variable(Symbol s) const {
        const Binding* b = find_binding(s);
        return b ? b->value : Value();
    }
    Value read_variable(std::string_view name) const;
    // The assignment rule: replaces the visible binding of the name, else
    // creates it in the innermost open scope of the current call (the global
    // scope when none is open).
    void set_binding(Symbol s, Value value, SemaType declared);
    void set_binding(std::string_view name, Value value, SemaType declared);
    // set_binding with a type that outlives every block and call scope of
    // the run (a type of the running trees, or one from keep_type); the
    // global scope, which outlives the trees, keeps a copy.
    void set_binding(Symbol s, Value value, const SemaType* stable);
    // set_binding keeping the declared type the name already has (Unknown when new).
    void assign_variable(Symbol s, Value value) {
        if (Binding* b = find_binding_mut(s)) {
            b->value = std::move(value);  // same binding, so its declared type stays
            return;
        }
        declare(s, std::move(value), &plain_type(TypeKind::Unknown));
    }
    void assign_variable(std::string_view name, Value value);

    // The declaration rule (see declare_binding) with such a type.
    Binding& declare(Symbol s, Value&& value, const SemaType* stable) {
        if (!scopes.has_open_scope()) return declare_global(s, std::move(value), *stable);
        Binding& b = scopes.put_innermost(s);
        b.value = std::move(value);
        b.declared = DeclaredType(*stable);
        return b;
    }
    // A copy of the type kept as long as this state lives.
    const SemaType& keep_type(SemaType type) { return kept_types_.keep(std::move(type)); }

    // With a name: assign_variable of the value; without: the value is dropped.
    void write_back(std::optional<std::string_view> receiver, Value value);
    void write_back(Symbol receiver, Value value) {  // kNoSymbol: dropped
        if (receiver != kNoSymbol) assign_variable(receiver, std::move(value));
    }

    // ---- declarations --------------------------------------------------------
    // Refills functions and structs from the programs, the first of a name winning.
    void register_declarations(const std::vector<Program>& programs);
    const FunctionDecl* find_function(std::string_view name) const { return declarations.find_function(name); }
    const FunctionDecl* find_function(Symbol s) const { return declarations.find_function(s, symbols); }
    const StructDecl* find_struct(std::string_view name) const { return declarations.find_struct(name); }
    const StructDecl* find_struct(Symbol s) const { return declarations.find_struct(s, symbols); }

    // ---- built-in library ---------------------------------------------------
    // module.function(args): Void for a module or function it does not have
    // (the empty String in `string`); fails only in `file` (TQ61, TQ62) and
    // when string.split would make more pieces than a collection may hold (TQ92).
    Result<Value> call_module_function(std::string_view module, std::string_view function,
                                       std::vector<Value> args, uint64_t line);
    Result<Value> call_module_function(ModuleFn fn, std::vector<Value> args, uint64_t line);
    // The same on arguments the caller keeps (they may be changed).
    Result<Value> call_module_function_on(ModuleFn fn, std::vector<Value>& args, uint64_t line);

    // receiver.method(args), the receiver read from the named variable: a
    // changing method that succeeds leaves the changed collection in that
    // variable (declared type kept); without a name the change is lost. A
    // receiver that is no collection, or a name its kind lacks, gives Void.
    // The path of every tesvoi executor (see call_protocol.hpp).
    Result<Value> call_collection_method(Value receiver, std::optional<std::string_view> receiver_name,
                                         std::string_view method, std::vector<Value> args,
                                         uint64_t line);
    Result<Value> call_collection_method(Value receiver, Symbol receiver_name, MethodName method,
                                         std::vector<Value> args, uint64_t line) {
        return call_collection_method_on(std::move(receiver), receiver_name, method, args, line);
    }
    // The same on arguments the caller keeps (they may be changed).
    Result<Value> call_collection_method_on(Value receiver, Symbol receiver_name, MethodName method,
                                            std::vector<Value>& args, uint64_t line);
    // The same method applied to the stored value itself (a binding's value, a
    // stack slot): it changes the collection in place, without copying it when
    // nothing else shares its payload. Arguments are checked before anything
    // changes, so a failing method leaves the receiver as it was.
    Result<Value> call_method_in_place(Value& receiver, MethodName method, std::vector<Value> args,
                                       uint64_t line);
    Result<Value> call_method_in_place(Binding& receiver, MethodName method, std::vector<Value> args,
                                       uint64_t line) {
        return call_method_in_place(receiver.value, method, std::move(args), line);
    }
    // The method id of an interned name (cached per symbol), for executors
    // that keep symbols in the tree.
    MethodName method_of_symbol(Symbol s) {
        if (s < method_cache_.size() && method_cache_[s] != 0) return static_cast<MethodName>(method_cache_[s] - 1);
        return look_up_method(s);
    }

private:
    MethodName look_up_method(Symbol s);
    Binding& declare_global(Symbol s, Value value, const SemaType& type);

    TypeStore kept_types_;
    std::vector<uint16_t> method_cache_;  // symbol -> MethodName + 1; 0 = not looked up
};

// The declaration rule: binds into the innermost open scope of the current
// call (the global scope when none is open), hiding outer bindings of the name;
// a binding of the name in that same scope is replaced. Used for declarations,
// parameters, `self`, field, loop and catch variables.
Binding& declare_binding(Interpreter& interp, Symbol s, Value value, SemaType declared);
Binding& declare_binding(Interpreter& interp, std::string_view name, Value value, SemaType declared);

}  // namespace tesvo
