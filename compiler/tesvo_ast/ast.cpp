// Copying and destroying trees with bounded host recursion: while the
// nesting seen on this thread is shallow, nodes copy and free their children
// recursively (no extra allocation); below kRecurseDepth levels a worklist
// takes over, so a million-term `1+1+...` spine, a long index chain or a long
// else-if chain copies and frees on any host stack.
#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/inline.hpp"

namespace tesvo {

namespace {

const char* const kBinaryTexts[] = {"+", "-", "*", "/", "%", "**", "==", "!=",
                                    "<", "<=", ">", ">=", "&&", "||"};
const char* const kBinaryNames[] = {"Add", "Sub", "Mul", "Div", "Mod", "Pow", "Eq",
                                    "Ne",  "Lt",  "Le",  "Gt",  "Ge",  "And", "Or"};
const char* const kConsoleNames[] = {"Print", "Println", "Clear", "Pause"};

// Tree levels copied or freed recursively (shared by expressions and
// statements, counted per thread). A level costs a few hundred bytes of
// stack at most, so this stays far below any thread's stack.
constexpr uint32_t kRecurseDepth = 512;
thread_local uint32_t t_tree_depth = 0;

struct DepthScope {
    DepthScope() { ++t_tree_depth; }
    ~DepthScope() { --t_tree_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

template <class T, class... U>
inline constexpr bool is_one_of = (std::is_same_v<T, U> || ...);

// ---- Freeing ------------------------------------------------------------

// Frees the children of `e` (each through ~Expr); leaves keep their strings
// for the member destructor.
void drop_children(Expr& e) {
    std::visit(
        [](auto& n) {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Expr::Unary>) n.operand = ExprPtr();
            else if constexpr (std::is_same_v<T, Expr::Binary>) { n.left = ExprPtr(); n.right = ExprPtr(); }
            else if constexpr (std::is_same_v<T, Expr::Ternary>) {
                n.cond = ExprPtr(); n.then = ExprPtr(); n.els = ExprPtr();
            } else if constexpr (std::is_same_v<T, Expr::Group>) n.inner = ExprPtr();
            else if constexpr (std::is_same_v<T, Expr::InputCall>) n.input.prompt = ExprPtr();
            else if constexpr (std::is_same_v<T, Expr::FString>) n.parts.clear();
            else if constexpr (std::is_same_v<T, Expr::Call>) { n.callee = ExprPtr(); n.args.clear(); }
            else if constexpr (std::is_same_v<T, Expr::Member>) n.target = ExprPtr();
            else if constexpr (std::is_same_v<T, Expr::Index>) { n.target = ExprPtr(); n.index = ExprPtr(); }
            else if constexpr (std::is_same_v<T, Expr::CollectionLit>) { n.items.clear(); n.entries.clear(); }
        },
        e.node);
}

void take(ExprPtr& p, std::vector<Expr>& work) {
    if (p) {
        work.push_back(std::move(*p));
        p = ExprPtr();
    }
}
void take(std::vector<Expr>& v, std::vector<Expr>& work) {
    for (auto& e : v) work.push_back(std::move(e));
    v.clear();
}

// Moves the children of `e` into `work`, leaving `e` childless.
void move_children(Expr& e, std::vector<Expr>& work) {
    std::visit(
        [&](auto& n) {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Expr::Unary>) take(n.operand, work);
            else if constexpr (std::is_same_v<T, Expr::Binary>) { take(n.left, work); take(n.right, work); }
            else if constexpr (std::is_same_v<T, Expr::Ternary>) {
                take(n.cond, work); take(n.then, work); take(n.els, work);
            } else if constexpr (std::is_same_v<T, Expr::Group>) take(n.inner, work);
            else if constexpr (std::is_same_v<T, Expr::InputCall>) take(n.input.prompt, work);
            else if constexpr (std::is_same_v<T, Expr::FString>) {
                for (auto& p : n.parts) take(p.expr, work);
                n.parts.clear();
            } else if constexpr (std::is_same_v<T, Expr::Call>) { take(n.callee, work); take(n.args, work); }
            else if constexpr (std::is_same_v<T, Expr::Member>) take(n.target, work);
            else if constexpr (std::is_same_v<T, Expr::Index>) { take(n.target, work); take(n.index, work); }
            else if constexpr (std::is_same_v<T, Expr::CollectionLit>) {
                take(n.items, work);
                for (auto& [k, v] : n.entries) {
                    work.push_back(std::move(k));
                    work.push_back(std::move(v));
                }
                n.entries.clear();
            }
        },
        e.node);
}

void take(StmtList& v, std::vector<Stmt>& work) {
    for (auto& s : v) work.push_back(std::move(s));
    v.clear();
}
void take(std::optional<StmtList>& v, std::vector<Stmt>& work) {
    if (v) take(*v, work);
}

// Moves every nested statement list of `s` into `work`.
void move_children(Stmt& s, std::vector<Stmt>& work) {
    std::visit(
        [&](auto& n) {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Stmt::If>) { take(n.then_body, work); take(n.else_body, work); }
            else if constexpr (std::is_same_v<T, Stmt::Switch>) {
                for (auto& c : n.cases) take(c.body, work);
                take(n.default_body, work);
            } else if constexpr (is_one_of<T, Stmt::While, Stmt::DoWhile, Stmt::For, Stmt::ForEach>)
                take(n.body, work);
            else if constexpr (std::is_same_v<T, Stmt::Try>) {
                take(n.body, work);
                for (auto& c : n.catches) take(c.body, work);
                take(n.finally_body, work);
            }
        },
        s.node);
}

// Frees the nested statement lists of `s` (each statement through ~Stmt).
void drop_children(Stmt& s) {
    std::visit(
        [](auto& n) {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Stmt::If>) { n.then_body.clear(); n.else_body.reset(); }
            else if constexpr (std::is_same_v<T, Stmt::Switch>) { n.cases.clear(); n.default_body.reset(); }
            else if constexpr (is_one_of<T, Stmt::While, Stmt::DoWhile, Stmt::For, Stmt::ForEach>)
                n.body.clear();
            else if constexpr (std::is_same_v<T, Stmt::Try>) {
                n.body.clear();
                n.catches.clear();
                n.finally_body.reset();
            }
        },
        s.node);
}

