// The executor of tesvoc: a tree-walking executor with its own state. The
// first scope that `run` opens holds the top-level variables; inside a user
// call, lookups see that call's scopes and then that first scope, never the
// caller's locals.
#pragma once
#include <chrono>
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
#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

// A user call made while this many are running fails with TQ92.
inline constexpr uint64_t kExecutorMaxCallDepth = 5000;

class Executor {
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

    // ---- declarations and run --------------------------------------------------
    // Refills functions and structs: the first declaration of a name wins
    // (entry program first, then the imports in load order).
    void register_declarations(const std::vector<Program>& programs);
    // Runs the first program's top-level statements in a fresh top-level
    // scope; an uncaught error becomes one line in `errors`.
    void run(const std::vector<Program>& programs);

    // ---- scopes and variables ----------------------------------------------------
    void push_scope();
    // Closes the innermost scope of the current call; nothing when none is open.
    void pop_scope();
    // Binds in the innermost scope, replacing a binding of the name there.
    void declare_variable(Symbol name, Value value, const SemaType& declared);
    void declare_variable(std::string_view name, Value value, const SemaType& declared);
    // The innermost visible binding: the current call's scopes, then the
    // top-level scope.
    const Binding* find_binding(Symbol name) const;
    const Binding* find_binding(std::string_view name) const;
    Binding* find_binding_mut(Symbol name) { return const_cast<Binding*>(std::as_const(*this).find_binding(name)); }
    // A copy (shared, copy-on-write) of the visible value; Void when unbound.
    Value read_variable(Symbol name) const;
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

    // The bool forms below leave their error here: fail() stores it and
    // returns false; take_error() hands it to whoever handles it.
    bool fail(RuntimeError e) {
        error_ = std::move(e);
        return false;
    }
    // Unwraps a Result into `out`, or keeps its error.
    bool take(Result<Value>&& r, Value& out) {
        if (!r.ok()) return fail(r.take_error());
        out = r.take_value();
        return true;
    }
    RuntimeError take_error() { return std::move(error_); }

    // ---- statements and expressions ----------------------------------------------
    Result<Flow> exec_statement(const Stmt& stmt);
    // The statements in a new scope, closed on every way out.
    Result<Flow> exec_block(const StmtList& statements);
    Result<Value> eval_expression(const Expr& expr);
    // The hot form: the value into `out`, or false with the error kept.
    bool eval(const Expr& expr, Value& out);
    // value_to_display of the expression's value.
    Result<std::string> eval_to_text(const Expr& expr);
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

private:
    RuntimeError error_;  // the error of the bool step that returned false
    Value ret_;           // the value of the emit being returned
};

// The dispatch of every call expression (conversions, constructors, user
// functions and methods, module functions, collection methods); the
// expression evaluator calls it for each Call. The value goes into `out`;
// false means failure, with the error kept in the executor (Executor::fail).
bool eval_call(Executor& ex, const Expr::Call& call, Value& out);

}  // namespace tesvo
