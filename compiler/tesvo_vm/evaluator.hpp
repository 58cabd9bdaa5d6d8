// The tree-walking back end ("TreeWalk"): runs a checked syntax tree directly
// over the Interpreter's scopes and the built-in library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/symbol_binding.hpp"
#include "tesvo_runtime/call_protocol.hpp"
#include "tesvo_runtime/convert.hpp"
#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/runtime_error.hpp"
#include "tesvo_runtime/tree_walker.hpp"
#include "tesvo_runtime/value.hpp"
#include "tesvo_vm/vm_support.hpp"

namespace tesvo {

// "a=1, b=2": every binding of every open scope and of the global scope as
// name=display text, sorted bytewise, joined with ", ".
std::string dump_variables(const Interpreter& interp);

// "sentencia {position} (línea {line})".
std::string statement_label(const Stmt& stmt, size_t position);

class Evaluator : public TreeWalker<Evaluator> {
public:
    // Program output goes to interp.out (shared with the library); `err` gets
    // the --debug trace, `in` feeds Console.input (interp.err and interp.in
    // when not given).
    Evaluator(Interpreter& interp, bool trace);
    Evaluator(Interpreter& interp, bool trace, std::ostream& err, std::istream& in);
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    // The top-level statements of a run: no scope of their own, so
    // declarations go to the global scope. Break, continue and emit end the
    // run quietly.
    Status run_statements(const StmtList& statements);
    Result<Flow> exec_statement(const Stmt& stmt, size_t position);

    // coerce_to_type to a declared type; failures are TQ60 with line 0.
    static Result<Value> coerce_declared(Value value, const SemaType& declared);

private:
    friend class TreeWalker<Evaluator>;
    friend class BlockScope;

    // The registered struct of a struct value's type name, with the type of
    // `self` in its methods; null when no struct has that name.
    struct StructInfo {
        const StructDecl* decl = nullptr;
        const SemaType* self_type = nullptr;
        // Methods looked up so far by name symbol (null: the struct has none of
        // that name), with whether the body needs a scope of its own and the
        // number of parameters besides self.
        struct Method {
            Symbol name;
            const FunctionDecl* decl;
            bool body_scope;
            uint32_t arity;
            bool uses_self;     // the body names `self` somewhere
            bool library_only;  // every call of the body is a library_call
        };
        std::vector<Method> methods;
    };
    const StructInfo::Method& method_of(StructInfo& info, Symbol name, const std::string& text);
    StructInfo::Method method_info(Symbol name, const FunctionDecl* decl, const StructDecl& owner);
    // Whether the method's body names a variable `name` (cached).
    bool body_names(const FunctionDecl& m, Symbol name);
    bool runs_only_library(const FunctionDecl& f, const StructDecl* owner, const BodyFacts& facts);
    bool library_call(const Expr::Call& call, const FunctionDecl& m, const StructDecl* owner,
                      const std::vector<Symbol>& declared);
    StructInfo* struct_info(const std::string& type_name);


    // ---- statements (evaluator.cpp) -----------------------------------------
    // Converts v to a declared type (inline in evaluator_internal.hpp: most
    // values fit already).
    inline bool coerce_into(Value& v, const SemaType& declared);
    bool coerce_slow(Value& v, const SemaType& declared);
    Done exec_assign(const Stmt::Assign& s);
    Done exec_member_assign(const Stmt::Assign& s);
    // ---- what the shared walker asks of this one ------------------------------
    static constexpr IndexReach kIndexReach = IndexReach::Lists;
    const Binding* find_var(Symbol s) const { return interp_.find_binding(s); }
    Binding& declare_var(Symbol s, Value&& value, const SemaType* stable) {
        return interp_.declare(s, std::move(value), stable);
    }
    bool tracing() const { return trace_; }
    void console_text(std::string_view text) { console_write(interp_, text); }
    void console_clear_screen() { console_clear(interp_); }
    void console_pause_with(std::optional<std::string_view> message) { console_pause(interp_, *in_, message); }
    Value console_read(const Value* prompt) { return console_input(interp_, *in_, prompt); }
    // A literal's value, shared (see evaluator.cpp).
    Value string_literal(const Expr::StringLit& e) {
        LiteralSlot& slot = literal_slots_[(reinterpret_cast<uintptr_t>(&e) >> 4) % kLiteralSlots];
        if (slot.lit == &e) return slot.value;
        return string_literal_slow(e, slot);
    }
    struct LiteralSlot {
        const Expr::StringLit* lit = nullptr;
        Value value;
    };
    static constexpr size_t kLiteralSlots = 256;
    Value string_literal_slow(const Expr::StringLit& e, LiteralSlot& slot);

