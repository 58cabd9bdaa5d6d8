// Debug forms of syntax-tree records. Rendering runs off an explicit work
// stack, so arbitrarily deep trees print without deep host recursion.
#include <charconv>
#include <string>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/utf8.hpp"

namespace tesvo {

namespace {

// Turns expressions, statements and whole programs into one-line text with nested records, for
// reading a tree while debugging. A `debug_string` call queues the root's pieces through a `Seq`,
// and `run` prints them: literal and ready-made strings go straight to the output, while a node is
// replaced by the pieces its `expand` overload queues. `expand` only queues child nodes and never
// descends into them, which keeps host recursion flat however deep the tree is. Queued nodes and
// literals are held as raw pointers, so the tree must stay alive and unchanged until `run`
// returns.
struct Item {
    // Selects the one field that is meaningful: `lit` for Lit, `str` for Str and `node` for the
    // two node kinds. `run` casts `node` back to Expr or Stmt on the strength of this tag alone,
    // so a wrong tag would reinterpret the memory.
    enum Kind : uint8_t { Lit, Str, ExprNode, StmtNode } kind;
    // Not copied, so the characters must outlive `run`; string literals do. Text built on the fly
    // belongs in `str`.
    const char* lit = nullptr;
    std::string str;
    const void* node = nullptr;
};


// Escapes shared by quoted texts and characters; `quote` is escaped too.
void append_escaped(std::string& out, char32_t cp, char quote) {
    // Each handled case returns at once, so a character is escaped at most once. Zero must be
    // spelled out because the output would otherwise carry a raw NUL byte.
    switch (cp) {
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        case '\\': out += "\\\\"; return;
        case 0: out += "\\0"; return;
        default: break;
    }
    // Only the active delimiter is escaped: a double quote inside a character prints as '"', while
    // inside a string it prints as \".
    if (cp == static_cast<char32_t>(quote)) {
        out += '\\';
        out += quote;
        return;
    }
    append_utf8(out, cp);
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    // Works byte by byte. In UTF-8 both lead and continuation bytes are 0x80 or above, so a byte
    // below 0x80 is always a whole ASCII character, and the escapes cannot hit the middle of a
    // longer one. For example, é is the bytes C3 A9, and both are copied through.
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            append_escaped(out, u, '"');
        } else {
            out += c;  // multi-byte characters are kept as written
        }
    }
    out += '"';
    return out;
}

// Takes a code point rather than a byte, so a non-ASCII character is encoded to UTF-8 by
// `append_escaped`. A single quote comes out as '\''.
std::string char_text(char32_t c) {
    std::string out = "'";
    append_escaped(out, c, '\'');
    out += '\'';
    return out;
}

template <class F>
std::string float_text(F v) {
    char buf[64];
    // Without a format or precision, `to_chars` gives the shortest text that reads back to the
    // same value, independent of locale. It writes no terminating NUL, hence the string is built
    // from the range up to `r.ptr`.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    // Keeps a whole number recognisable as floating point: 3 prints as "3" and becomes "3.0". The
    // set is searched character by character, so "2.5" is left alone for its point, "1e+30" for
    // its e, and "inf" and "nan" for their letters.
    if (s.find_first_of(".eninf") == std::string::npos) s += ".0";
    return s;
}

std::string span_text(Span s) {
    return "Span { line: " + std::to_string(s.line) + ", column: " + std::to_string(s.column) +
           ", length: " + std::to_string(s.length) + " }";
}

