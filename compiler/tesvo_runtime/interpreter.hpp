// The interpreter state shared by both back ends of tesvoi: interned names,
// scopes and bindings with call boundaries, the declaration maps, and the entry
// points of the built-in modules and collection methods.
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
#include "tesvo_ast/types.hpp"
#include "tesvo_runtime/library_state.hpp"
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

// The declared type of a binding: its kind, for the quick tests, and the full
// type, which lives at least as long as the binding (a type of the running
// trees, a shared instance of a payload-free type, or a copy kept by a TypeStore).
class DeclaredType {
public:
    DeclaredType();  // Unknown
    explicit DeclaredType(const SemaType& stable) : kind(stable.kind), type_(&stable) {}
    const SemaType& type() const { return *type_; }
    operator const SemaType&() const { return *type_; }  // NOLINT: reads as the type
    bool is(TypeKind k) const { return kind == k; }

    TypeKind kind;

private:
    const SemaType* type_;
};

// The shared instance of a type that carries nothing but its kind (no name,
// element types or length); null for any other type.
const SemaType* plain_type(const SemaType& t);
const SemaType& plain_type(TypeKind kind);

// Keeps one copy of each distinct type given to it, for as long as the store
// lives; payload-free types are never copied.
class TypeStore {
public:
    const SemaType& keep(SemaType type);
    void clear() { types_.clear(); }

private:
    std::vector<std::unique_ptr<const SemaType>> types_;
};

struct Binding {
    Value value;
    DeclaredType declared;  // Unknown for a name first made by an assignment
};

// One level of variables (the global scope). A short scope is a flat list
// searched from the back; one that grows large gets a dense index by symbol.
class Scope {
public:
    Scope() = default;
    Scope(Scope&&) noexcept = default;
    Scope& operator=(Scope&&) noexcept = default;

    Binding* find(Symbol s);
    const Binding* find(Symbol s) const;
    // Replaces the binding of s in this scope, or adds one; the scope keeps
    // its own copy of the type. The reference lasts until the next name is
    // added to this scope.
    Binding& put(Symbol s, Value value, SemaType declared);
    // The same with a type the caller keeps alive as long as this scope.
    Binding& put(Symbol s, Value value, DeclaredType declared);
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The bindings in the order their names first entered the scope.
    const std::vector<std::pair<Symbol, Binding>>& entries() const { return entries_; }
    void clear();
    // A copy of the type that lasts as long as this scope is not cleared.
    const SemaType& keep_type(SemaType type) { return types_.keep(std::move(type)); }

private:
    static constexpr size_t kIndexThreshold = 32;
    std::vector<std::pair<Symbol, Binding>> entries_;
    std::vector<Symbol> keys_;     // the entries' symbols, packed for the scan
    std::vector<uint32_t> index_;  // symbol -> position + 1; empty while the scope is small
    TypeStore types_;
};

// The open block scopes of every active call, outermost first, as one stack
// of bindings. Each name also chains its live bindings innermost first, so
// finding the binding a name means is one step whatever the depth. Bindings
// live in fixed blocks that are kept for reuse: a Binding* stays valid while
// its scope is open.
class ScopeStack {
public:
    // One open scope, seen from outside: how many bindings it holds.
    class View {
    public:
        size_t size() const { return end_ - begin_; }
        bool empty() const { return begin_ == end_; }

    private:
        friend class ScopeStack;
        View(uint32_t begin, uint32_t end) : begin_(begin), end_(end) {}
        uint32_t begin_;
        uint32_t end_;
    };

    ScopeStack() = default;
    ScopeStack(ScopeStack&&) noexcept = default;
    ScopeStack& operator=(ScopeStack&&) noexcept = default;

    size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    View operator[](size_t i) const;
    View back() const { return (*this)[starts_.size() - 1]; }
    // Every binding of every open scope, outermost scope first, each scope
    // in the order its names first entered it: f(Symbol, const Binding&).
    template <class F>
    void for_each(F&& f) const {
        for (uint32_t i = 0; i < used_; ++i) f(slot(i).sym, slot(i).binding);
    }

private:
    friend class Interpreter;
    friend class Executor;  // tesvoc's executor keeps its own call boundaries on the same stack
    struct Slot {
        Binding binding;
        Symbol sym = kNoSymbol;
        uint32_t index = 0;    // position in the stack
        Slot* prev = nullptr;  // the binding of the same name this one hides
    };
    static constexpr uint32_t kBlockShift = 8;
    static constexpr uint32_t kBlockSize = uint32_t{1} << kBlockShift;