    // ---- indexed assignment (evaluator_assign.cpp) --------------------------
    bool assign_index(const Stmt::Assign& s, const Expr& index);
    bool assign_indexed(const Stmt::Assign& s);

    // ---- calls (evaluator_calls.cpp) ---------------------------------------
    bool eval_call(const Expr::Call& call, Value& out);
    bool call_module(const Expr::Member& callee, const std::vector<Expr>& args, uint64_t line, Value& out);
    bool call_on_value(const Expr::Member& callee, const std::vector<Expr>& args, uint64_t line, Value& out);
    bool call_collection(Value receiver, Symbol receiver_sym, Symbol method, const std::vector<Expr>& args,
                         uint64_t line, Value& out);
    bool call_named(const Expr::Var& callee, const Expr::Call& call, uint64_t line, Value& out);
    bool call_cast(const Expr::Var& callee, const std::vector<Expr>& args, uint64_t line, Value& out);
    struct CalleeInfo;
    bool call_user_function(const CalleeInfo& c, const std::vector<Expr>& args, uint64_t line, Value& out);
    bool push_defaults(const FunctionDecl& f, size_t given, size_t base, uint64_t line);
    void write_back_args(size_t base);
    bool construct(const StructDecl& d, const Expr::Call& call, uint64_t line, Value& out);
    // A struct method on `receiver` (a Struct value); its field variables are
    // collected back into the receiver variable `receiver_sym` (kNoSymbol: none).
    // The receiver binding whose fields the method may borrow instead of
    // copying them (field lending: see evaluator_calls.cpp), or null.
    Binding* field_loan(const StructInfo::Method& method, const StructDecl& decl, const Value& receiver,
                        Symbol receiver_sym);
    bool call_method(const StructInfo::Method& m, const StructInfo& info, Value receiver, Symbol receiver_sym,
                     size_t base, uint64_t line, Value& out);
    // Whether the body needs a scope of its own (see run_body).
    bool needs_body_scope(const FunctionDecl& f, const std::vector<FieldDecl>* fields);
    Done run_body(const FunctionDecl& f, bool body_scope) { return body_scope ? block(f.body) : list(f.body); }
    // Stores the fields a method ended with (field_values_ from `base` on) into
    // the receiver variable, in the caller's view; `entry` is the record the
    // method started from (with whether it had the declared layout).
    void write_back_method(const StructDecl& decl, Symbol receiver_sym, size_t base, Value& entry,
                           bool entry_layout);
    // Evaluates the argument expressions onto args_; on failure args_ is back
    // at its size before.
    bool push_args(const std::vector<Expr>& args);
    bool eval_args(const std::vector<Expr>& args, std::vector<Value>& out);
    bool skip_args(const std::vector<Expr>& args);
    // A parameter default or field initialiser (Void when absent), within
    // their own nesting limit (TQ92 at `line`, the call's).
    bool eval_declared(const ExprPtr& e, uint64_t line, Value& out);
    // Declares the parameters from args_[base...] (converted to their types;
    // self skipped for methods) and drops those values; `bound` counts the
    // parameters declared before a conversion failure.
    bool bind_params(const FunctionDecl& f, size_t base, bool skip_self, size_t& bound);
    void find_lendable_args(const FunctionDecl& f, const std::vector<Expr>& arg_exprs);
    bool leaves_global_alone(const FunctionDecl& f, Symbol global);
    bool function_library_call(const Expr::Call& call, const FunctionDecl& f, const std::vector<Symbol>& declared);
    void drop_lent_shares(const FunctionDecl& f, size_t bound, size_t lent_base);

