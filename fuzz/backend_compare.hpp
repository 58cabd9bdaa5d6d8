// How far the results of the back ends may be compared for one checked
// program, and the comparison itself. The back ends are meant to differ in a
// few known places (the tree walker is the reference; the bytecode machine
// and tesvoc's executor each deviate from it in their own ways). The
// classifier looks at the tree alone and answers, per back end, whether its
// full result, only its exit status, or nothing may be held against the tree
// walker's. It errs on the side of comparing less: a program that merely
// might reach a known difference is compared less, never more.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/builtin_names.hpp"
#include "tesvo_ast/types.hpp"

namespace tesvo::fuzzcmp {

// Ordered from weakest to strongest, so the weaker of two is their minimum.
enum class Comparable : uint8_t { Nothing, ExitCode, Everything };

inline const char* comparable_name(Comparable c) {
    switch (c) {
        case Comparable::Nothing: return "nothing";
        case Comparable::ExitCode: return "exit code";
        case Comparable::Everything: return "everything";
    }
    return "?";
}

enum class Backend : uint8_t { TreeWalk, Bytecode, Tesvoc };

// What may be compared per deviating back end, with the first reason that
// lowered it (for reports and tests).
struct CompareRules {
    Comparable bytecode = Comparable::Everything;
    Comparable tesvoc = Comparable::Everything;
    std::string bytecode_reason;
    std::string tesvoc_reason;

    void lower(Backend b, Comparable to, std::string_view why) {
        Comparable& level = b == Backend::Bytecode ? bytecode : tesvoc;
        std::string& reason = b == Backend::Bytecode ? bytecode_reason : tesvoc_reason;
        if (to >= level) return;
        level = to;
        reason = std::string(why);
    }
    void lower_all(Comparable to, std::string_view why) {
        lower(Backend::Bytecode, to, why);
        lower(Backend::Tesvoc, to, why);
    }
    Comparable of(Backend b) const {
        if (b == Backend::Bytecode) return bytecode;
        if (b == Backend::Tesvoc) return tesvoc;
        return Comparable::Everything;
    }
    // Two deviating back ends differ from each other wherever either differs
    // from the tree walker.
    Comparable between(Backend a, Backend b) const { return std::min(of(a), of(b)); }
};

namespace detail {

inline bool is_int_kind(TypeKind k) {
    return k == TypeKind::Int || k == TypeKind::Short || k == TypeKind::Long || k == TypeKind::LongLong ||
           k == TypeKind::UInt || k == TypeKind::ULong;
}

// Kinds whose values tesvoc indexes (and stores into) where the tree walker
// gives Void, and the sequences with tesvoc's extra methods.
inline bool is_other_sequence(TypeKind k) {
    return k == TypeKind::Stack || k == TypeKind::Queue || k == TypeKind::LinkedList || k == TypeKind::SetType ||
           k == TypeKind::Tree;
}
inline bool has_extra_methods(TypeKind k) {
    return k == TypeKind::Stack || k == TypeKind::Queue || k == TypeKind::LinkedList;
}

// Methods tesvoc answers to on Stack, Queue or LinkedList where tesvoi has none.
inline bool is_extra_method(std::string_view m) {
    static constexpr std::string_view kNames[] = {
        "get",      "obtener",   "set",  "asignar", "add",   "agregar", "remove",  "eliminar",
        "contains", "contiene",  "indexOf", "indice_de", "sort", "ordenar", "reverse", "invertir",
    };
    for (std::string_view n : kNames)
        if (n == m) return true;
    return false;
}

inline bool is_collection_constructor(std::string_view name) {
    static constexpr std::string_view kNames[] = {"Vector", "Stack", "Queue", "LinkedList", "Set",
                                                  "Map",    "Tree",  "Trie",  "Graph"};
    for (std::string_view n : kNames)
        if (n == name) return true;
    return false;
}

// One declaration or use of a name, in source order, with the blocks that
// enclose it inside its function (outermost first; the function's own body
// is no block).
struct NameEvent {
    bool is_decl = false;
    bool field = false;   // a method's own field variable
    bool param = false;   // a parameter of the function
    size_t function = 0;  // 0: the top-level code
    std::vector<uint32_t> blocks;
    size_t order = 0;
};

// Deeper trees than this are not classified (nothing is compared), so the
// classifier's own recursion stays shallow.
inline constexpr int kMaxDepth = 400;

class Classifier {
public:
    explicit Classifier(const std::vector<Program>& programs) : programs_(programs) {}

