// The pre-pass of a run over the trees: interns every name the trees use into
// their `sym` slots, and tells which variables and calls a body has. Explicit
// work lists, so tree depth never reaches the host stack.
#include <vector>

#include "tesvo_ast/symbol_binding.hpp"

#include "tesvo_ast/builtin_names.hpp"

namespace tesvo {

namespace {

// Walks statements and expressions, storing the ids of variable and member names in the trees'
// `sym` slots, and notes on the way whether a watched name appeared and which calls and
// declarations were met. Roots are queued with add, function or structure, then run pops nodes
// until both work lists are empty, while each visited node queues its children. bind_symbols and
// mentions_variable wrap this order. Collecting has to be switched on before run, since only nodes
// visited afterwards are recorded.
class SymbolBinder {
public:
    explicit SymbolBinder(Interner& names, Symbol watch = kNoSymbol) : names_(names), watch_(watch) {}
    // Whether a variable named `watch` was met (read, assigned or declared).
    bool saw_watched() const { return seen_; }
    // Collects the calls and the declared names (declarations, loop and
    // catch variables) met from now on.
    void collect(BodyFacts& facts) { facts_ = &facts; }

    // The lists hold pointers into the tree, so it must stay in place until run has finished.
    void add(const StmtList& list) {
        for (const Stmt& s : list) stmts_.push_back(&s);
    }
    void add(const Expr& e) { exprs_.push_back(&e); }
    // Optional children may be null and are skipped here, so the visitors can pass them on without
    // checking.
    void add(const ExprPtr& e) {
        if (e) exprs_.push_back(e.get());
    }

    // Parameters are interned directly rather than through declared, so they neither count as a
    // mention of the watched name nor enter the collected declarations.
    void function(const FunctionDecl& f) {
        for (const Param& p : f.params) {
            p.sym = names_.intern(p.name);
            add(p.default_value);
        }
        add(f.body);
    }

    void structure(const StructDecl& d) {
        names_.intern(d.name);
        for (const FieldDecl& fd : d.fields) fd.sym = names_.intern(fd.name);
        for (const ExprPtr& init : d.field_inits) add(init);
        for (const FunctionDecl& m : d.methods) function(m);
    }

    // Both lists are taken from the back and statements go first, so ids follow visiting order,
    // not source order. With a fresh interner, `a = 1; b = 2;` gives b id 1 and a id 2.
    void run() {
        while (!stmts_.empty() || !exprs_.empty()) {
            if (!stmts_.empty()) {
                const Stmt* s = stmts_.back();
                stmts_.pop_back();
                statement(*s);
            } else {
                const Expr* e = exprs_.back();
                exprs_.pop_back();
                expression(*e);
            }
        }
    }

private:
    void statement(const Stmt& stmt) {
        std::visit(
            [this](const auto& n) {
                using T = std::decay_t<decltype(n)>;
                if constexpr (std::is_same_v<T, Stmt::VarDecl>) {
                    n.sym = declared(n.name);
                    for (const ExprPtr& d : n.dims) add(d);
                    add(n.size_arg);
                    add(n.init);
                } else if constexpr (std::is_same_v<T, Stmt::Assign>) {
                    // An assignment counts as a mention of its target but not as a declaration,
                    // hence variable and not declared.
                    n.sym = variable(n.target);
                    if (n.indices)
                        for (const Expr& e : *n.indices) add(e);
                    if (n.member) {
                        // Interned without going through variable, so a member that shares the
                        // watched name does not set seen_.
                        names_.intern(n.member->name);
                        add(n.member->object);
                    }
                    add(n.value);
                } else if constexpr (std::is_same_v<T, Stmt::Console>) {
                    for (const Expr& e : n.args) add(e);
                } else if constexpr (std::is_same_v<T, Stmt::ExprStmt>) {
                    add(n.expr);
                } else if constexpr (std::is_same_v<T, Stmt::If>) {
                    add(n.cond);
                    add(n.then_body);
                    if (n.else_body) add(*n.else_body);
                } else if constexpr (std::is_same_v<T, Stmt::Switch>) {
                    add(n.scrutinee);
                    for (const CaseClause& c : n.cases) {
                        for (const CaseLabel& l : c.labels) {
                            add(l.value);
                            // The upper bound is visited only for a range label; a single value
                            // has just `value`.
                            if (l.is_range) add(l.high);
                        }
                        add(c.body);
                    }
                    if (n.default_body) add(*n.default_body);
                } else if constexpr (std::is_same_v<T, Stmt::While> || std::is_same_v<T, Stmt::DoWhile>) {
                    add(n.cond);
                    add(n.body);
                } else if constexpr (std::is_same_v<T, Stmt::For>) {
                    n.sym = declared(n.var);
                    add(n.start);
                    add(n.end);
                    add(n.step);
                    add(n.body);
                } else if constexpr (std::is_same_v<T, Stmt::ForEach>) {
                    n.sym = declared(n.var);
                    add(n.collection);
                    add(n.body);
                } else if constexpr (std::is_same_v<T, Stmt::Emit>) {
                    add(n.value);
                } else if constexpr (std::is_same_v<T, Stmt::Try>) {
                    add(n.body);
                    for (const CatchClause& c : n.catches) {
                        // Each catch clause has its own slot and counts as a declaration, so one
                        // try with two clauses adds two entries.
                        c.sym = declared(c.var);
                        add(c.body);
                    }
                    if (n.finally_body) add(*n.finally_body);
                } else if constexpr (std::is_same_v<T, Stmt::Throw>) {
                    add(n.value);
                }
            },
            stmt.node);
    }

