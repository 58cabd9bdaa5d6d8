// The executor of tesvoc: a tree-walking executor with its own state. The
// first scope that `run` opens holds the top-level variables; inside a user
// call, lookups see that call's scopes and then that first scope, never the
// caller's locals.
#pragma once
#include <chrono>
#include <deque>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/types.hpp"
#include "tesvo_codegen/builtins_cache.hpp"
#include "tesvo_ast/inline.hpp"
#include "tesvo_runtime/convert.hpp"
#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/tree_walker.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

class Executor;

// The dispatch of every call expression (conversions, constructors, user
// functions and methods, module functions, collection methods); the
// expression evaluator calls it for each Call. The value goes into `out`;
// false means failure, with the error kept in the executor (Executor::fail).
bool eval_call(Executor& ex, const Expr::Call& call, Value& out);

class Executor : public TreeWalker<Executor> {
public:
    // Executor::new: no scope open, empty maps, the clock starts now. Program
    // output goes to `out`, Console.input reads `in` (std::cout / std::cin by
    // default).
    Executor();
    Executor(std::ostream& out, std::istream& in);
    Executor(Executor&&) noexcept;
    Executor& operator=(Executor&&) noexcept;
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;
    ~Executor();

    // ---- state ---------------------------------------------------------------
    // Report lines of uncaught runtime errors, in order.
    std::vector<std::string> errors;
    // Every open scope, outermost first; the first one is the top-level scope.
    ScopeStack scopes;
    std::chrono::steady_clock::time_point start_time;
    std::unordered_map<std::string, FunctionDecl> functions;
    std::unordered_map<std::string, StructDecl> structs;
    uint64_t call_depth = 0;
    uint64_t rng_state = kRngStart;

    // Interned names of everything the executor runs.
    Interner symbols;
    std::ostream* out;
    std::istream* in;
    // What the built-in call dispatch has looked up per name (builtins.cpp).
    BuiltinCallCache builtin_calls;

    // ---- declarations and run --------------------------------------------------
    // Refills functions and structs: the first declaration of a name wins
    // (entry program first, then the imports in load order).
    void register_declarations(const std::vector<Program>& programs);
    // The same, moving the declarations out of `programs` instead of copying
    // them; the programs keep their top-level statements, for run.
    void take_declarations(std::vector<Program>& programs);
    // Runs the first program's top-level statements in a fresh top-level
    // scope; an uncaught error becomes one line in `errors`.
    void run(const std::vector<Program>& programs);

    // ---- scopes and variables ----------------------------------------------------
    void push_scope() { scopes.push(); }
    // Closes the innermost scope of the current call; nothing when none is open.
    void pop_scope() { scopes.pop(); }
    // Binds in the innermost scope, replacing a binding of the name there.
    void declare_variable(Symbol name, Value value, const SemaType& declared);
    void declare_variable(std::string_view name, Value value, const SemaType& declared);
    // The innermost visible binding: the current call's scopes, then the
    // top-level scope.
    const Binding* find_binding(Symbol name) const { return lookup(name); }
    const Binding* find_binding(std::string_view name) const;
    Binding* find_binding_mut(Symbol name) { return const_cast<Binding*>(std::as_const(*this).find_binding(name)); }
    // A copy (shared, copy-on-write) of the visible value; Void when unbound.
    Value read_variable(Symbol name) const {
        const Binding* b = lookup(name);
        return b ? b->value : Value();
    }
    Value read_variable(std::string_view name) const;
    // Replaces the visible binding's value (its declared type stays), else
    // binds the name with `declared` in the innermost scope.
    void assign_variable(Symbol name, Value value, const SemaType& declared);
    void assign_variable(std::string_view name, Value value, const SemaType& declared);
    // assign_variable keeping the binding's declared type (Unknown when new).
    void assign_keeping_type(Symbol name, Value value);
    void assign_keeping_type(std::string_view name, Value value);
    // The declared type of the name's binding, `depth` element levels down.
    std::optional<SemaType> declared_element_type(Symbol name, unsigned depth) const;
    std::optional<SemaType> declared_element_type(std::string_view name, unsigned depth) const;

