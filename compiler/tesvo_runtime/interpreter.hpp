// The interpreter state shared by both back ends of tesvoi: interned names,
// scopes and bindings with call boundaries, the declaration maps, and the entry
// points of the built-in modules and collection methods.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/types.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

enum class ModuleFn : uint8_t;    // modules.hpp
enum class MethodName : uint16_t; // methods.hpp

// ---- interned names -----------------------------------------------------------

// A name's id; ids start at 1 so that 0 can mean "not interned yet" (the `sym`
// slots of the syntax tree start at 0).
using Symbol = uint32_t;
inline constexpr Symbol kNoSymbol = 0;

class Interner {
public:
    Interner();
    // The id of the name, made on first use.
    Symbol intern(std::string_view name);
    // The id of a name interned before, or kNoSymbol.
    Symbol find(std::string_view name) const;
    // The text of an id given out by intern (empty for kNoSymbol).
    const std::string& name(Symbol s) const { return names_[s]; }
    // One past the largest id given out.
    size_t limit() const { return names_.size(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Symbol, Hash, std::equal_to<>> ids_;
    std::vector<std::string> names_;  // index = id
};

// ---- bindings and scopes ----------------------------------------------------------

struct Binding {
    Value value;
    SemaType declared;  // Unknown for a name first made by an assignment
};

// One level of variables. Block scopes hold a handful of names, so a flat list
// searched from the back beats hashing; a scope that grows large (the global
// scope of a long program) gets a dense index by symbol.
class Scope {
public:
    Binding* find(Symbol s);
    const Binding* find(Symbol s) const;
    // Replaces the binding of s in this scope, or adds one. The reference
    // lasts until the next name is added to this scope.
    Binding& put(Symbol s, Value value, SemaType declared);
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The bindings in the order their names first entered the scope.
    const std::vector<std::pair<Symbol, Binding>>& entries() const { return entries_; }
    void clear();

private:
    static constexpr size_t kIndexThreshold = 32;
    std::vector<std::pair<Symbol, Binding>> entries_;
    std::vector<Symbol> keys_;     // the entries' symbols, packed for the scan
    std::vector<uint32_t> index_;  // symbol -> position + 1; empty while the scope is small
};

// ---- the interpreter state ------------------------------------------------------

inline constexpr uint64_t kRngStart = 0x9e3779b97f4a7c15ULL;
inline constexpr uint64_t kRngMultiplier = 6364136223846793005ULL;
inline constexpr uint64_t kRngIncrement = 1442695040888963407ULL;

class Interpreter {
public:
    Interpreter();
    Interpreter(Interpreter&&) noexcept = default;
    Interpreter& operator=(Interpreter&&) noexcept = default;
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // The open block scopes of every active call, outermost first. A user call
    // only sees its own part of this list (see enter_call). A deque, so that
    // opening and closing scopes never moves the others: a Binding* stays
    // valid while its scope is open and no name is added to that scope.
    std::deque<Scope> scopes;
    // Uncaught-error report lines of the runs made with this state.
    std::vector<std::string> errors;
    std::chrono::steady_clock::time_point start;
    Scope globals;
    // Filled by register_declarations only (the symbol index follows them).
    std::unordered_map<std::string, FunctionDecl> functions;
    std::unordered_map<std::string, StructDecl> structs;
    uint64_t call_depth = 0;  // raised, lowered and limited by the executors
    uint64_t rng_state = kRngStart;
    bool use_bytecode = false;
    bool debug = false;
    Interner symbols;
    // Where the library writes program output (the Tree and Graph traversals).
    std::ostream* out;

    // ---- scopes --------------------------------------------------------------
    void push_scope();
    // Closes the innermost scope of the current call; nothing when it has none.
    void pop_scope();
    // Number of scopes the current call (or top-level code) has open.
    size_t open_scope_count() const { return scopes.size() - scope_base(); }

    // Call boundaries. enter_call marks where the called function's scopes
    // begin and opens the call's own scope (for its parameters, `self` and
    // field variables); from then on lookups see only that call's scopes and
    // the globals. leave_call closes every scope the call opened and returns to
    // the caller's view; write-backs into the caller come after it.
    void enter_call();
    void leave_call();
    size_t active_calls() const { return call_bases_.size(); }

    // ---- variables -------------------------------------------------------------
    // The innermost binding visible from the current call: its scopes innermost
    // first, then the global scope.
    const Binding* find_binding(Symbol s) const;
    const Binding* find_binding(std::string_view name) const;
    Binding* find_binding_mut(Symbol s);
    Binding* find_binding_mut(std::string_view name);
    // A copy (a share, copy-on-write) of the visible value; Void when unbound.
    Value read_variable(Symbol s) const;
    Value read_variable(std::string_view name) const;
    // The assignment rule: replaces the visible binding of the name, else
    // creates it in the innermost open scope of the current call (the global
    // scope when none is open).
    void set_binding(Symbol s, Value value, SemaType declared);
    void set_binding(std::string_view name, Value value, SemaType declared);
    // set_binding keeping the declared type the name already has (Unknown when new).
    void assign_variable(Symbol s, Value value);
    void assign_variable(std::string_view name, Value value);
    // The scope a declaration goes to: the innermost open scope of the current
    // call, or the global scope when none is open.
    Scope& declaration_scope();

    // With a name: assign_variable of the value; without: the value is dropped.
    void write_back(std::optional<std::string_view> receiver, Value value);
    void write_back(Symbol receiver, Value value);  // kNoSymbol: dropped

    // ---- declarations --------------------------------------------------------
    // Refills functions and structs from the programs, the first of a name winning.
    void register_declarations(const std::vector<Program>& programs);
    const FunctionDecl* find_function(std::string_view name) const;
    const FunctionDecl* find_function(Symbol s) const;
    const StructDecl* find_struct(std::string_view name) const;
    const StructDecl* find_struct(Symbol s) const;

    // ---- built-in library ---------------------------------------------------
    // module.function(args): Void for a module or function it does not have
    // (the empty String in `string`); fails only in `file` (TQ61, TQ62).
    Result<Value> call_module_function(std::string_view module, std::string_view function,
                                       std::vector<Value> args, uint64_t line);
    Result<Value> call_module_function(ModuleFn fn, std::vector<Value> args, uint64_t line);

    // receiver.method(args) on a copy of the receiver: a changing method that
    // succeeds writes the collection back to the named variable (assign rule,
    // declared type kept); without a name the change is lost. A receiver that
    // is no collection, or a name its kind lacks, gives Void.
    Result<Value> call_collection_method(Value receiver, std::optional<std::string_view> receiver_name,
                                         std::string_view method, std::vector<Value> args,
                                         uint64_t line);
    Result<Value> call_collection_method(Value receiver, Symbol receiver_name, MethodName method,
                                         std::vector<Value> args, uint64_t line);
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
    MethodName method_of_symbol(Symbol s);

private:
    size_t scope_base() const { return call_bases_.empty() ? 0 : call_bases_.back(); }
    void rebuild_declaration_index() const;

    std::vector<size_t> call_bases_;  // scopes.size() at each enter_call
    mutable std::vector<const FunctionDecl*> function_index_;
    mutable std::vector<const StructDecl*> struct_index_;
    mutable bool index_stale_ = true;
    std::vector<uint16_t> method_cache_;  // symbol -> MethodName + 1; 0 = not looked up
};

// The declaration rule: binds into the innermost open scope of the current
// call (the global scope when none is open), hiding outer bindings of the name;
// a binding of the name in that same scope is replaced. Used for declarations,
// parameters, `self`, field, loop and catch variables.
Binding& declare_binding(Interpreter& interp, Symbol s, Value value, SemaType declared);
Binding& declare_binding(Interpreter& interp, std::string_view name, Value value, SemaType declared);

// Closes a call boundary on every way out of a scope block; close() ends it
// early so that the caller's write-backs see the caller's variables.
class CallGuard {
public:
    explicit CallGuard(Interpreter& interp) : interp_(&interp) { interp.enter_call(); }
    ~CallGuard() { close(); }
    void close() {
        if (interp_) {
            interp_->leave_call();
            interp_ = nullptr;
        }
    }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

private:
    Interpreter* interp_;
};

}  // namespace tesvo
