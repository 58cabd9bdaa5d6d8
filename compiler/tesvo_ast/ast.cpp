// Copying and destroying trees without recursing along long chains: a
// million-term `1+1+...` is a left spine a million nodes deep, and a long
// else-if chain nests as deeply; both must copy and free on any host stack.
#include "tesvo_ast/ast.hpp"

namespace tesvo {

namespace {

const char* const kBinaryTexts[] = {"+", "-", "*", "/", "%", "**", "==", "!=",
                                    "<", "<=", ">", ">=", "&&", "||"};
const char* const kBinaryNames[] = {"Add", "Sub", "Mul", "Div", "Mod", "Pow", "Eq",
                                    "Ne",  "Lt",  "Le",  "Gt",  "Ge",  "And", "Or"};
const char* const kConsoleNames[] = {"Print", "Println", "Clear", "Pause"};

bool has_children(const Expr& e) {
    return std::visit(
        [](const auto& n) -> bool {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Expr::Unary>) return bool(n.operand);
            else if constexpr (std::is_same_v<T, Expr::Binary>) return n.left || n.right;
            else if constexpr (std::is_same_v<T, Expr::Ternary>) return n.cond || n.then || n.els;
            else if constexpr (std::is_same_v<T, Expr::Group>) return bool(n.inner);
            else if constexpr (std::is_same_v<T, Expr::InputCall>) return bool(n.input.prompt);
            else if constexpr (std::is_same_v<T, Expr::FString>) return !n.parts.empty();
            else if constexpr (std::is_same_v<T, Expr::Call>) return n.callee || !n.args.empty();
            else if constexpr (std::is_same_v<T, Expr::Member>) return bool(n.target);
            else if constexpr (std::is_same_v<T, Expr::Index>) return n.target || n.index;
            else if constexpr (std::is_same_v<T, Expr::CollectionLit>)
                return !n.items.empty() || !n.entries.empty();
            else return false;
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

// Moves every nested statement list of `s` into `work`; true when any was found.
bool move_children(Stmt& s, std::vector<Stmt>& work) {
    size_t before = work.size();
    std::visit(
        [&](auto& n) {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Stmt::If>) { take(n.then_body, work); take(n.else_body, work); }
            else if constexpr (std::is_same_v<T, Stmt::Switch>) {
                for (auto& c : n.cases) take(c.body, work);
                take(n.default_body, work);
            } else if constexpr (std::is_same_v<T, Stmt::While> || std::is_same_v<T, Stmt::DoWhile> ||
                                 std::is_same_v<T, Stmt::For> || std::is_same_v<T, Stmt::ForEach>)
                take(n.body, work);
            else if constexpr (std::is_same_v<T, Stmt::Try>) {
                take(n.body, work);
                for (auto& c : n.catches) take(c.body, work);
                take(n.finally_body, work);
            }
        },
        s.node);
    return work.size() != before;
}

const Stmt::If* else_if_of(const Stmt::If& s) {
    if (s.else_body && s.else_body->size() == 1) return (*s.else_body)[0].get_if<Stmt::If>();
    return nullptr;
}

}  // namespace

const char* binary_op_text(BinaryOp op) { return kBinaryTexts[static_cast<int>(op)]; }
const char* binary_op_name(BinaryOp op) { return kBinaryNames[static_cast<int>(op)]; }
const char* console_op_name(ConsoleOp op) { return kConsoleNames[static_cast<int>(op)]; }

Expr::Expr(const Expr& o) : node(IntLit{}) {
    const Binary* top = o.get_if<Binary>();
    if (!top || !top->left || !top->left->is<Binary>()) {
        node = o.node;
        return;
    }
    std::vector<const Binary*> spine;
    const Expr* cur = &o;
    while (const Binary* b = cur->get_if<Binary>()) {
        if (!b->left) break;
        spine.push_back(b);
        cur = b->left.get();
    }
    Expr acc(*cur);
    for (size_t i = spine.size(); i-- > 0;) {
        const Binary& b = *spine[i];
        Binary nb{b.op, ExprPtr(std::move(acc)), b.right ? ExprPtr(Expr(*b.right)) : ExprPtr(), b.span};
        acc = Expr(std::move(nb));
    }
    node = std::move(acc.node);
}

Expr& Expr::operator=(const Expr& o) {
    if (this != &o) {
        Expr tmp(o);
        *this = std::move(tmp);
    }
    return *this;
}

Expr& Expr::operator=(Expr&& o) noexcept {
    if (this != &o) {
        Expr old(std::move(*this));  // freed iteratively by ~Expr
        node = std::move(o.node);
    }
    return *this;
}

Expr::~Expr() {
    if (!has_children(*this)) return;
    std::vector<Expr> work;
    move_children(*this, work);
    while (!work.empty()) {
        Expr e = std::move(work.back());
        work.pop_back();
        move_children(e, work);
    }
}

Span Expr::span() const {
    return std::visit([](const auto& n) { return n.span; }, node);
}

Stmt::Stmt(const Stmt& o) : node(Break{}) {
    const If* top = o.get_if<If>();
    if (!top || !else_if_of(*top)) {
        node = o.node;
        return;
    }
    std::vector<const If*> chain;
    for (const If* cur = top; cur; cur = else_if_of(*cur)) chain.push_back(cur);
    // The last link has no else-if below it: an ordinary copy.
    Stmt acc(Stmt::Node(*chain.back()));
    for (size_t i = chain.size() - 1; i-- > 0;) {
        const If& s = *chain[i];
        If ni{s.cond, s.then_body, StmtList{}, s.span};
        ni.else_body->push_back(std::move(acc));
        acc = Stmt(std::move(ni));
    }
    node = std::move(acc.node);
}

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
    std::vector<Stmt> work;
    if (!move_children(*this, work)) return;
    while (!work.empty()) {
        Stmt s = std::move(work.back());
        work.pop_back();
        move_children(s, work);
    }
}

}  // namespace tesvo