    CompareRules run() {
        if (programs_.empty()) return rules_;
        collect_declared_types();
        for (const Program& p : programs_)
            for (const StructDecl& s : p.structs)
                for (const FunctionDecl& m : s.methods) method_owners_[m.name].push_back(&s);
        // The first walk only learns every declared type, so that the second
        // judges each expression knowing all of them.
        collecting_ = true;
        walk_all();
        collecting_ = false;
        rules_ = CompareRules();
        events_.clear();
        self_callers_.clear();
        other_sequence_uses_.clear();
        extra_method_uses_.clear();
        order_ = 0;
        next_block_ = 1;
        walk_all();
        check_block_scopes();
        check_self_calls();
        if (mentions_other_sequences_)
            for (const std::string& why : other_sequence_uses_) rules_.lower(Backend::Tesvoc, Comparable::Nothing, why);
        if (mentions_extra_method_kinds_ && !extra_method_uses_.empty())
            rules_.lower(Backend::Tesvoc, Comparable::Nothing, "method tesvoc adds to a sequence");
        if (too_deep_) rules_.lower_all(Comparable::Nothing, "tree too deep to classify");
        return rules_;
    }

private:
    void walk_all() {
        function_ = 0;
        owner_ = nullptr;
        blocks_.clear();
        walk_body(programs_.front().statements);
        size_t next = 1;
        for (const Program& p : programs_) {
            for (const FunctionDecl& f : p.functions) walk_function(f, nullptr, next++);
            for (const StructDecl& s : p.structs) {
                check_fields(s);
                for (const FunctionDecl& m : s.methods) walk_function(m, &s, next++);
            }
        }
    }

    const std::vector<Program>& programs_;
    bool collecting_ = false;
    CompareRules rules_;
    // Every declared type of a name, anywhere in the programs.
    std::map<std::string, std::vector<SemaType>, std::less<>> declared_;
    std::map<std::string, std::vector<const StructDecl*>, std::less<>> method_owners_;
    bool mentions_other_sequences_ = false;
    bool mentions_extra_method_kinds_ = false;
    std::vector<std::string> other_sequence_uses_;
    std::vector<std::string> extra_method_uses_;

    std::map<std::string, std::vector<NameEvent>, std::less<>> events_;
    size_t function_ = 0;
    const StructDecl* owner_ = nullptr;
    std::vector<uint32_t> blocks_;
    uint32_t next_block_ = 1;
    size_t order_ = 0;
    int depth_ = 0;
    bool too_deep_ = false;
    // The methods (by function number) that call a method on self.
    std::vector<size_t> self_callers_;
    // The fields of the struct of every method, by function number.
    std::map<size_t, const StructDecl*> method_structs_;

    // ---- declared types ----------------------------------------------------------

    void note_type(const SemaType& t) {
        const SemaType* cur = &t;
        for (int guard = 0; cur && guard < 64; ++guard) {
            if (is_other_sequence(cur->kind)) mentions_other_sequences_ = true;
            if (has_extra_methods(cur->kind)) mentions_extra_method_kinds_ = true;
            if (cur->value) note_type(*cur->value);
            cur = cur->elem.get();
        }
    }
    void declare_type(const std::string& name, const SemaType& t) {
        declared_[name].push_back(t);
        note_type(t);
    }
    void collect_declared_types() {
        for (const Program& p : programs_) {
            for (const FunctionDecl& f : p.functions) collect_function_types(f);
            for (const StructDecl& s : p.structs) {
                for (const FieldDecl& fd : s.fields) declare_type(fd.name, fd.ty);
                for (const FunctionDecl& m : s.methods) collect_function_types(m);
            }
        }
    }
    void collect_function_types(const FunctionDecl& f) {
        for (const Param& prm : f.params) declare_type(prm.name, prm.ty);
        if (f.return_ty) note_type(*f.return_ty);
    }

    // The one kind every declaration of the name has, if they agree and say
    // something (Unknown and auto say nothing).
    std::optional<SemaType> uniform_type(std::string_view name) const {
        auto it = declared_.find(name);
        if (it == declared_.end() || it->second.empty()) return std::nullopt;
        const SemaType& first = it->second.front();
        if (first.kind == TypeKind::Unknown || first.kind == TypeKind::Auto) return std::nullopt;
        for (const SemaType& t : it->second)
            if (!(t == first)) return std::nullopt;
        return first;
    }

    // ---- expression facts ----------------------------------------------------------

