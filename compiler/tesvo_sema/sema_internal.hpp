// Working state of one check, shared by the checker's source files: the
// scope stack, the declaration tables and the checks themselves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/diagnostic.hpp"
#include "tesvo_sema/checker.hpp"
#include "tesvo_sema/type_model.hpp"

namespace tesvo::sema {

// Names are borrowed from the checked trees (or the console context), which
// outlive the check and keep their names unchanged.
using GlobalTable = std::unordered_map<std::string_view, VarInfo>;

// The scope stack as one table from name to the stack of its visible
// declarations, so a look-up costs one hash whatever the nesting depth.
//
// While a function body is checked, `globals` sits under the outermost
// table: the function scope starts as a copy of the program's top-level
// variables, and copying is done lazily, entry by entry, when the function
// changes one (marks it initialized).
class Scopes {
public:
    void push();
    void pop();  // does nothing on an empty stack
    void clear();
    size_t depth() const { return depth_; }
    void set_fallback(GlobalTable* globals) { fallback_ = globals; }

    // The innermost visible entry, or null.
    VarInfo* find(std::string_view name);
    // The entry the innermost table holds for `name`, or null.
    VarInfo* find_innermost(std::string_view name);
    // Like find, but an entry seen through the globals fallback is first
    // copied into the outermost table, so changing it leaves `globals` alone.
    VarInfo* find_for_update(std::string_view name);
    // Enters into the innermost table, replacing an entry of the same name
    // there; nothing happens when no table is open.
    void enter(std::string_view name, VarInfo info);

private:
    struct Entry {
        size_t depth;
        VarInfo info;
    };
    using EntryStack = std::vector<Entry>;
    std::unordered_map<std::string_view, EntryStack> names_;
    // Per open table, the entry stacks it pushed onto (popped with it). The
    // vectors are kept when a table closes so that reopening reuses them.
    std::vector<std::vector<EntryStack*>> frames_;
    size_t depth_ = 0;
    GlobalTable* fallback_ = nullptr;
};

// Builds a message from texts and integers.
inline void append_part(std::string& out, std::string_view s) { out += s; }
inline void append_part(std::string& out, const std::string& s) { out += s; }
inline void append_part(std::string& out, const char* s) { out += s; }
template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
void append_part(std::string& out, T v) {
    out += std::to_string(v);
}
template <class... Parts>
std::string cat(const Parts&... parts) {
    std::string out;
    (append_part(out, parts), ...);
    return out;
}

inline std::string type_text(const OptType& t) { return t ? type_name_text(*t) : std::string("?"); }

class Sema {
public:
    explicit Sema(Checker& checker) : out_(checker) {}
    void run(std::vector<Program>& programs, const ReplContext* context);

    // --- checker.cpp -----------------------------------------------------
    void report(ErrorCode code, std::string message, Span span,
                Severity severity = Severity::Error);
    void report(Diagnostic d);
    // The innermost table holding the name is marked, and outside functions
    // the top-level variable of that name too.
    void mark_initialized(std::string_view name);

    // --- declarations.cpp ------------------------------------------------
    void check_var_decl(Stmt::VarDecl& decl);
    void check_function(FunctionDecl& fn, const std::vector<FieldDecl>* fields,
                        const std::string* struct_name);
    std::optional<int64_t> eval_const_int(const Expr& e);
    std::optional<std::string_view> find_mutable_dimension_var(const Expr& e);
    void check_array_literal_len(const Expr& e, const SemaType& ty, std::string_view name);

    // --- statements.cpp --------------------------------------------------
    void check_block(StmtList& stmts, std::string_view prefill_name = {},
                     const VarInfo* prefill = nullptr);
    void check_stmt(Stmt& stmt);
    void check_condition(const Expr& cond);

    // --- expressions.cpp -------------------------------------------------
    OptType infer_expr_type(const Expr& e, bool lenient);
    OptType static_expr_type(const Expr& e);
    OptType check_module_use(const Expr& target, std::string_view member, const OptType& t,
                             Span span);
    void check_assignment(Stmt::Assign& a);

    // --- calls.cpp -------------------------------------------------------
    OptType check_call(const Expr::Call& call);

private:
    OptType infer_binary(const Expr& e, bool lenient);
    OptType static_binary_type(const Expr& e);
    OptType static_type_uncached(const Expr& e);
    OptType static_call_type(const Expr::Call& call);
    OptType static_member_type(const Expr::Member& m);
    OptType check_member_call(const Expr::Member& callee, const std::vector<Expr>& args);
    OptType check_name_call(const Expr::Var& callee, const std::vector<Expr>& args);
    void infer_all(const std::vector<Expr>& args);
    void check_if_chain(Stmt::If& first);
    void check_for(Stmt::For& s);
    void check_switch(Stmt::Switch& s);
    void check_try(Stmt::Try& s);
    void check_throw(Stmt::Throw& s);
    void check_emit(Stmt::Emit& s);
    const StructDecl* find_struct(std::string_view name) const;
    const FunctionDecl* find_function(std::string_view name) const;

    Checker& out_;
    StructTable structs_;
    std::unordered_map<std::string_view, const FunctionDecl*> functions_;
    GlobalTable globals_;
    std::unordered_set<std::string_view> imports_;
    Scopes scopes_;
    OptType return_ty_;
    uint64_t loop_depth_ = 0;
    uint64_t switch_depth_ = 0;
    uint64_t try_depth_ = 0;
    bool in_function_ = false;
    // Number of open tables while a program's top-level list is checked: one,
    // or two on a console line (the earlier lines' variables lie below).
    size_t top_level_depth_ = 1;
    int program_index_ = 0;
    // Quiet types of calls, members and indexes already worked out: chains
    // such as a.b.c.d would otherwise be typed again at every level. Scopes
    // do not change while one expression is typed, and every node is typed
    // within its own statement only, so entries never go stale.
    std::unordered_map<const Expr*, OptType> static_memo_;
    // Scratch stack of binary chains being typed (nested chains push above).
    std::vector<const Expr::Binary*> spine_;
};

// The type of the first field with exactly that name.
OptType find_field_type(const std::vector<FieldDecl>& fields, std::string_view name);

// Pure helpers of declarations.cpp.
bool is_valid_identifier(std::string_view name);
bool all_paths_return(const StmtList& stmts);
bool contains_emit(const Stmt& stmt);

}  // namespace tesvo::sema