    // The interned id of a name, filled into the tree's slot on first use.
    Symbol sym(const std::string& name, uint32_t& slot) {
        if (slot == kNoSymbol) slot = symbols.intern(name);
        return slot;
    }
    Symbol sym(const Expr::Var& v) { return sym(v.name, v.sym); }
    Symbol sym(std::string_view name) { return symbols.intern(name); }

    // ---- errors ----------------------------------------------------------------
    static RuntimeError make_error(std::string_view code, std::string_view kind, std::string message,
                                   uint64_t line);
    // A value thrown by the program: empty code, so the report shows the kind.
    static RuntimeError make_thrown_error(std::string_view kind, std::string message, uint64_t line);

    // The bool forms (eval, take and the calls below) leave their error in
    // the executor: fail() stores it and returns false; take_error() hands it
    // to whoever handles it.
    bool fail(RuntimeError e) { return error(std::move(e)); }

    // ---- statements and expressions ----------------------------------------------
    // exec_block, eval_expression, eval_to_text and eval (the hot form: the
    // value into `out`, or false with the error kept) come from TreeWalker.
    Result<Flow> exec_statement(const Stmt& stmt);
    // One of the operators Add..Ge on two values; the operands are consumed.
    static Result<Value> eval_binary(BinaryOp op, Value left, Value right, uint64_t line);
    // A copy of elements[index]; TQ11 when the index is out of range.
    static Result<Value> element_at(const std::vector<Value>& elements, int64_t index, uint64_t line);

    // ---- user calls --------------------------------------------------------------
    // The whole call of a user function named by a call expression: every
    // written argument, then the defaults of the missing parameters (in the
    // caller's scopes), then call_function with the plain-variable arguments
    // as write-back targets.
    bool call_user_function(const FunctionDecl& f, const Expr::Call& call, Value& out);
    // The same for a call that names its function (what the call needs to
    // know about it is worked out once per name).
    bool call_named_function(const FunctionDecl& f, Symbol name, const Expr::Call& call, Value& out);
    // The whole call of a struct method on an evaluated receiver (a Struct of
    // a registered type): evaluates the written arguments, then call_method.
    // receiver_var names the receiver's variable (kNoSymbol: none).
    bool call_user_method(const FunctionDecl& method, Value receiver, Symbol receiver_var,
                          const Expr::Call& call, Value& out);
    // Construction of a registered struct by a call expression, with or
    // without `init`.
    bool construct_struct(const StructDecl& decl, const Expr::Call& call, Value& out);

    // The call protocol on values already evaluated. `arg_refs` holds, per
    // written argument, the caller's variable when the argument is a plain
    // variable (kNoSymbol otherwise).
    Result<Value> call_function(const FunctionDecl& f, std::vector<Value> args, const std::vector<Symbol>& arg_refs,
                                uint64_t line);
    Result<Value> call_method(const FunctionDecl& method, std::string_view struct_name,
                              std::vector<std::pair<std::string, Value>> receiver_fields, Symbol receiver_var,
                              std::vector<Value> args, uint64_t line);

    // ---- conversions, defaults and text -----------------------------------------
    // Fits a value to a declared type (numbers, texts, element-wise arrays and
    // vectors); failures carry line 0.
    static Result<Value> convert_to_declared_type(Value value, const SemaType& declared);
    static Value default_value(const SemaType& declared);
    // A Char's one character, a String's text, else the display text.
    static std::string value_to_text(const Value& value);

    // ---- lookups for the call dispatch (by interned name) ------------------------
    const FunctionDecl* find_function(Symbol name) {
        if (name < indexed_.size() && (indexed_[name] & 1)) return function_index_[name];
        return look_up_function(name);
    }
    const StructDecl* find_struct(Symbol name) {
        if (name < indexed_.size() && (indexed_[name] & 2)) return struct_index_[name];
        return look_up_struct(name);
    }
    const StructDecl* find_struct(const std::string& name);
    // The first method of that name, or null.
    const FunctionDecl* find_method(const StructDecl& decl, Symbol name);
    // A method call on a Struct receiver: Void without evaluating the
    // arguments when its struct or the method is missing.
    bool call_struct_method(const Expr::Call& call, Symbol method, Value receiver, Symbol receiver_var,
                            Value& out);
    // Whether a user call is running (lookups then skip the caller's locals).
    bool in_call() const { return scopes.active_calls() > 0; }

private:
    // register_declarations (copies) and take_declarations (moves).
    template <class Programs>
    void fill_declarations(Programs& programs);