    // The kind an expression surely has, for the few forms where that is plain.
    std::optional<TypeKind> static_kind(const Expr& e, int depth = 0) const {
        if (depth > 64) return std::nullopt;
        if (e.is<Expr::IntLit>()) return TypeKind::Int;
        if (e.is<Expr::FloatLit>()) return TypeKind::Float;
        if (e.is<Expr::DoubleLit>()) return TypeKind::Double;
        if (e.is<Expr::CharLit>()) return TypeKind::Char;
        if (e.is<Expr::StringLit>()) return TypeKind::String;
        if (e.is<Expr::BoolLit>()) return TypeKind::Bool;
        if (const auto* g = e.get_if<Expr::Group>()) return static_kind(*g->inner, depth + 1);
        if (const auto* v = e.get_if<Expr::Var>()) {
            auto t = uniform_type(v->name);
            if (!t) return std::nullopt;
            if (is_int_kind(t->kind)) return TypeKind::Int;
            return t->kind;
        }
        if (const auto* u = e.get_if<Expr::Unary>()) {
            if (u->op == UnaryOp::Not) return TypeKind::Bool;
            auto k = static_kind(*u->operand, depth + 1);
            if (k && (*k == TypeKind::Int || *k == TypeKind::Float || *k == TypeKind::Double)) return k;
            return std::nullopt;
        }
        if (const auto* b = e.get_if<Expr::Binary>()) {
            switch (b->op) {
                case BinaryOp::Eq: case BinaryOp::Ne: case BinaryOp::Lt:
                case BinaryOp::Le: case BinaryOp::Gt: case BinaryOp::Ge:
                    return TypeKind::Bool;
                case BinaryOp::And: case BinaryOp::Or:
                    if (is_bool(*b->left, depth + 1) && is_bool(*b->right, depth + 1)) return TypeKind::Bool;
                    return std::nullopt;
                case BinaryOp::Add: case BinaryOp::Sub: case BinaryOp::Mul: {
                    auto l = static_kind(*b->left, depth + 1);
                    auto r = static_kind(*b->right, depth + 1);
                    if (!l || !r || *l != *r) return std::nullopt;
                    if (*l == TypeKind::Int || *l == TypeKind::Float || *l == TypeKind::Double) return l;
                    if (*l == TypeKind::String && b->op == BinaryOp::Add) return l;
                    return std::nullopt;
                }
                default: return std::nullopt;
            }
        }
        return std::nullopt;
    }
    bool is_bool(const Expr& e, int depth = 0) const {
        auto k = static_kind(e, depth);
        return k && *k == TypeKind::Bool;
    }

    // An expression that neither fails nor has any effect, so when it runs
    // relative to others (or whether it runs at all) shows nowhere.
    static bool quiet(const Expr& e, int depth = 0) {
        if (depth > 64) return false;
        if (e.is<Expr::IntLit>() || e.is<Expr::FloatLit>() || e.is<Expr::DoubleLit>() || e.is<Expr::CharLit>() ||
            e.is<Expr::StringLit>() || e.is<Expr::BoolLit>() || e.is<Expr::Var>())
            return true;
        if (const auto* g = e.get_if<Expr::Group>()) return quiet(*g->inner, depth + 1);
        if (const auto* m = e.get_if<Expr::Member>()) return quiet(*m->target, depth + 1);
        if (const auto* u = e.get_if<Expr::Unary>()) return quiet(*u->operand, depth + 1);
        if (const auto* b = e.get_if<Expr::Binary>()) {
            if (b->op == BinaryOp::Div || b->op == BinaryOp::Mod) return false;
            return quiet(*b->left, depth + 1) && quiet(*b->right, depth + 1);
        }
        if (const auto* t = e.get_if<Expr::Ternary>())
            return quiet(*t->cond, depth + 1) && quiet(*t->then, depth + 1) && quiet(*t->els, depth + 1);
        if (const auto* f = e.get_if<Expr::FString>()) {
            for (const FStringPart& p : f->parts)
                if (p.is_interp && (!p.expr || !quiet(*p.expr, depth + 1))) return false;
            return true;
        }
        if (const auto* c = e.get_if<Expr::CollectionLit>()) {
            for (const Expr& i : c->items)
                if (!quiet(i, depth + 1)) return false;
            for (const auto& [k, v] : c->entries)
                if (!quiet(k, depth + 1) || !quiet(v, depth + 1)) return false;
            return true;
        }
        return false;  // calls, input, indexing
    }

    // Whether an expression contains a call (which may change any variable).
    static bool has_call(const Expr& e, int depth = 0) {
        if (depth > 64) return true;
        if (e.is<Expr::Call>() || e.is<Expr::InputCall>()) return true;
        if (const auto* g = e.get_if<Expr::Group>()) return has_call(*g->inner, depth + 1);
        if (const auto* m = e.get_if<Expr::Member>()) return has_call(*m->target, depth + 1);
        if (const auto* u = e.get_if<Expr::Unary>()) return has_call(*u->operand, depth + 1);
        if (const auto* b = e.get_if<Expr::Binary>()) return has_call(*b->left, depth + 1) || has_call(*b->right, depth + 1);
        if (const auto* t = e.get_if<Expr::Ternary>())
            return has_call(*t->cond, depth + 1) || has_call(*t->then, depth + 1) || has_call(*t->els, depth + 1);
        if (const auto* i = e.get_if<Expr::Index>()) return has_call(*i->target, depth + 1) || has_call(*i->index, depth + 1);
        if (const auto* f = e.get_if<Expr::FString>()) {
            for (const FStringPart& p : f->parts)
                if (p.is_interp && p.expr && has_call(*p.expr, depth + 1)) return true;
            return false;
        }
        if (const auto* c = e.get_if<Expr::CollectionLit>()) {
            for (const Expr& i : c->items)
                if (has_call(i, depth + 1)) return true;
            for (const auto& [k, v] : c->entries)
                if (has_call(k, depth + 1) || has_call(v, depth + 1)) return true;
        }
        return false;
    }