    void expression(const Expr& expr) {
        std::visit(
            [this](const auto& n) {
                using T = std::decay_t<decltype(n)>;
                if constexpr (std::is_same_v<T, Expr::Var>) {
                    n.sym = variable(n.name);
                } else if constexpr (std::is_same_v<T, Expr::Unary>) {
                    add(n.operand);
                } else if constexpr (std::is_same_v<T, Expr::Binary>) {
                    add(n.left);
                    add(n.right);
                } else if constexpr (std::is_same_v<T, Expr::Ternary>) {
                    add(n.cond);
                    add(n.then);
                    add(n.els);
                } else if constexpr (std::is_same_v<T, Expr::Group>) {
                    add(n.inner);
                } else if constexpr (std::is_same_v<T, Expr::InputCall>) {
                    add(n.input.prompt);
                } else if constexpr (std::is_same_v<T, Expr::FString>) {
                    for (const FStringPart& p : n.parts)
                        if (p.is_interp) add(p.expr);
                } else if constexpr (std::is_same_v<T, Expr::Call>) {
                    // The recorded pointer refers to the node inside the tree, so the facts are
                    // usable only while that tree stays alive and unmoved.
                    if (facts_) facts_->calls.push_back(&n);
                    add(n.callee);
                    for (const Expr& a : n.args) add(a);
                } else if constexpr (std::is_same_v<T, Expr::Member>) {
                    n.sym = names_.intern(n.member);
                    add(n.target);
                } else if constexpr (std::is_same_v<T, Expr::Index>) {
                    add(n.target);
                    add(n.index);
                } else if constexpr (std::is_same_v<T, Expr::CollectionLit>) {
                    for (const Expr& i : n.items) add(i);
                    for (const auto& [k, v] : n.entries) {
                        add(k);
                        add(v);
                    }
                }
            },
            expr.node);
    }

    Symbol variable(const std::string& name) {
        const Symbol s = names_.intern(name);
        // Without a watched name watch_ is kNoSymbol, and since interned ids start at 1 this
        // comparison then cannot succeed.
        if (s == watch_) seen_ = true;
        return s;
    }
    Symbol declared(const std::string& name) {
        const Symbol s = variable(name);
        // Appended without a check for duplicates: a name declared in two nested blocks is listed
        // twice.
        if (facts_) facts_->declared.push_back(s);
        return s;
    }

    Interner& names_;
    Symbol watch_;
    bool seen_ = false;
    BodyFacts* facts_ = nullptr;
    std::vector<const Stmt*> stmts_;
    std::vector<const Expr*> exprs_;
};

}  // namespace

void bind_symbols(Interner& names, const std::vector<Program>& programs) {
    SymbolBinder binder(names);
    for (const Program& p : programs) {
        binder.add(p.statements);
        for (const FunctionDecl& f : p.functions) {
            // The binder's function method handles parameters and body only, so the function's own
            // name is interned here.
            names.intern(f.name);
            binder.function(f);
        }
        for (const StructDecl& d : p.structs) binder.structure(d);
        // Running once per program empties the work lists before the next one is queued, so they
        // hold pending nodes of one program at a time.
        binder.run();
    }
}

void bind_symbols(Interner& names, const StmtList& statements) {
    SymbolBinder binder(names);
    binder.add(statements);
    binder.run();
}

// The answer comes after a full walk, with no early stop at the first match, because the walk also
// has to fill the remaining slots.
bool mentions_variable(Interner& names, const StmtList& statements, Symbol name) {
    SymbolBinder binder(names, name);
    binder.add(statements);
    binder.run();
    return binder.saw_watched();
}

bool mentions_variable(Interner& names, const StmtList& statements, Symbol name, BodyFacts& facts) {
    SymbolBinder binder(names, name);
    // Results are appended to what `facts` already holds; a caller that reuses the object gets
    // both sets.
    binder.collect(facts);
    binder.add(statements);
    binder.run();
    return binder.saw_watched();
}

// Only the body's direct statements are examined; a declaration inside an `if` or a loop does not
// count. For a function with parameter `a`, a top-level `int a` gives true, while `int b` alone
// gives false.
bool body_needs_own_scope(Interner& names, const FunctionDecl& f, const std::vector<FieldDecl>* fields, Symbol self) {
    for (const Stmt& st : f.body) {
        const Stmt::VarDecl* decl = st.get_if<Stmt::VarDecl>();
        if (!decl) continue;
        // The body may not have been bound yet, so a missing id is filled in on demand. Parameter
        // and field slots are read as they are: an unbound one holds 0 and matches no declaration,
        // so they must be bound beforehand.
        if (decl->sym == kNoSymbol) decl->sym = names.intern(decl->name);
        const Symbol s = decl->sym;
        bool hides = false;
        for (const Param& p : f.params) hides = hides || p.sym == s;
        // A null `fields` means a plain function, where `self` is not reserved and a variable of
        // that name hides nothing.
        if (fields) {
            hides = hides || s == self;
            for (const FieldDecl& fd : *fields) hides = hides || fd.sym == s;
        }
        if (hides) return true;
    }
    return false;
}

// Looks at declared parameter types only, not at the arguments of a call; a function without
// parameters gives false.
bool has_collection_param(const FunctionDecl& f) {
    for (const Param& p : f.params)
        if (is_collection(p.ty.kind)) return true;
    return false;
}

}  // namespace tesvo