    // What a call needs to know about a function, worked out once.
    struct FunctionFacts {
        const FunctionDecl* function = nullptr;  // the function these facts are for
        bool own_scope = false;                  // the body runs in a scope of its own
        bool collection_params = false;          // some parameter has a collection type
    };
    // The same for a method of a struct.
    struct MethodEntry {
        const StructDecl* owner;
        Symbol name;
        const FunctionDecl* method;
        bool own_scope = false;
        bool uses_self = false;          // the body names `self`
        bool unique_fields = false;      // no two fields of the owner share a name
        size_t arity = 0;                // parameters other than self
        const SemaType* self_type = nullptr;
    };
    const FunctionDecl* look_up_function(Symbol name);
    const StructDecl* look_up_struct(Symbol name);
    FunctionFacts function_facts(const FunctionDecl& f);
    MethodEntry method_facts(const StructDecl* owner, Symbol name, const FunctionDecl* m);
    // The cached entry of a method of `decl` by name (its method null when
    // the struct has none of that name).
    const MethodEntry& method_entry(const StructDecl& decl, Symbol name) {
        if (last_method_ < methods_.size()) {
            const MethodEntry& e = methods_[last_method_];
            if (e.owner == &decl && e.name == name) return e;
        }
        return find_method_entry(decl, name);
    }
    const MethodEntry& find_method_entry(const StructDecl& decl, Symbol name);
    bool invoke_method(const MethodEntry& m, Value receiver, Symbol receiver_var, const Expr::Call& call,
                       Value& out);

    friend class TreeWalker<Executor>;
    friend class ExecScope;
    template <class> friend class BasicCallFrameGuard;

    Done fail_done(RuntimeError e) { return TreeWalker::fail(std::move(e)); }

    // ---- scopes ----------------------------------------------------------------
    // A call sees its own scopes, then the top-level scope.
    TESVO_ALWAYS_INLINE Binding* lookup(Symbol s) const {
        if (Binding* b = scopes.find_visible(s)) return b;
        return find_top_level(s);
    }
    // Out of line, so that the walker's inlined reads stay small.
    Binding* find_top_level(Symbol s) const;
    // Binds in the innermost scope (one must be open), replacing a binding of
    // the name there; `stable` outlives the binding.
    Binding& declare(Symbol s, Value&& value, const SemaType* stable) {
        Binding& b = scopes.put_innermost(s);
        b.value = std::move(value);
        b.declared = DeclaredType(*stable);
        return b;
    }
    void enter_call() { scopes.enter_call(); }
    void leave_call() { scopes.leave_call(); }
    const SemaType& keep_type(SemaType type) { return kept_types_.keep(std::move(type)); }

    // ---- what the shared walker asks of this one ----------------------------------
    // Every collection kind takes a position when indexed or stored into.
    static constexpr IndexReach kIndexReach = IndexReach::Sequences;
    const Binding* find_var(Symbol s) const { return lookup(s); }
    Binding& declare_var(Symbol s, Value&& value, const SemaType* stable) {
        return declare(s, std::move(value), stable);
    }
    void open_scope() { push_scope(); }
    void close_scope() { pop_scope(); }
    bool eval_call(const Expr::Call& call, Value& out) { return tesvo::eval_call(*this, call, out); }
    // During a run a literal's text is made into a value once and then
    // shared (the run's trees live until it ends; trees evaluated outside a
    // run may go sooner, and a new one could take a freed node's address).
    Value string_literal(const Expr::StringLit& e) {
        if (!running_) return Value::string(e.value);
        auto it = literals_.find(&e);
        if (it == literals_.end()) it = literals_.emplace(&e, Value::string(e.value)).first;
        return it->second;
    }
    bool tracing() const { return false; }
    void trace_statement(const Stmt&, size_t) {}
    void trace_declaration(const std::string&) {}
    void console_text(std::string_view text);
    void console_clear_screen();
    void console_pause_with(std::optional<std::string_view> message);
    Value console_read(const Value* prompt);