    // A value that a declared Vector or array type takes as it is: no
    // initial value, or a list literal whose items already have the element
    // type, all the way down.
    bool fits_exactly(const Expr& e, const SemaType& t, int depth = 0) const {
        if (depth > 64) return false;
        if (t.kind == TypeKind::Vector || t.kind == TypeKind::Array) {
            const auto* c = e.get_if<Expr::CollectionLit>();
            if (!c || c->is_map || !c->entries.empty()) return false;
            if (t.kind == TypeKind::Array && t.length != 0 && c->items.size() != t.length) return false;
            for (const Expr& item : c->items)
                if (!fits_exactly(item, t.element(), depth + 1)) return false;
            return true;
        }
        if (is_collection(t.kind) || t.kind == TypeKind::Struct || t.kind == TypeKind::Unknown ||
            t.kind == TypeKind::Auto)
            return false;
        auto k = static_kind(e);
        if (!k) return false;
        if (t.kind == TypeKind::Int) return *k == TypeKind::Int;
        return *k == t.kind;
    }

    // ---- walking ---------------------------------------------------------------------

    void event(const std::string& name, bool is_decl, bool field = false, bool param = false) {
        events_[name].push_back(NameEvent{is_decl, field, param, function_, blocks_, order_++});
    }

    void walk_function(const FunctionDecl& f, const StructDecl* owner, size_t number) {
        function_ = number;
        owner_ = owner;
        blocks_.clear();
        if (owner) {
            method_structs_[number] = owner;
            for (const FieldDecl& fd : owner->fields) event(fd.name, true, true);
        }
        for (const Param& prm : f.params) {
            event(prm.name, true, false, true);
            if (prm.default_value) walk_expr(*prm.default_value);
            if (prm.ty.kind == TypeKind::Vector || prm.ty.kind == TypeKind::Array)
                rules_.lower(Backend::Tesvoc, Comparable::Nothing, "parameter of a Vector or array type");
        }
        if (f.return_ty && (f.return_ty->kind == TypeKind::Vector || f.return_ty->kind == TypeKind::Array))
            rules_.lower(Backend::Tesvoc, Comparable::Nothing, "result of a Vector or array type");
        walk_body(f.body);
        owner_ = nullptr;
    }

    void check_fields(const StructDecl& s) {
        for (size_t i = 0; i < s.fields.size(); ++i) {
            const FieldDecl& fd = s.fields[i];
            if (fd.ty.kind == TypeKind::Vector || fd.ty.kind == TypeKind::Array)
                rules_.lower(Backend::Tesvoc, Comparable::Nothing, "field of a Vector or array type");
            const Expr* init = i < s.field_inits.size() && s.field_inits[i] ? s.field_inits[i].get() : nullptr;
            if (!init) continue;
            walk_expr(*init);
            if (!fits_exactly(*init, fd.ty))
                rules_.lower(Backend::Bytecode, Comparable::Nothing, "field initialiser of another type");
        }
    }

    void walk_body(const StmtList& body) {
        for (const Stmt& s : body) walk_stmt(s);
    }
    // A body that is a block scope of its own in the tree walker.
    void walk_block(const StmtList& body) {
        blocks_.push_back(next_block_++);
        walk_body(body);
        blocks_.pop_back();
    }

    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    };

    void walk_stmt(const Stmt& s) {
        DepthGuard guard(depth_);
        if (depth_ > kMaxDepth) {
            too_deep_ = true;
            return;
        }
        std::visit([&](const auto& n) { stmt(n); }, s.node);
    }

    void stmt(const Stmt::VarDecl& d) {
        for (const ExprPtr& dim : d.dims)
            if (dim) walk_expr(*dim);
        if (d.size_arg) {
            walk_expr(*d.size_arg);
            // Both check a length expression, each with its own wording.
            rules_.lower(Backend::Tesvoc, Comparable::ExitCode, "declaration with a length expression");
        }
        if (!d.dims.empty() && d.ty.kind != TypeKind::Array)
            rules_.lower(Backend::Tesvoc, Comparable::ExitCode, "declaration with a length expression");
        for (const ExprPtr& dim : d.dims)
            if (dim && !dim->is<Expr::IntLit>())
                rules_.lower(Backend::Tesvoc, Comparable::ExitCode, "declaration with a length expression");
        if (d.init) walk_expr(*d.init);
        if (collecting_) declared_[d.name].push_back(d.is_auto ? SemaType(TypeKind::Auto) : d.ty);
        note_type(d.ty);
        if ((d.ty.kind == TypeKind::Vector || d.ty.kind == TypeKind::Array) && d.init &&
            !fits_exactly(*d.init, d.ty))
            rules_.lower(Backend::Tesvoc, Comparable::Nothing, "Vector or array declared from a value");
        event(d.name, true);
    }