    Slot& slot(uint32_t i) { return blocks_[i >> kBlockShift][i & (kBlockSize - 1)]; }
    const Slot& slot(uint32_t i) const { return blocks_[i >> kBlockShift][i & (kBlockSize - 1)]; }
    // The innermost live binding of s, if it lies at or above `from`.
    Binding* find_from(Symbol s, uint32_t from) const {
        if (s >= top_.size()) return nullptr;
        Slot* t = top_[s];
        return t && t->index >= from ? &t->binding : nullptr;
    }
    void push() { starts_.push_back(used_); }
    void pop() {
        release_to(starts_.back());
        starts_.pop_back();
    }
    // The binding of s in the innermost scope (one must be open): found, or
    // added holding Void.
    Binding& put_innermost(Symbol s) {
        if (s < top_.size()) {
            Slot* t = top_[s];
            if (t && t->index >= starts_.back()) return t->binding;
            if ((used_ >> kBlockShift) < blocks_.size()) return link_slot(s, t);
        }
        return add_slot(s);
    }
    Binding& add_slot(Symbol s);  // put_innermost of a new name, growing storage
    // Takes the next free slot (storage must have room) for s, hiding `hidden`.
    Binding& link_slot(Symbol s, Slot* hidden) {
        Slot& sl = slot(used_);
        sl.sym = s;
        sl.index = used_++;
        sl.prev = hidden;
        top_[s] = &sl;
        return sl.binding;
    }
    void release_to(uint32_t mark) {
        while (used_ > mark) {
            Slot& sl = slot(--used_);
            top_[sl.sym] = sl.prev;
            sl.binding.value = Value();
        }
    }

    std::vector<std::unique_ptr<Slot[]>> blocks_;
    std::vector<Slot*> top_;        // symbol -> innermost live binding
    std::vector<uint32_t> starts_;  // first slot of each open scope
    uint32_t used_ = 0;
};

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
    // Filled by register_declarations only (the symbol index follows them).
    std::unordered_map<std::string, FunctionDecl> functions;
    std::unordered_map<std::string, StructDecl> structs;
    uint64_t call_depth = 0;  // raised, lowered and limited by the executors
    bool use_bytecode = false;
    bool debug = false;
    Interner symbols;

    // ---- scopes --------------------------------------------------------------
    void push_scope() { scopes.push(); }
    // Closes the innermost scope of the current call; nothing when it has none.
    void pop_scope() {
        if (scopes.size() > scope_base()) scopes.pop();
    }
    // Number of scopes the current call (or top-level code) has open.
    size_t open_scope_count() const { return scopes.size() - scope_base(); }

    // Call boundaries. enter_call marks where the called function's scopes
    // begin and opens the call's own scope (for its parameters, `self` and
    // field variables); from then on lookups see only that call's scopes and
    // the globals. leave_call closes every scope the call opened and returns to
    // the caller's view; write-backs into the caller come after it.
    void enter_call() {
        calls_.push_back(CallMark{scope_base_, visible_from_});
        scope_base_ = static_cast<uint32_t>(scopes.size());
        visible_from_ = scopes.used_;
        scopes.push();
    }
    void leave_call() {
        if (calls_.empty()) return;
        // Every binding from the call's first one on is the call's own.
        scopes.release_to(visible_from_);
        scopes.starts_.resize(scope_base_);
        scope_base_ = calls_.back().scope_base;
        visible_from_ = calls_.back().visible_from;
        calls_.pop_back();
    }
    size_t active_calls() const { return calls_.size(); }

    // ---- variables -------------------------------------------------------------
    // The innermost binding visible from the current call: its scopes innermost
    // first, then the global scope.
    const Binding* find_binding(Symbol s) const {
        if (const Binding* b = scopes.find_from(s, visible_from_)) return b;
        return globals.find(s);
    }
    const Binding* find_binding(std::string_view name) const;
    // The binding of s in the current call's own scopes (never a global), or null.
    Binding* find_local_binding(Symbol s) { return scopes.find_from(s, visible_from_); }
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
        if (!has_open_scope()) return declare_global(s, std::move(value), *stable);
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
    const FunctionDecl* find_function(std::string_view name) const;
    const FunctionDecl* find_function(Symbol s) const;
    const StructDecl* find_struct(std::string_view name) const;
    const StructDecl* find_struct(Symbol s) const;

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
    size_t scope_base() const { return scope_base_; }
    void rebuild_declaration_index() const;
    MethodName look_up_method(Symbol s);
    // Whether the current call has a scope of its own open for new names
    // (else they go to the global scope).
    bool has_open_scope() const { return scopes.size() > scope_base(); }
    Binding& declare_global(Symbol s, Value value, const SemaType& type);

    // What enter_call replaced: the caller's scope base and first visible slot.
    struct CallMark {
        uint32_t scope_base;
        uint32_t visible_from;
    };
    std::vector<CallMark> calls_;
    uint32_t scope_base_ = 0;    // scopes.size() at the current call's enter_call
    uint32_t visible_from_ = 0;  // the first slot the current call sees (0 outside calls)
    TypeStore kept_types_;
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

}  // namespace tesvo
