// The tree-walking back end ("TreeWalk"): runs a checked syntax tree directly
// over the Interpreter's scopes and the built-in library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/value.hpp"

namespace tesvo {

// A user call made while this many are running fails with TQ92.
inline constexpr uint64_t kMaxCallDepth = 5000;

// Fills every `sym` slot of the trees with the interner's ids, so that running
// them never looks a name up by its text. Walks with explicit stacks: a
// million-term operator chain is fine.
void bind_symbols(Interner& names, const std::vector<Program>& programs);
void bind_symbols(Interner& names, const StmtList& statements);

// "a=1, b=2": every binding of every open scope and of the global scope as
// name=display text, sorted bytewise, joined with ", ".
std::string dump_variables(const Interpreter& interp);

// "sentencia {position} (línea {line})".
std::string statement_label(const Stmt& stmt, size_t position);

class Evaluator {
public:
    // Program output goes to interp.out (shared with the library); `err` gets
    // the --debug trace, `in` feeds Console.input.
    Evaluator(Interpreter& interp, bool trace);
    Evaluator(Interpreter& interp, bool trace, std::ostream& err, std::istream& in);
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    // The top-level statements of a run: no scope of their own, so
    // declarations go to the global scope. Break, continue and emit end the
    // run quietly.
    Status run_statements(const StmtList& statements);
    Result<Flow> exec_statement(const Stmt& stmt, size_t position);
    // The statements in a new scope, closed on every way out.
    Result<Flow> exec_block(const StmtList& statements);

    Result<Value> eval_expression(const Expr& expr);
    // value_to_display of the expression's value.
    Result<std::string> eval_to_text(const Expr& expr);

    // coerce_to_type to a declared type; failures are TQ60 with line 0.
    static Result<Value> coerce_declared(Value value, const SemaType& declared);

    // Stores `value` at container[i1][i2]...: every level must be an Array or
    // a Vector (TQ90) and every position in range (TQ11). On failure the
    // container is unchanged.
    static Status assign_nested_index(Value& container, const Value* indexes, size_t count, Value value,
                                      uint64_t line);

private:
    friend class BlockScope;
    friend class CallFrame;

    // ---- statements (evaluator.cpp) -----------------------------------------
    Result<Flow> run_list(const StmtList& statements);
    Result<Flow> exec_var_decl(const Stmt::VarDecl& s);
    Result<Value> sized_initial_value(const Stmt::VarDecl& s, Value init);
    Result<Flow> exec_assign(const Stmt::Assign& s);
    Result<Flow> exec_member_assign(const Stmt::Assign& s);
    Result<Flow> exec_console(const Stmt::Console& s);
    Result<Flow> exec_if(const Stmt::If& s);
    Result<Flow> exec_switch(const Stmt::Switch& s);
    Result<Flow> exec_while(const Stmt::While& s);
    Result<Flow> exec_do_while(const Stmt::DoWhile& s);
    Result<Flow> exec_for(const Stmt::For& s);
    Result<Flow> exec_foreach(const Stmt::ForEach& s);
    Result<Flow> exec_emit(const Stmt::Emit& s);
    Result<Flow> exec_throw(const Stmt::Throw& s);
    Result<Flow> exec_try(const Stmt::Try& s);
    Result<Flow> run_catch(const CatchClause& clause, RuntimeError error);
    Result<bool> label_matches(const CaseLabel& label, const Value& subject);

    // ---- expressions (evaluator_expr.cpp) ----------------------------------
    Result<Value> eval_binary_chain(const Expr::Binary& top);
    Status binary_step(const Expr::Binary& node, Value& acc);
    Result<Value> eval_unary(const Expr::Unary& e);
    Result<Value> eval_ternary(const Expr::Ternary& e);
    Result<Value> eval_input(const Expr::InputCall& e);
    Result<Value> eval_fstring(const Expr::FString& e);
    Result<Value> eval_member(const Expr::Member& e);
    Result<Value> eval_index(const Expr::Index& e);
    Result<Value> eval_collection(const Expr::CollectionLit& e);
    Value string_literal(const Expr::StringLit& e);