    void stmt(const Stmt::Assign& a) {
        if (a.member) {
            walk_expr(a.member->object);
            walk_expr(a.value);
            // The tree walker reaches the field's owner before the value runs.
            if (!quiet(a.value))
                rules_.lower(Backend::Bytecode, Comparable::Nothing, "member store of a value with effects");
            event(a.target, false);
            return;
        }
        if (a.indices) {
            for (const Expr& i : *a.indices) walk_expr(i);
            walk_expr(a.value);
            event(a.target, false);
            check_indexed_store(a);
            return;
        }
        walk_expr(a.value);
        event(a.target, false);
        auto t = uniform_type(a.target);
        auto it = declared_.find(a.target);
        bool vector_typed = false;
        if (it != declared_.end())
            for (const SemaType& d : it->second)
                if (d.kind == TypeKind::Vector || d.kind == TypeKind::Array) vector_typed = true;
        if (vector_typed && !(t && fits_exactly(a.value, *t)))
            rules_.lower(Backend::Tesvoc, Comparable::Nothing, "Vector or array assigned from a value");
    }

    void check_indexed_store(const Stmt::Assign& a) {
        const std::vector<Expr>& idx = *a.indices;
        if (idx.size() == 1) {
            // The tree walker checks the position before the value runs (and
            // skips it for a kind that takes no store); the machine runs the
            // value first.
            if (!quiet(a.value) || has_call(idx[0]))
                rules_.lower(Backend::Bytecode, Comparable::Nothing, "one-index store of a value with effects");
        } else {
            bool calls = has_call(a.value);
            for (const Expr& i : idx) calls = calls || has_call(i);
            if (calls) rules_.lower(Backend::Bytecode, Comparable::Nothing, "nested store with calls");
        }
        // tesvoc converts the stored value to the element type and stores
        // into more kinds.
        std::optional<SemaType> t = uniform_type(a.target);
        bool exact = false;
        if (t) {
            SemaType elem = *t;
            bool known = true;
            for (size_t i = 0; i < idx.size() && known; ++i) {
                if (elem.kind == TypeKind::Vector || elem.kind == TypeKind::Array) {
                    elem = elem.element();
                } else if (elem.kind == TypeKind::MapType) {
                    elem = elem.map_value();
                } else if (elem.kind == TypeKind::String) {
                    elem = SemaType(TypeKind::Char);
                } else {
                    known = false;
                }
            }
            exact = known && !is_collection(elem.kind) && fits_exactly(a.value, elem);
        }
        if (!exact) rules_.lower(Backend::Tesvoc, Comparable::Nothing, "indexed store of a value of another type");
    }

    void stmt(const Stmt::Console& c) {
        bool all_quiet = true;
        for (const Expr& e : c.args) {
            walk_expr(e);
            all_quiet = all_quiet && quiet(e);
        }
        if ((c.op == ConsoleOp::Clear || c.op == ConsoleOp::Pause) && !all_quiet)
            rules_.lower(Backend::Bytecode, Comparable::Nothing, "Console.clear with arguments that run");
    }
    void stmt(const Stmt::ExprStmt& e) { walk_expr(e.expr); }
    void stmt(const Stmt::If& s) {
        walk_expr(s.cond);
        walk_block(s.then_body);
        if (s.else_body) walk_block(*s.else_body);
    }
    void stmt(const Stmt::Switch& s) {
        walk_expr(s.scrutinee);
        for (const CaseClause& c : s.cases) {
            for (const CaseLabel& l : c.labels) {
                walk_expr(l.value);
                if (l.is_range) walk_expr(l.high);
            }
            walk_block(c.body);
        }
        if (s.default_body) walk_block(*s.default_body);
    }
    void stmt(const Stmt::While& s) {
        walk_expr(s.cond);
        walk_block(s.body);
    }
    void stmt(const Stmt::DoWhile& s) {
        walk_block(s.body);
        walk_expr(s.cond);
    }
    void stmt(const Stmt::For& s) {
        walk_expr(s.start);
        walk_expr(s.end);
        if (s.step) walk_expr(*s.step);
        blocks_.push_back(next_block_++);
        // The counter's kind is the loop's business; it says nothing here.
        if (collecting_) declared_[s.var].push_back(SemaType(TypeKind::Unknown));
        event(s.var, true);
        walk_body(s.body);
        blocks_.pop_back();
    }
    void stmt(const Stmt::ForEach& s) {
        walk_expr(s.collection);
        blocks_.push_back(next_block_++);
        if (s.elem_ty) note_type(*s.elem_ty);
        if (collecting_) declared_[s.var].push_back(s.elem_ty ? *s.elem_ty : SemaType(TypeKind::Unknown));
        event(s.var, true);
        walk_body(s.body);
        blocks_.pop_back();
    }
    void stmt(const Stmt::Break&) {}
    void stmt(const Stmt::Continue&) {}
    void stmt(const Stmt::Emit& e) {
        if (e.value) walk_expr(*e.value);
    }
    void stmt(const Stmt::Try& t) {
        walk_block(t.body);
        for (const CatchClause& c : t.catches) {
            blocks_.push_back(next_block_++);
            if (collecting_) declared_[c.var].push_back(c.error_ty);
            event(c.var, true);
            walk_body(c.body);
            blocks_.pop_back();
        }
        if (t.finally_body) walk_block(*t.finally_body);
    }
    void stmt(const Stmt::Throw& t) { walk_expr(t.value); }

