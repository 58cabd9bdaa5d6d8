// The syntax tree of one source file. Every node owns its children; copying
// is deep. Destruction and copying recurse only a bounded number of levels and
// go on with a worklist below that, so long operator chains and else-if chains
// never exhaust the host stack (see ast.cpp).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tesvo_ast/box.hpp"
#include "tesvo_ast/node_pool.hpp"
#include "tesvo_ast/span.hpp"
#include "tesvo_ast/types.hpp"

namespace tesvo {

enum class UnaryOp : uint8_t { Neg, Not };
enum class BinaryOp : uint8_t { Add, Sub, Mul, Div, Mod, Pow, Eq, Ne, Lt, Le, Gt, Ge, And, Or };
enum class ConsoleOp : uint8_t { Print, Println, Clear, Pause };

const char* binary_op_text(BinaryOp op);   // "+", "-", ..., "||"
const char* binary_op_name(BinaryOp op);   // "Add", "Sub", ... (debug form)
const char* console_op_name(ConsoleOp op); // "Print", "Println", "Clear", "Pause"

struct Expr;
using ExprPtr = Box<Expr>;  // null where an optional expression is absent

struct ConsoleInput {
    ExprPtr prompt;  // optional
    Span span;
};

struct FStringPart {
    bool is_interp = false;
    std::string text;  // Text part
    ExprPtr expr;      // Interp part
    Span span;         // Interp part
};

struct Expr {
    struct IntLit { int64_t value = 0; Span span; };
    struct FloatLit { float value = 0; Span span; };
    struct DoubleLit { double value = 0; Span span; };
    struct CharLit { char32_t value = 0; Span span; };
    struct StringLit { std::string value; Span span; };
    struct BoolLit { bool value = false; Span span; };
    struct Var { std::string name; Span span; mutable uint32_t sym = 0; };
    struct Unary { UnaryOp op; ExprPtr operand; Span span; };
    struct Binary { BinaryOp op; ExprPtr left; ExprPtr right; Span span; };
    struct Ternary { ExprPtr cond; ExprPtr then; ExprPtr els; Span span; };
    struct Group { ExprPtr inner; Span span; };
    struct InputCall { ConsoleInput input; Span span; };
    struct FString { std::vector<FStringPart> parts; Span span; };
    struct Call { ExprPtr callee; std::vector<Expr> args; Span span; };
    struct Member { ExprPtr target; std::string member; Span span; mutable uint32_t sym = 0; };
    struct Index { ExprPtr target; ExprPtr index; Span span; };
    struct CollectionLit {
        std::vector<Expr> items;
        std::vector<std::pair<Expr, Expr>> entries;
        bool is_map = false;
        Span span;
    };

    // Alternative indices are the stable variant numbers 0..16.
    using Node = std::variant<IntLit, FloatLit, DoubleLit, CharLit, StringLit, BoolLit, Var, Unary,
                              Binary, Ternary, Group, InputCall, FString, Call, Member, Index,
                              CollectionLit>;
    Node node;

    Expr() : node(IntLit{}) {}
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Expr>>>
    Expr(T&& n) : node(std::forward<T>(n)) {}  // NOLINT: implicit from any variant
    Expr(const Expr& other);
    Expr(Expr&&) noexcept = default;
    Expr& operator=(const Expr& other);
    Expr& operator=(Expr&&) noexcept;
    ~Expr();

    template <class T> bool is() const { return std::holds_alternative<T>(node); }
    template <class T> T& as() { return std::get<T>(node); }
    template <class T> const T& as() const { return std::get<T>(node); }
    template <class T> T* get_if() { return std::get_if<T>(&node); }
    template <class T> const T* get_if() const { return std::get_if<T>(&node); }
    size_t index() const { return node.index(); }
    Span span() const;