    // ---- scopes --------------------------------------------------------------
    // The declaration rule inside a call, whose own scope is always open.
    void bind_in_call(Symbol s, Value&& value, const SemaType& type) {
        Binding& b = interp_.scopes.put_innermost(s);
        b.value = std::move(value);
        b.declared = DeclaredType(type);
    }
    void open_scope() { interp_.push_scope(); }
    void close_scope() { interp_.pop_scope(); }

    // ---- trace (debug_trace.cpp) --------------------------------------------
    void trace_statement(const Stmt& stmt, size_t position);
    void trace_declaration(const std::string& name);

    Symbol sym(const std::string& name, uint32_t& slot) {
        if (slot == kNoSymbol) slot = interp_.symbols.intern(name);
        return slot;
    }
    Symbol sym(const Expr::Var& v) { return sym(v.name, v.sym); }
    Symbol ctor_temp_symbol(const Expr::Call& call, const std::string& type_name, uint64_t line);

    // What a called name means (classify_callee, cached by symbol).
    struct CalleeInfo {
        bool resolved = false;
        bool body_scope = false;         // Function: needs_body_scope
        bool collection_params = false;  // Function: a parameter has a collection type
        CalleeClass callee;
    };
    const CalleeInfo& callee_info(Symbol s, const std::string& name) {
        if (s < callee_cache_.size() && callee_cache_[s].resolved) return callee_cache_[s];
        return resolve_callee(s, name);
    }
    const CalleeInfo& resolve_callee(Symbol s, const std::string& name);

    Interpreter& interp_;
    bool trace_;
    // Caller bindings whose collections a call being bound takes over (see
    // call_function); entries live only between lookup and binding.
    std::vector<std::pair<size_t, Binding*>> lent_;
    std::ostream* err_;
    std::istream* in_;


    std::vector<Value> args_;                 // argument values of user calls being made
    std::vector<std::pair<Symbol, Value>> back_;  // write-backs of a call being left
    uint64_t declared_depth_ = 0;             // defaults and field initialisers being evaluated
    std::vector<Value> field_values_;         // fields of methods being left
    class ArgList;
    // Argument lists of library calls, one per nesting level (see ArgList).
    std::vector<std::unique_ptr<std::vector<Value>>> arg_lists_;
    size_t arg_depth_ = 0;
    std::vector<CalleeInfo> callee_cache_;    // by symbol
    std::vector<uint8_t> module_fn_cache_[7]; // by member symbol: ModuleFn + 1
    std::unordered_map<const Expr::StringLit*, Value> literals_;
    std::unique_ptr<LiteralSlot[]> literal_slots_ = std::make_unique<LiteralSlot[]>(kLiteralSlots);
    std::unordered_map<const Expr::Call*, Symbol> ctor_temps_;
    std::unordered_map<std::string, StructInfo> struct_infos_;
    struct NameCheck {
        const FunctionDecl* method;
        Symbol name;
        bool named;
    };
    std::vector<NameCheck> name_checks_;
    // Per function and global name: whether the body can neither name that
    // global nor run user code (so a call can take the global's collection).
    std::vector<NameCheck> global_checks_;

    StructInfo* last_struct_ = nullptr;  // the one struct_info found last

    Symbol module_syms_[7] = {};  // math, file, time, string, random, network, graphics
    Symbol sym_self_ = kNoSymbol;
    Symbol sym_init_ = kNoSymbol;
    Symbol sym_mensaje_ = kNoSymbol;
};

inline bool Evaluator::coerce_into(Value& v, const SemaType& declared) {
    return coerce_keeps(v, declared) || coerce_slow(v, declared);
}

// The walker's statements and expressions are compiled once, in a unit of
// their own (evaluator_walker.cpp), where the compiler inlines their small
// value steps instead of outlining them in a crowded unit.
extern template class TreeWalker<Evaluator>;

}  // namespace tesvo