    void walk_expr(const Expr& e) {
        DepthGuard guard(depth_);
        if (depth_ > kMaxDepth) {
            too_deep_ = true;
            return;
        }
        std::visit([&](const auto& n) { expr(n); }, e.node);
    }

    void expr(const Expr::IntLit&) {}
    void expr(const Expr::FloatLit&) {}
    void expr(const Expr::DoubleLit&) {}
    void expr(const Expr::CharLit&) {}
    void expr(const Expr::StringLit&) {}
    void expr(const Expr::BoolLit&) {}
    void expr(const Expr::Var& v) {
        event(v.name, false);
        if (v.name == "time") rules_.lower_all(Comparable::Nothing, "the clock");
    }
    void expr(const Expr::Unary& u) { walk_expr(*u.operand); }
    void expr(const Expr::Binary& b) {
        walk_expr(*b.left);
        walk_expr(*b.right);
        // The machine leaves the right operand's own value, the tree walker a Bool.
        if ((b.op == BinaryOp::And || b.op == BinaryOp::Or) && !(is_bool(*b.left) && is_bool(*b.right)))
            rules_.lower(Backend::Bytecode, Comparable::Nothing, "&& or || on operands that may not be Bool");
    }
    void expr(const Expr::Ternary& t) {
        walk_expr(*t.cond);
        walk_expr(*t.then);
        walk_expr(*t.els);
    }
    void expr(const Expr::Group& g) { walk_expr(*g.inner); }
    void expr(const Expr::InputCall& i) {
        if (i.input.prompt) walk_expr(*i.input.prompt);
        rules_.lower_all(Comparable::Nothing, "console input");
    }
    void expr(const Expr::FString& f) {
        for (const FStringPart& p : f.parts) {
            if (!p.is_interp || !p.expr) continue;
            walk_expr(*p.expr);
            // The machine raises a failing part's error; the tree walker does not.
            if (!quiet(*p.expr))
                rules_.lower(Backend::Bytecode, Comparable::Nothing, "interpolated part that may fail");
        }
    }
    void expr(const Expr::Call& c) {
        walk_expr(*c.callee);
        bool args_quiet = true;
        bool var_arg = false;
        for (const Expr& a : c.args) {
            walk_expr(a);
            args_quiet = args_quiet && quiet(a);
            var_arg = var_arg || a.is<Expr::Var>();
        }
        if (const auto* v = c.callee->get_if<Expr::Var>()) {
            const std::string& name = v->name;
            if (is_collection_constructor(name)) {
                if (name == "Stack" || name == "Queue" || name == "LinkedList" || name == "Set" || name == "Tree")
                    mentions_other_sequences_ = true;
                if (name == "Stack" || name == "Queue" || name == "LinkedList") mentions_extra_method_kinds_ = true;
            }
            if ((is_collection_constructor(name) || is_error_kind_name(name)) && !args_quiet)
                rules_.lower(Backend::Bytecode, Comparable::Nothing, "constructor arguments that run");
            if (!args_quiet) check_constructor_order(name, c.args.size());
            if (name == "Vector" && !c.args.empty())
                rules_.lower(Backend::Tesvoc, Comparable::Nothing, "Vector(n)");
            if (name == "bool") rules_.lower(Backend::Tesvoc, Comparable::ExitCode, "bool(text) failure text");
            if (var_arg) check_write_back(function_params(name));
            return;
        }
        if (const auto* m = c.callee->get_if<Expr::Member>()) {
            if (const auto* recv = m->target->get_if<Expr::Var>();
                recv && owner_ && (recv->name == "self" || recv->name == "this"))
                self_callers_.push_back(function_);
            // The tree walker runs the arguments only for a collection or a
            // struct that has the method; the machine always runs them.
            if (!args_quiet && !is_module_call(*m) && !receiver_takes_arguments(*m))
                rules_.lower(Backend::Bytecode, Comparable::Nothing, "method call on a receiver that may take none");
            if (is_extra_method(m->member) && !surely_not_extra_kind(*m->target))
                extra_method_uses_.push_back(m->member);
            if (var_arg) {
                auto it = method_owners_.find(m->member);
                if (it != method_owners_.end())
                    for (const StructDecl* s : it->second)
                        for (const FunctionDecl& f : s->methods)
                            if (f.name == m->member) check_write_back(&f.params);
            }
            return;
        }
        rules_.lower(Backend::Bytecode, Comparable::Nothing, "call of a computed callee");
    }
    // A struct constructor: the tree walker runs each argument as its field
    // comes (initialisers between them, arguments past the fields never);
    // the machine runs all arguments first.
    void check_constructor_order(std::string_view name, size_t nargs) {
        const StructDecl* decl = nullptr;
        for (const Program& p : programs_)
            for (const StructDecl& s : p.structs)
                if (!decl && s.name == name) decl = &s;
        if (!decl) return;
        bool order_shows = !declares_method(*decl, "init") && nargs > decl->fields.size();
        for (const ExprPtr& init : decl->field_inits)
            if (init && !quiet(*init)) order_shows = true;
        if (order_shows)
            rules_.lower(Backend::Bytecode, Comparable::Nothing, "struct constructor whose arguments run in another order");
    }
    // A receiver that is a variable of a kind without tesvoc's extra methods.
    bool surely_not_extra_kind(const Expr& receiver) const {
        const auto* v = receiver.get_if<Expr::Var>();
        if (!v) return false;
        auto t = uniform_type(v->name);
        return t && !has_extra_methods(t->kind) && t->kind != TypeKind::Struct;
    }
    static bool is_module_call(const Expr::Member& m) {
        const auto* v = m.target->get_if<Expr::Var>();
        return v && is_library_module_name(v->name);
    }
    // Whether the receiver surely is a collection, or a struct declaring the
    // method.
    bool receiver_takes_arguments(const Expr::Member& m) const {
        const auto* v = m.target->get_if<Expr::Var>();
        if (!v) return false;
        if ((v->name == "self" || v->name == "this") && owner_) return declares_method(*owner_, m.member);
        auto t = uniform_type(v->name);
        if (!t) return false;
        if (is_collection(t->kind)) return true;
        if (t->kind != TypeKind::Struct) return false;
        for (const Program& p : programs_)
            for (const StructDecl& s : p.structs)
                if (s.name == t->name) return declares_method(s, m.member);
        return false;
    }
    static bool declares_method(const StructDecl& s, std::string_view name) {
        for (const FunctionDecl& f : s.methods)
            if (f.name == name) return true;
        return false;
    }
    const std::vector<Param>* function_params(std::string_view name) const {
        for (const Program& p : programs_)
            for (const FunctionDecl& f : p.functions)
                if (f.name == name) return &f.params;
        return nullptr;
    }
    // Which parameters go back to a plain-variable argument: the tree walker
    // decides by the value, the machine by the declared type. They can part
    // only where the declared type says nothing.
    void check_write_back(const std::vector<Param>* params) {
        if (!params) return;
        for (const Param& p : *params)
            if (p.ty.kind == TypeKind::Unknown || p.ty.kind == TypeKind::Auto || p.ty.kind == TypeKind::Void)
                rules_.lower(Backend::Bytecode, Comparable::Nothing, "plain variable passed to an untyped parameter");
    }
    void expr(const Expr::Member& m) { walk_expr(*m.target); }
    void expr(const Expr::Index& i) {
        walk_expr(*i.target);
        walk_expr(*i.index);
        const auto* v = i.target->get_if<Expr::Var>();
        auto t = v ? uniform_type(v->name) : std::nullopt;
        if (!(t && (t->kind == TypeKind::Vector || t->kind == TypeKind::Array || t->kind == TypeKind::MapType ||
                    t->kind == TypeKind::String)))
            other_sequence_uses_.push_back("indexing of a value that may be another sequence");
    }
    void expr(const Expr::CollectionLit& c) {
        if (c.is_map && c.entries.empty()) mentions_other_sequences_ = true;  // a Set literal
        for (const Expr& item : c.items) walk_expr(item);
        for (const auto& [k, v] : c.entries) {
            walk_expr(k);
            walk_expr(v);
        }
    }