// Collects the pieces of one record in output order.
class Seq {
public:
    explicit Seq(std::vector<Item>& items) : items_(items) {}
    // Stores the pointer only. Like the other builders it returns the same object, so that a
    // record reads left to right in the order it will print.
    Seq& lit(const char* s) {
        items_.push_back(Item{Item::Lit, s, {}, nullptr});
        return *this;
    }
    Seq& str(std::string s) {
        items_.push_back(Item{Item::Str, nullptr, std::move(s), nullptr});
        return *this;
    }
    // Keeps the address of `e`, not a copy. Pass an element of the tree; a temporary would be gone
    // by the time `run` expands it.
    Seq& expr(const Expr& e) {
        items_.push_back(Item{Item::ExprNode, nullptr, {}, &e});
        return *this;
    }
    Seq& stmt(const Stmt& s) {
        items_.push_back(Item{Item::StmtNode, nullptr, {}, &s});
        return *this;
    }
    // Spans, quoted texts and types are rendered to strings at this point, unlike expressions and
    // statements, which wait for `run`.
    Seq& span(Span s) { return str(span_text(s)); }
    Seq& text(const std::string& s) { return str(quoted(s)); }
    Seq& flag(bool b) { return lit(b ? "true" : "false"); }
    Seq& type(const SemaType& t) { return str(debug_string(t)); }
    // Absence prints as None and presence as Some(...), the notation shared by the other opt_
    // helpers.
    Seq& opt_type(const std::optional<SemaType>& t) {
        if (!t) return lit("None");
        return lit("Some(").type(*t).lit(")");
    }
    // A null pointer is legal and prints None, so an incomplete tree can still be printed. A
    // present child is wrapped, as in `operand: Some(Var(...))`, even where the grammar requires
    // it.
    Seq& opt_expr(const ExprPtr& e) {
        if (!e) return lit("None");
        return lit("Some(").expr(*e).lit(")");
    }
    Seq& exprs(const std::vector<Expr>& v) {
        lit("[");
        // The separator goes before every element but the first, so an empty list gives [] and
        // three elements give two commas.
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) lit(", ");
            expr(v[i]);
        }
        return lit("]");
    }
    Seq& stmts(const StmtList& v) {
        lit("[");
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) lit(", ");
            stmt(v[i]);
        }
        return lit("]");
    }
    // Keeps a missing block apart from an empty one: an If without an else prints None, while one
    // with an empty else prints Some([]).
    Seq& opt_stmts(const std::optional<StmtList>& v) {
        if (!v) return lit("None");
        return lit("Some(").stmts(*v).lit(")");
    }

    // Declarations have no item kind of their own, so their pieces are queued immediately instead
    // of being expanded by `run`. That adds no depth, because the body statements and default
    // values inside are still queued as unexpanded nodes.
    void function(const FunctionDecl& f) {
        lit("FunctionDecl { return_ty: ").opt_type(f.return_ty).lit(", name: ").text(f.name).lit(", params: [");
        for (size_t i = 0; i < f.params.size(); ++i) {
            const Param& p = f.params[i];
            if (i) lit(", ");
            lit("Param { ty: ").type(p.ty).lit(", name: ").text(p.name).lit(", default_value: ");
            // `default_value` is None for a parameter that has no default.
            opt_expr(p.default_value).lit(", span: ").span(p.span).lit(", name_span: ").span(p.name_span).lit(" }");
        }
        lit("], body: ").stmts(f.body).lit(", span: ").span(f.span).lit(", name_span: ").span(f.name_span).lit(" }");
    }

    void structure(const StructDecl& s) {
        lit("StructDecl { name: ").text(s.name).lit(", fields: [");
        for (size_t i = 0; i < s.fields.size(); ++i) {
            if (i) lit(", ");
            lit("FieldDecl { name: ").text(s.fields[i].name).lit(", ty: ").type(s.fields[i].ty).lit(" }");
        }
        lit("], field_inits: [");
        // Initializers are printed as a list of their own, by their own count, and not merged into
        // the fields above. An entry without an initializer still prints None, which keeps the
        // positions visible.
        for (size_t i = 0; i < s.field_inits.size(); ++i) {
            if (i) lit(", ");
            opt_expr(s.field_inits[i]);
        }
        lit("], methods: [");
        for (size_t i = 0; i < s.methods.size(); ++i) {
            if (i) lit(", ");
            // Methods share the record format of free functions. The nesting stops here, since
            // `function` calls neither itself nor `structure`.
            function(s.methods[i]);
        }
        lit("], span: ").span(s.span).lit(", name_span: ").span(s.name_span).lit(" }");
    }

private:
    std::vector<Item>& items_;
};