    // ---- indexed assignment (evaluator_assign.cpp) --------------------------
    Status assign_index(const Stmt::Assign& s, const Expr& index);
    Status assign_indexed(const Stmt::Assign& s);

    // ---- calls (evaluator_calls.cpp) ---------------------------------------
    Result<Value> eval_call(const Expr::Call& call);
    Result<Value> call_module(const Expr::Member& callee, const std::vector<Expr>& args, uint64_t line);
    Result<Value> call_on_value(const Expr::Member& callee, const std::vector<Expr>& args, uint64_t line);
    Result<Value> call_collection(Value receiver, Symbol receiver_sym, Symbol method,
                                  const std::vector<Expr>& args, uint64_t line);
    Result<Value> call_named(const Expr::Var& callee, const Expr::Call& call, uint64_t line);
    Result<Value> call_user_function(const FunctionDecl& f, const std::vector<Expr>& args, uint64_t line);
    Result<Value> construct(const StructDecl& d, const Expr::Call& call, uint64_t line);
    // Runs a function whose argument values sit on args_ from `base` on; the
    // arguments given as plain variables are written back (see definition).
    Result<Value> call_function(const FunctionDecl& f, size_t base, const std::vector<Expr>* arg_exprs,
                                uint64_t line);
    // A struct method on `receiver` (a Struct value); its field variables are
    // collected back into the receiver variable `receiver_sym` (kNoSymbol: none).
    Result<Value> call_method(const FunctionDecl& m, const Value& receiver, Symbol receiver_sym, size_t base,
                              uint64_t line);
    // Evaluates the argument expressions onto args_; on failure args_ is back at its size before.
    Status push_args(const std::vector<Expr>& args);
    Result<std::vector<Value>> eval_args(const std::vector<Expr>& args);
    Status skip_args(const std::vector<Expr>& args);
    // Declares the parameters from args_[base...] (converted to their types;
    // self skipped for methods) and drops those values; `bound` counts the
    // parameters declared before a conversion failure.
    Status bind_params(const FunctionDecl& f, size_t base, bool skip_self, size_t& bound);

    // ---- scopes --------------------------------------------------------------
    // Block scopes come from a small pool, so their binding storage is reused.
    void open_scope();
    void close_scope();
    Scope take_spare_scope();
    void recycle_scope(Scope& scope);

    // ---- trace (debug_trace.cpp) --------------------------------------------
    void trace_statement(const Stmt& stmt, size_t position);
    void trace_declaration(const std::string& name);

    Symbol sym(const std::string& name, uint32_t& slot) {
        if (slot == kNoSymbol) slot = interp_.symbols.intern(name);
        return slot;
    }
    Symbol sym(const Expr::Var& v) { return sym(v.name, v.sym); }
    Result<Value> eval_opt(const ExprPtr& e) {
        if (!e) return Value();
        return eval_expression(*e);
    }
    Symbol ctor_temp_symbol(const Expr::Call& call, const std::string& type_name, uint64_t line);

    enum class Callee : uint8_t { Unresolved, Cast, ErrorCtor, Collection, Struct, Function, Nothing };
    Callee callee_kind(Symbol s, const std::string& name);

    Interpreter& interp_;
    bool trace_;
    std::ostream* err_;
    std::istream* in_;

    std::vector<Value> args_;                       // argument values of user calls being made
    std::vector<const Expr::Binary*> spine_;        // left spines of operator chains being walked
    std::vector<Scope> spare_scopes_;
    std::string out_buf_;                           // console text being built (nested prints append)
    std::vector<Callee> callee_cache_;              // by symbol
    std::vector<uint8_t> module_fn_cache_[7];       // by member symbol: ModuleFn + 1
    std::unordered_map<const Expr::StringLit*, Value> literals_;
    std::unordered_map<const Expr::Call*, Symbol> ctor_temps_;

    Symbol module_syms_[7] = {};  // math, file, time, string, random, network, graphics
    Symbol sym_self_ = kNoSymbol;
    Symbol sym_E_ = kNoSymbol;
    Symbol sym_PI_ = kNoSymbol;
    Symbol sym_mensaje_ = kNoSymbol;
};

}  // namespace tesvo