    // ---- method calls on self -------------------------------------------------------

    // After a method called on self, the caller's variable of each field's
    // name takes the field's value: the tree walker gives it the field's
    // declared type as well, the machine and tesvoc keep the variable's own. That shows
    // only where the caller has a variable of a field's name of its own (a
    // parameter, a local, a loop or catch variable).
    void check_self_calls() {
        for (size_t number : self_callers_) {
            auto it = method_structs_.find(number);
            if (it == method_structs_.end()) continue;
            for (const FieldDecl& fd : it->second->fields) {
                auto ev = events_.find(fd.name);
                if (ev == events_.end()) continue;
                for (const NameEvent& e : ev->second)
                    if (e.is_decl && !e.field && e.function == number)
                        for (Backend b : {Backend::Bytecode, Backend::Tesvoc})
                            rules_.lower(b, Comparable::Nothing,
                                         "method call on self beside a variable named like a field");
            }
        }
    }

    // ---- block scopes ------------------------------------------------------------------

    // The machine has no block scopes: a declaration in a block lives on in
    // the function's scope and a redeclaration replaces. That shows only
    // where the name is met outside the declaring block (after the block, in
    // an enclosing one, in a function reading a global) without a
    // declaration of its own in between, or where a method's field is hidden
    // (its write-back reads the field variable).
    void check_block_scopes() {
        for (const auto& [name, list] : events_) {
            for (const NameEvent& d : list) {
                if (!d.is_decl || d.field || d.param) continue;
                // The tree walker runs a body in a scope of its own, so even a
                // declaration at its top hides a parameter or field, whose
                // write-back then reads the call's binding.
                if (hides_call_binding(list, d)) {
                    rules_.lower(Backend::Bytecode, Comparable::Nothing,
                                 "declaration of a parameter's or field's name in the body");
                    return;
                }
                if (d.blocks.empty()) continue;
                for (const NameEvent& e : list) {
                    if (&e == &d || e.is_decl) continue;
                    if (!visible_across(d, e, list)) continue;
                    rules_.lower(Backend::Bytecode, Comparable::Nothing, "name declared in a block met outside it");
                    return;
                }
            }
        }
    }
    static bool hides_call_binding(const std::vector<NameEvent>& list, const NameEvent& d) {
        if (d.function == 0) return false;
        for (const NameEvent& o : list)
            if (o.function == d.function && (o.field || o.param)) return true;
        return false;
    }
    static bool contains_block(const std::vector<uint32_t>& path, uint32_t block) {
        for (uint32_t b : path)
            if (b == block) return true;
        return false;
    }
    // Whether the use `e` could see the block declaration `d` on the machine
    // but not on the tree walker.
    static bool visible_across(const NameEvent& d, const NameEvent& e, const std::vector<NameEvent>& list) {
        if (e.function != d.function && d.function != 0) return false;  // another call's scope
        if (e.function == d.function && contains_block(e.blocks, d.blocks.back())) return false;
        // Covered when a declaration of its own, in a scope enclosing e that
        // does not enclose d (or in another function), comes first.
        for (const NameEvent& o : list) {
            if (!o.is_decl || o.function != e.function || o.order > e.order) continue;
            if (e.function != d.function) {
                if (o.blocks.empty() || contains_block(e.blocks, o.blocks.back())) return false;
                continue;
            }
            // A redeclaration in the function's own scope after the block
            // replaces the binding on both.
            if (o.blocks.empty()) {
                if (o.order > d.order) return false;
                continue;
            }
            const uint32_t b = o.blocks.back();
            if (contains_block(e.blocks, b) && !contains_block(d.blocks, b)) return false;
        }
        return true;
    }
};

}  // namespace detail