    // Heap nodes (the children behind ExprPtr) come from the node pool.
    static void* operator new(std::size_t size) { return node_pool_allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { node_pool_free(p, size); }
};

struct Stmt;
using StmtList = std::vector<Stmt>;

struct CaseLabel {
    bool is_range = false;
    Expr value;  // Value label; the low bound of a Range label
    Expr high;   // Range label only
};

struct CaseClause {
    std::vector<CaseLabel> labels;
    StmtList body;
};

struct CatchClause {
    SemaType error_ty;  // always ErrorType
    std::string var;
    StmtList body;
    Span var_span;
    Span span;
    mutable uint32_t sym = 0;
};

struct MemberTarget {
    Expr object;
    std::string name;
};

struct Stmt {
    struct VarDecl {
        SemaType ty;
        std::string name;
        std::vector<ExprPtr> dims;  // one entry per [..]; null for []
        ExprPtr size_arg;
        ExprPtr init;
        bool is_const = false;
        bool is_auto = false;
        Span span;
        Span name_span;
        mutable uint32_t sym = 0;
    };
    struct Assign {
        std::string target;
        std::optional<std::vector<Expr>> indices;
        std::optional<MemberTarget> member;
        Expr value;
        Span span;
        Span target_span;
        mutable uint32_t sym = 0;
    };
    struct Console { ConsoleOp op; std::vector<Expr> args; Span span; };
    struct ExprStmt { Expr expr; };
    struct If { Expr cond; StmtList then_body; std::optional<StmtList> else_body; Span span; };
    struct Switch {
        Expr scrutinee;
        std::vector<CaseClause> cases;
        std::optional<StmtList> default_body;
        Span span;
    };
    struct While { Expr cond; StmtList body; Span span; };
    struct DoWhile { StmtList body; Expr cond; Span span; };
    struct For {
        std::string var;
        Expr start;
        Expr end;
        ExprPtr step;
        StmtList body;
        Span span;
        mutable uint32_t sym = 0;
    };
    struct ForEach {
        std::optional<SemaType> elem_ty;
        std::string var;
        Expr collection;
        StmtList body;
        Span span;
        mutable uint32_t sym = 0;
    };
    struct Break { Span span; };
    struct Continue { Span span; };
    struct Emit { ExprPtr value; Span span; };
    struct Try {
        StmtList body;
        std::vector<CatchClause> catches;
        std::optional<StmtList> finally_body;
        Span span;
    };
    struct Throw { Expr value; Span span; };

    // Alternative indices are the stable kind numbers 0..14.
    using Node = std::variant<VarDecl, Assign, Console, ExprStmt, If, Switch, While, DoWhile, For,
                              ForEach, Break, Continue, Emit, Try, Throw>;
    Node node;

    Stmt() : node(Break{}) {}
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Stmt>>>
    Stmt(T&& n) : node(std::forward<T>(n)) {}  // NOLINT: implicit from any kind
    Stmt(const Stmt& other);
    Stmt(Stmt&&) noexcept = default;
    Stmt& operator=(const Stmt& other);
    Stmt& operator=(Stmt&&) noexcept;
    ~Stmt();

    template <class T> bool is() const { return std::holds_alternative<T>(node); }
    template <class T> T& as() { return std::get<T>(node); }
    template <class T> const T& as() const { return std::get<T>(node); }
    template <class T> T* get_if() { return std::get_if<T>(&node); }
    template <class T> const T* get_if() const { return std::get_if<T>(&node); }
    size_t index() const { return node.index(); }
};

struct Param {
    SemaType ty;
    std::string name;
    ExprPtr default_value;
    Span span;
    Span name_span;
    mutable uint32_t sym = 0;
};

struct FunctionDecl {
    std::optional<SemaType> return_ty;
    std::string name;
    std::vector<Param> params;
    StmtList body;
    Span span;
    Span name_span;
};

struct FieldDecl {
    std::string name;
    SemaType ty;
    mutable uint32_t sym = 0;
};

struct StructDecl {
    std::string name;
    std::vector<FieldDecl> fields;
    std::vector<ExprPtr> field_inits;  // one per field; null when none
    std::vector<FunctionDecl> methods;
    Span span;
    Span name_span;
};

struct Program {
    StmtList statements;
    std::vector<FunctionDecl> functions;
    std::vector<StructDecl> structs;
    std::vector<std::string> imports;
};

// `sym` fields: interned name ids that an executor may fill in before running
// a tree (0 = not assigned); the parser and the checker leave them alone.

// Debug forms (record names with their fields); used by tests and the
// bytecode listing, never in diagnostics.
std::string debug_string(const Expr& e);
std::string debug_string(const Stmt& s);
std::string debug_string(const Program& p);

}  // namespace tesvo