// Beyond kRecurseDepth: every descendant is moved into a worklist first, so
// it is childless when it is destroyed.
template <class Node>
TESVO_NOINLINE void free_deep(Node& root) {
    std::vector<Node> work;
    move_children(root, work);
    while (!work.empty()) {
        Node n = std::move(work.back());
        work.pop_back();
        move_children(n, work);
    }
}

// ---- Copying ------------------------------------------------------------

// One node still to copy: `src` into the default expression `*dst`.
struct CopyJob {
    const Expr* src;
    Expr* dst;
};

// A fresh child box for `src` (null stays null), queued for copying.
ExprPtr child_box(const ExprPtr& src, std::vector<CopyJob>& jobs) {
    if (!src) return ExprPtr();
    ExprPtr box{Expr()};
    jobs.push_back(CopyJob{src.get(), box.get()});
    return box;
}

std::vector<Expr> child_list(const std::vector<Expr>& src, std::vector<CopyJob>& jobs) {
    std::vector<Expr> out(src.size());
    for (size_t i = 0; i < src.size(); ++i) jobs.push_back(CopyJob{&src[i], &out[i]});
    return out;
}

// The node of `src` with its own fields copied and every child a default
// expression (or a null box) that a queued job fills in.
Expr::Node shallow_copy(const Expr& src, std::vector<CopyJob>& jobs) {
    return std::visit(
        [&](const auto& n) -> Expr::Node {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Expr::Unary>) {
                return T{n.op, child_box(n.operand, jobs), n.span};
            } else if constexpr (std::is_same_v<T, Expr::Binary>) {
                return T{n.op, child_box(n.left, jobs), child_box(n.right, jobs), n.span};
            } else if constexpr (std::is_same_v<T, Expr::Ternary>) {
                return T{child_box(n.cond, jobs), child_box(n.then, jobs), child_box(n.els, jobs), n.span};
            } else if constexpr (std::is_same_v<T, Expr::Group>) {
                return T{child_box(n.inner, jobs), n.span};
            } else if constexpr (std::is_same_v<T, Expr::InputCall>) {
                return T{ConsoleInput{child_box(n.input.prompt, jobs), n.input.span}, n.span};
            } else if constexpr (std::is_same_v<T, Expr::FString>) {
                T out{{}, n.span};
                out.parts.reserve(n.parts.size());
                for (const FStringPart& p : n.parts)
                    out.parts.push_back(FStringPart{p.is_interp, p.text, child_box(p.expr, jobs), p.span});
                return out;
            } else if constexpr (std::is_same_v<T, Expr::Call>) {
                return T{child_box(n.callee, jobs), child_list(n.args, jobs), n.span};
            } else if constexpr (std::is_same_v<T, Expr::Member>) {
                return T{child_box(n.target, jobs), n.member, n.span, n.sym};
            } else if constexpr (std::is_same_v<T, Expr::Index>) {
                return T{child_box(n.target, jobs), child_box(n.index, jobs), n.span};
            } else if constexpr (std::is_same_v<T, Expr::CollectionLit>) {
                T out{child_list(n.items, jobs), {}, n.is_map, n.span};
                out.entries.resize(n.entries.size());
                for (size_t i = 0; i < n.entries.size(); ++i) {
                    jobs.push_back(CopyJob{&n.entries[i].first, &out.entries[i].first});
                    jobs.push_back(CopyJob{&n.entries[i].second, &out.entries[i].second});
                }
                return out;
            } else {
                return n;  // a leaf
            }
        },
        src.node);
}