inline CompareRules classify_for_comparison(const std::vector<Program>& programs) {
    return detail::Classifier(programs).run();
}

// ---- results ---------------------------------------------------------------------

// What one back end did with the program, kept in memory.
struct BackendResult {
    std::string out;                  // program output
    std::vector<std::string> errors;  // uncaught-error report lines
    int exit_code = 0;
    // The run met a bound of the harness (output too long, the host stack,
    // an allocation the back end refused): nothing is compared.
    bool bounded = false;
};

namespace detail {

// The report line without its line number, and the number (or none).
inline std::pair<std::string, std::optional<uint64_t>> split_report_line(const std::string& line) {
    static constexpr std::string_view kOpen = " (línea ";
    const size_t at = line.rfind(kOpen);
    if (at == std::string::npos || line.empty() || line.back() != ')') return {line, std::nullopt};
    const std::string digits = line.substr(at + kOpen.size(), line.size() - 1 - at - kOpen.size());
    if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos)
        return {line, std::nullopt};
    return {line.substr(0, at), std::stoull(digits)};
}

}  // namespace detail

// Two reports agree when they match line for line; an error raised while a
// value is fitted to a declared type carries line 0 in the tree walkers and
// the instruction's line in the machine, so a 0 matches any line.
inline bool reports_agree(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        auto [ta, la] = detail::split_report_line(a[i]);
        auto [tb, lb] = detail::split_report_line(b[i]);
        if (ta != tb || !la || !lb) return false;
        if (*la != 0 && *lb != 0) return false;
    }
    return true;
}

inline bool results_agree(const BackendResult& a, const BackendResult& b, Comparable level) {
    if (level == Comparable::Nothing || a.bounded || b.bounded) return true;
    if (a.exit_code != b.exit_code) return false;
    if (level == Comparable::ExitCode) return true;
    return a.out == b.out && reports_agree(a.errors, b.errors);
}

// Report texts that come from a bound of the host rather than from the
// program: the tree walkers stop on a nearly used-up host stack with the
// call-depth error (the machine keeps no host frames per call), and the
// executors refuse allocations they cannot make.
inline bool shows_host_bound(const BackendResult& r) {
    static constexpr std::string_view kTexts[] = {"Desbordamiento de pila", "Memoria insuficiente"};
    for (std::string_view t : kTexts) {
        if (r.out.find(t) != std::string::npos) return true;
        for (const std::string& line : r.errors)
            if (line.find(t) != std::string::npos) return true;
    }
    return false;
}

}  // namespace tesvo::fuzzcmp