// Queues the pieces of one expression, one level deep. The branch is picked at compile time for
// each alternative of the variant, and there is no final else: a new alternative without a branch
// would compile and print nothing, so add one here along with the type.
void expand(const Expr& e, Seq& q) {
    std::visit(
        [&](const auto& n) {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Expr::IntLit>) {
                q.lit("IntLit(").str(std::to_string(n.value)).lit(", ").span(n.span).lit(")");
            } else if constexpr (std::is_same_v<T, Expr::FloatLit>) {
                q.lit("FloatLit(").str(float_text(n.value)).lit(", ").span(n.span).lit(")");
            } else if constexpr (std::is_same_v<T, Expr::DoubleLit>) {
                q.lit("DoubleLit(").str(float_text(n.value)).lit(", ").span(n.span).lit(")");
            } else if constexpr (std::is_same_v<T, Expr::CharLit>) {
                q.lit("CharLit(").str(char_text(n.value)).lit(", ").span(n.span).lit(")");
            } else if constexpr (std::is_same_v<T, Expr::StringLit>) {
                q.lit("StringLit(").text(n.value).lit(", ").span(n.span).lit(")");
            } else if constexpr (std::is_same_v<T, Expr::BoolLit>) {
                q.lit("BoolLit(").flag(n.value).lit(", ").span(n.span).lit(")");
            } else if constexpr (std::is_same_v<T, Expr::Var>) {
                q.lit("Var(").text(n.name).lit(", ").span(n.span).lit(")");
            } else if constexpr (std::is_same_v<T, Expr::Unary>) {
                // Any operator other than Neg prints as Not, so a third unary operator needs its
                // own case here.
                q.lit("Unary { op: ").lit(n.op == UnaryOp::Neg ? "Neg" : "Not").lit(", operand: ");
                q.opt_expr(n.operand).lit(", span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Expr::Binary>) {
                q.lit("Binary { op: ").lit(binary_op_name(n.op)).lit(", left: ").opt_expr(n.left);
                q.lit(", right: ").opt_expr(n.right).lit(", span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Expr::Ternary>) {
                q.lit("Ternary { cond: ").opt_expr(n.cond).lit(", then: ").opt_expr(n.then);
                q.lit(", els: ").opt_expr(n.els).lit(", span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Expr::Group>) {
                q.lit("Group(").opt_expr(n.inner).lit(", ").span(n.span).lit(")");
            } else if constexpr (std::is_same_v<T, Expr::InputCall>) {
                // Two spans are printed: the inner one belongs to the console input record and the
                // outer one to the expression that wraps it.
                q.lit("InputCall(ConsoleInput { prompt: ").opt_expr(n.input.prompt).lit(", span: ");
                q.span(n.input.span).lit(" }, ").span(n.span).lit(")");
            } else if constexpr (std::is_same_v<T, Expr::FString>) {
                q.lit("FString([");
                for (size_t i = 0; i < n.parts.size(); ++i) {
                    const FStringPart& p = n.parts[i];
                    if (i) q.lit(", ");
                    // The flag decides which fields of the part are read: an interpolated part
                    // prints its expression and span, a literal part only its quoted text.
                    if (p.is_interp) {
                        q.lit("Interp(").opt_expr(p.expr).lit(", ").span(p.span).lit(")");
                    } else {
                        q.lit("Text(").text(p.text).lit(")");
                    }
                }
                q.lit("], ").span(n.span).lit(")");
            } else if constexpr (std::is_same_v<T, Expr::Call>) {
                q.lit("Call { callee: ").opt_expr(n.callee).lit(", args: ").exprs(n.args);
                q.lit(", span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Expr::Member>) {
                q.lit("Member { target: ").opt_expr(n.target).lit(", member: ").text(n.member);
                q.lit(", span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Expr::Index>) {
                q.lit("Index(").opt_expr(n.target).lit(", ").opt_expr(n.index).lit(", ").span(n.span).lit(")");
            } else if constexpr (std::is_same_v<T, Expr::CollectionLit>) {
                // Items and entries are both printed whatever `is_map` says, so a literal whose
                // flag disagrees with its contents is visible in the output. Each entry prints as
                // a (key, value) pair.
                q.lit("CollectionLit { items: ").exprs(n.items).lit(", entries: [");
                for (size_t i = 0; i < n.entries.size(); ++i) {
                    if (i) q.lit(", ");
                    q.lit("(").expr(n.entries[i].first).lit(", ").expr(n.entries[i].second).lit(")");
                }
                q.lit("], is_map: ").flag(n.is_map).lit(", span: ").span(n.span).lit(" }");
            }
        },
        e.node);
}

const char* console_name(ConsoleOp op) { return console_op_name(op); }

// Statement counterpart of the expression overload, with the same rule that every alternative
// needs a branch. Nested bodies are queued through `stmts`, so a block inside a block costs stack
// entries in `run` and not host calls.
void expand(const Stmt& s, Seq& q) {
    std::visit(
        [&](const auto& n) {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Stmt::VarDecl>) {
                q.lit("VarDecl { ty: ").type(n.ty).lit(", name: ").text(n.name).lit(", dims: [");
                for (size_t i = 0; i < n.dims.size(); ++i) {
                    if (i) q.lit(", ");
                    // Each dimension may be null on its own, so a declaration with two unsized
                    // dimensions prints [None, None], distinct from the [] of one without
                    // dimensions.
                    q.opt_expr(n.dims[i]);
                }
                q.lit("], size_arg: ").opt_expr(n.size_arg).lit(", init: ").opt_expr(n.init);
                q.lit(", is_const: ").flag(n.is_const).lit(", is_auto: ").flag(n.is_auto);
                q.lit(", span: ").span(n.span).lit(", name_span: ").span(n.name_span).lit(" }");
            } else if constexpr (std::is_same_v<T, Stmt::Assign>) {
                q.lit("Assign { target: ").text(n.target).lit(", indices: ");
                // The optional is tested here because the helpers cover single expressions and
                // statement lists but not optional expression lists.
                if (n.indices) {
                    q.lit("Some(").exprs(*n.indices).lit(")");
                } else {
                    q.lit("None");
                }
                q.lit(", member: ");
                if (n.member) {
                    // The doubled parentheses are intended: the outer pair belongs to Some, and
                    // the inner pair groups the object with the member name.
                    q.lit("Some((").expr(n.member->object).lit(", ").text(n.member->name).lit("))");
                } else {
                    q.lit("None");
                }
                q.lit(", value: ").expr(n.value).lit(", span: ").span(n.span);
                q.lit(", target_span: ").span(n.target_span).lit(" }");
            } else if constexpr (std::is_same_v<T, Stmt::Console>) {
                q.lit("Console { op: ").lit(console_name(n.op)).lit(", args: ").exprs(n.args);
                q.lit(", span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Stmt::ExprStmt>) {
                q.lit("ExprStmt { expr: ").expr(n.expr).lit(" }");
            } else if constexpr (std::is_same_v<T, Stmt::If>) {
                q.lit("If { cond: ").expr(n.cond).lit(", then_body: ").stmts(n.then_body);
                // An absent else block prints None.
                q.lit(", else_body: ").opt_stmts(n.else_body).lit(", span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Stmt::Switch>) {
                q.lit("Switch { scrutinee: ").expr(n.scrutinee).lit(", cases: [");
                for (size_t i = 0; i < n.cases.size(); ++i) {
                    const CaseClause& c = n.cases[i];
                    if (i) q.lit(", ");
                    q.lit("CaseClause { labels: [");
                    for (size_t j = 0; j < c.labels.size(); ++j) {
                        const CaseLabel& l = c.labels[j];
                        if (j) q.lit(", ");
                        // `value` serves both forms: it is the low bound of a range and the whole
                        // label otherwise. `high` is read only for a range.
                        if (l.is_range) {
                            q.lit("Range { low: ").expr(l.value).lit(", high: ").expr(l.high).lit(" }");
                        } else {
                            q.lit("Value(").expr(l.value).lit(")");
                        }
                    }
                    q.lit("], body: ").stmts(c.body).lit(" }");
                }
                q.lit("], default_body: ").opt_stmts(n.default_body).lit(", span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Stmt::While>) {
                q.lit("While { cond: ").expr(n.cond).lit(", body: ").stmts(n.body);
                q.lit(", span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Stmt::DoWhile>) {
                q.lit("DoWhile { body: ").stmts(n.body).lit(", cond: ").expr(n.cond);
                q.lit(", span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Stmt::For>) {
                q.lit("For { var: ").text(n.var).lit(", start: ").expr(n.start).lit(", end: ").expr(n.end);
                q.lit(", step: ").opt_expr(n.step).lit(", body: ").stmts(n.body);
                q.lit(", span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Stmt::ForEach>) {
                // `elem_ty` prints None when the loop carries no element type.
                q.lit("ForEach { elem_ty: ").opt_type(n.elem_ty).lit(", var: ").text(n.var);
                q.lit(", collection: ").expr(n.collection).lit(", body: ").stmts(n.body);
                q.lit(", span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Stmt::Break>) {
                q.lit("Break { span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Stmt::Continue>) {
                q.lit("Continue { span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Stmt::Emit>) {
                // An emit without a value prints None.
                q.lit("Emit { value: ").opt_expr(n.value).lit(", span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Stmt::Try>) {
                q.lit("Try { body: ").stmts(n.body).lit(", catches: [");
                for (size_t i = 0; i < n.catches.size(); ++i) {
                    const CatchClause& c = n.catches[i];
                    if (i) q.lit(", ");
                    // Each clause prints two spans, `var_span` for the caught variable and `span`
                    // for the clause.
                    q.lit("CatchClause { error_ty: ").type(c.error_ty).lit(", var: ").text(c.var);
                    q.lit(", body: ").stmts(c.body).lit(", var_span: ").span(c.var_span);
                    q.lit(", span: ").span(c.span).lit(" }");
                }
                q.lit("], finally_body: ").opt_stmts(n.finally_body).lit(", span: ").span(n.span).lit(" }");
            } else if constexpr (std::is_same_v<T, Stmt::Throw>) {
                q.lit("Throw { value: ").expr(n.value).lit(", span: ").span(n.span).lit(" }");
            }
        },
        s.node);
}

// Prints the queued pieces, expanding nodes in place, in output order.
std::string run(std::vector<Item> pending) {
    std::string out;
    // Loaded in reverse so that the first piece to print sits at the back, where `back` and
    // `pop_back` reach it cheaply. The move iterators spare copying the strings.
    std::vector<Item> stack(std::make_move_iterator(pending.rbegin()), std::make_move_iterator(pending.rend()));
    // Reused for every node; `clear` keeps its capacity, so most expansions need no new buffer.
    std::vector<Item> scratch;
    while (!stack.empty()) {
        // The item is moved out before the pop. A reference into `stack` would dangle here, since
        // the pushes below can reallocate it.
        Item it = std::move(stack.back());
        stack.pop_back();
        switch (it.kind) {
            case Item::Lit: out += it.lit; break;
            case Item::Str: out += it.str; break;
            case Item::ExprNode:
            case Item::StmtNode: {
                scratch.clear();
                Seq q(scratch);
                if (it.kind == Item::ExprNode) {
                    expand(*static_cast<const Expr*>(it.node), q);
                } else {
                    expand(*static_cast<const Stmt*>(it.node), q);
                }
                // Pushed last to first, so the node's own pieces come off in order and before
                // whatever followed the node. With "a", X, "b" queued and X expanding to "(" and
                // ")", the stack pops "a", "(", ")", "b". The `i-- > 0` form counts down to index
                // 0 without wrapping the unsigned index.
                for (size_t i = scratch.size(); i-- > 0;) stack.push_back(std::move(scratch[i]));
                break;
            }
        }
    }
    return out;
}

}  // namespace

// Seeds the queue with the root as a single unexpanded node. The result is an independent string
// that keeps no pointer into the tree.
std::string debug_string(const Expr& e) {
    std::vector<Item> items;
    Seq(items).expr(e);
    return run(std::move(items));
}

std::string debug_string(const Stmt& s) {
    std::vector<Item> items;
    Seq(items).stmt(s);
    return run(std::move(items));
}

// A program has no item kind, so its frame is queued here. All functions and structs are queued
// before printing starts, with their bodies as unexpanded statements.
std::string debug_string(const Program& p) {
    std::vector<Item> items;
    Seq q(items);
    q.lit("Program { statements: ").stmts(p.statements).lit(", functions: [");
    for (size_t i = 0; i < p.functions.size(); ++i) {
        if (i) q.lit(", ");
        q.function(p.functions[i]);
    }
    q.lit("], structs: [");
    for (size_t i = 0; i < p.structs.size(); ++i) {
        if (i) q.lit(", ");
        q.structure(p.structs[i]);
    }
    q.lit("], imports: [");
    for (size_t i = 0; i < p.imports.size(); ++i) {
        if (i) q.lit(", ");
        q.text(p.imports[i]);
    }
    q.lit("] }");
    return run(std::move(items));
}

}  // namespace tesvo