// Beyond kRecurseDepth: nodes are copied one at a time from a worklist. The
// jobs point into nodes already made, which never move: boxes own their
// nodes, and a list is sized before its jobs are queued.
TESVO_NOINLINE Expr::Node copy_deep(const Expr& root) {
    std::vector<CopyJob> jobs;
    Expr::Node top = shallow_copy(root, jobs);
    while (!jobs.empty()) {
        CopyJob job = jobs.back();
        jobs.pop_back();
        job.dst->node = shallow_copy(*job.src, jobs);
    }
    return top;
}

Expr::Node copy_node(const Expr& o) {
    if (t_tree_depth >= kRecurseDepth) [[unlikely]]
        return copy_deep(o);
    DepthScope scope;
    return o.node;
}

const Stmt::If* else_if_of(const Stmt::If& s) {
    if (s.else_body && s.else_body->size() == 1) return (*s.else_body)[0].get_if<Stmt::If>();
    return nullptr;
}

// An else-if chain nests one statement per link: its links are copied in a
// loop from the last one outwards.
TESVO_NOINLINE Stmt::Node copy_else_if_chain(const Stmt::If& top) {
    std::vector<const Stmt::If*> chain;
    for (const Stmt::If* cur = &top; cur; cur = else_if_of(*cur)) chain.push_back(cur);
    // The last link has no else-if below it: an ordinary copy.
    Stmt acc(Stmt::Node(*chain.back()));
    for (size_t i = chain.size() - 1; i-- > 0;) {
        const Stmt::If& s = *chain[i];
        Stmt::If ni{s.cond, s.then_body, StmtList{}, s.span};
        ni.else_body->push_back(std::move(acc));
        acc = Stmt(std::move(ni));
    }
    return std::move(acc.node);
}

Stmt::Node copy_node(const Stmt& o) {
    const Stmt::If* top = o.get_if<Stmt::If>();
    if (top && else_if_of(*top)) [[unlikely]]
        return copy_else_if_chain(*top);
    // Statements nest only as deep as the parser's nesting limit allows;
    // their expressions count on from here.
    DepthScope scope;
    return o.node;
}

}  // namespace

const char* binary_op_text(BinaryOp op) { return kBinaryTexts[static_cast<int>(op)]; }
const char* binary_op_name(BinaryOp op) { return kBinaryNames[static_cast<int>(op)]; }
const char* console_op_name(ConsoleOp op) { return kConsoleNames[static_cast<int>(op)]; }

Expr::Expr(const Expr& o) : node(copy_node(o)) {}

Expr& Expr::operator=(const Expr& o) {
    if (this != &o) {
        Expr tmp(o);
        *this = std::move(tmp);
    }
    return *this;
}

Expr& Expr::operator=(Expr&& o) noexcept {
    if (this != &o) {
        Expr old(std::move(*this));  // freed by ~Expr
        node = std::move(o.node);
    }
    return *this;
}

Expr::~Expr() {
    if (t_tree_depth >= kRecurseDepth) [[unlikely]] {
        free_deep(*this);
        return;
    }
    DepthScope scope;
    drop_children(*this);
}

Span Expr::span() const {
    return std::visit([](const auto& n) { return n.span; }, node);
}

Stmt::Stmt(const Stmt& o) : node(copy_node(o)) {}

Stmt& Stmt::operator=(const Stmt& o) {
    if (this != &o) {
        Stmt tmp(o);
        *this = std::move(tmp);
    }
    return *this;
}

Stmt& Stmt::operator=(Stmt&& o) noexcept {
    if (this != &o) {
        Stmt old(std::move(*this));
        node = std::move(o.node);
    }
    return *this;
}

Stmt::~Stmt() {
    if (t_tree_depth >= kRecurseDepth) [[unlikely]] {
        free_deep(*this);
        return;
    }
    DepthScope scope;
    drop_children(*this);
}

}  // namespace tesvo