    // ---- assignments (assign.cpp) ------------------------------------------------
    Done exec_assign(const Stmt::Assign& s);
    Done assign_indexed(const Stmt::Assign& s);
    Done assign_member(const Stmt::Assign& s);
    // Converts v to a declared type in place (most values fit already).
    bool coerce_into(Value& v, const SemaType& declared) {
        return already_fits(v, declared) || coerce_slow(v, declared);
    }
    bool coerce_slow(Value& v, const SemaType& declared);

    // ---- calls (calls.cpp) ---------------------------------------------------------
    // Evaluates the argument expressions onto args_; on failure args_ is back
    // at its size before.
    bool push_args(const std::vector<Expr>& args);
    // A parameter default or a field initialiser, under a nesting limit of its
    // own (they run before the call they belong to raises the depth).
    bool eval_declared(const ExprPtr& e, uint64_t line, Value& out);
    // Appends the defaults of the parameters past the `written` arguments.
    bool push_defaults(const FunctionDecl& f, size_t written, bool skip_self, uint64_t line);
    bool depth_exhausted() const;
    // The protocol of a function call on args_[base...]; refs are the written
    // arguments (plain variables are written back).
    // Cached by the called name (worked out again when the name calls
    // another function).
    const FunctionFacts& named_function_facts(const FunctionDecl& f, Symbol name) {
        if (name < body_scopes_.size() && body_scopes_[name].function == &f) return body_scopes_[name];
        return learn_function_facts(f, name);
    }
    const FunctionFacts& learn_function_facts(const FunctionDecl& f, Symbol name);
    // Notes in lent_ the caller's local bindings of the written arguments
    // that are plain variables holding a collection for a collection
    // parameter (args_ from `base` on holds the values).
    void note_lent_args(const std::vector<Param>& params, const std::vector<Expr>& args, size_t base);
    // lent_ from `lent_base` on: caller bindings whose collections the call
    // takes over once its parameters are bound.
    bool run_function(const FunctionDecl& f, bool body_scope, size_t base, const std::vector<Expr>* arg_exprs,
                      const std::vector<Symbol>* arg_refs, size_t lent_base, uint64_t line,
                      Value& out);
    Binding* hidden_local(Symbol s);
    // A method on `receiver` (a Struct value); its field variables are
    // collected back into the receiver variable (kNoSymbol: none).
    bool run_method(const MethodEntry& m, Value receiver, Symbol receiver_var, size_t base, uint64_t line,
                    Value& out);
    Binding* lend_receiver(Symbol receiver_var, const Value& receiver);
    // Binds the parameters from args_[base...] (self skipped for methods):
    // false on a conversion failure, the rest left unbound.
    bool bind_params(const FunctionDecl& f, size_t base, bool skip_self);
    Symbol ctor_temp_symbol(const StructDecl& decl, const Expr::Call& call);
    // The declared type of `self` for a struct name (kept for the run).
    const SemaType& struct_type(const std::string& name);

    TypeStore kept_types_;

    std::vector<Value> args_;                 // argument values of user calls being made
    uint64_t declared_depth_ = 0;             // defaults and field initialisers being evaluated
    std::vector<const FunctionDecl*> function_index_;  // by symbol
    std::vector<const StructDecl*> struct_index_;      // by symbol
    std::vector<uint8_t> indexed_;                     // by symbol: 1 function looked up, 2 struct, 3 both
    std::vector<FunctionFacts> body_scopes_;  // by the called name's symbol
    const StructDecl* last_struct_ = nullptr;
    // Methods looked up so far; a deque, so an entry stays where it is
    // while the method runs and others are added.
    std::deque<MethodEntry> methods_;
    size_t last_method_ = 0;  // the position of the entry found last
    std::unordered_map<const Expr::Call*, Symbol> ctor_temps_;
    std::unordered_map<const Expr::StringLit*, Value> literals_;  // while running_
    bool running_ = false;  // inside run()
    std::vector<std::pair<Symbol, Value>> writebacks_;  // of calls being left
    std::vector<std::pair<Binding*, size_t>> lent_;      // caller binding, argument position
    std::vector<std::pair<const std::string*, const SemaType*>> struct_types_;
    Symbol sym_self_ = kNoSymbol;
    Symbol sym_init_ = kNoSymbol;
};


// The shared walker's code for this executor is compiled once, in walker.cpp.
extern template class TreeWalker<Executor>;

}  // namespace tesvo
