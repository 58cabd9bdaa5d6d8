// Compact tree forms for the parser tests: operators by name, names bare,
// texts quoted, optional parts shown only when present.
#include "shape.hpp"

#include <charconv>

namespace tesvo::test {

namespace {

// The separator goes before every item except the first, so an empty list gives an empty string
// and callers need no special case: Call with no arguments ends in "; )".
std::string join(const std::vector<Expr>& list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + shape(list[i]);
    return out;
}

// A null child prints as "_" instead of being dereferenced. The placeholder keeps the other
// operands in position: a Ternary without its middle part reads Ternary(c, _, e).
std::string opt(const ExprPtr& e) { return e ? shape(*e) : std::string("_"); }

// to_chars without a format or precision writes the shortest text that reads back as the same
// double, independent of locale. 1.0 becomes "1" and 0.1 becomes "0.1", so the "f" or "d" added by
// the caller is what separates 1.0 from the integer literal 1.
std::string number(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating null, so the string must end at r.ptr. The shortest form of a
    // double fits well within 64 bytes.
    return std::string(buf, r.ptr);
}

// An empty list still yields "{}", which lets callers show a present but empty block differently
// from an absent one.
std::string body(const StmtList& list) { return "{" + shape(list) + "}"; }

}  // namespace

std::string pos(Span s) {
    return std::to_string(s.line) + ":" + std::to_string(s.column) + "+" + std::to_string(s.length);
}

std::string shape(const Expr& e) {
    // The explicit std::string return type is required: some branches return string literals, and
    // std::visit needs one result type for all alternatives. Recursion runs through join and opt
    // back into shape. The last branch takes every node type not named above it, so a new
    // alternative without is_map, items and entries fails to compile there until it gets its own
    // branch.
    return std::visit(
        [](const auto& n) -> std::string {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Expr::IntLit>) return std::to_string(n.value);
            else if constexpr (std::is_same_v<T, Expr::FloatLit>) return number(n.value) + "f";
            else if constexpr (std::is_same_v<T, Expr::DoubleLit>) return number(n.value) + "d";
            else if constexpr (std::is_same_v<T, Expr::CharLit>)
                return "'" + std::string(1, static_cast<char>(n.value)) + "'";
            else if constexpr (std::is_same_v<T, Expr::StringLit>) return "\"" + n.value + "\"";
            else if constexpr (std::is_same_v<T, Expr::BoolLit>) return n.value ? "true" : "false";
            else if constexpr (std::is_same_v<T, Expr::Var>) return n.name;
            else if constexpr (std::is_same_v<T, Expr::Unary>)
                return std::string(n.op == UnaryOp::Neg ? "Neg" : "Not") + "(" + opt(n.operand) + ")";
            else if constexpr (std::is_same_v<T, Expr::Binary>)
                return std::string(binary_op_name(n.op)) + "(" + opt(n.left) + ", " + opt(n.right) + ")";
            else if constexpr (std::is_same_v<T, Expr::Ternary>)
                return "Ternary(" + opt(n.cond) + ", " + opt(n.then) + ", " + opt(n.els) + ")";
            else if constexpr (std::is_same_v<T, Expr::Group>) return "Group(" + opt(n.inner) + ")";
            else if constexpr (std::is_same_v<T, Expr::InputCall>)
                return "Input(" + (n.input.prompt ? shape(*n.input.prompt) : std::string()) + ")";
            else if constexpr (std::is_same_v<T, Expr::FString>) {
                std::string out = "FString[";
                // Parts keep their order. Literal text is quoted and interpolations are braced, so
                // text a followed by variable x gives FString["a", {x}], and text that merely
                // spells x stays distinct from the variable.
                for (size_t i = 0; i < n.parts.size(); ++i) {
                    if (i) out += ", ";
                    const FStringPart& p = n.parts[i];
                    out += p.is_interp ? "{" + opt(p.expr) + "}" : "\"" + p.text + "\"";
                }
                return out + "]";
            } else if constexpr (std::is_same_v<T, Expr::Call>)
                return "Call(" + opt(n.callee) + "; " + join(n.args) + ")";
            else if constexpr (std::is_same_v<T, Expr::Member>) return opt(n.target) + "." + n.member;
            else if constexpr (std::is_same_v<T, Expr::Index>)
                return "Index(" + opt(n.target) + ", " + opt(n.index) + ")";
            else {
                // Items come first, then entries after a bar, separated by spaces only. A map
                // holding 1: 2 and 3: 4 prints as Map[ | 1: 2 3: 4], while an empty one prints as
                // Map[] because the bar depends on entries being present.
                std::string out = n.is_map ? "Map[" : "List[";
                out += join(n.items);
                if (!n.entries.empty()) {
                    out += " |";
                    for (const auto& [k, v] : n.entries) {
                        out += ' ';
                        out += shape(k);
                        out += ": ";
                        out += shape(v);
                    }
                }
                return out + "]";
            }
        },
        e.node);
}

// Closes the recursion for nested blocks: a statement's body calls this overload, which calls the
// single-statement one again.
std::string shape(const StmtList& list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) out += (i ? "; " : "") + shape(list[i]);
    return out;
}

std::string shape(const Stmt& s) {
    // Same dispatch scheme as for expressions; the final branch prints Throw and handles whatever
    // alternative is left.
    return std::visit(
        [](const auto& n) -> std::string {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Stmt::VarDecl>) {
                std::string out = "VarDecl(" + debug_string(n.ty) + " " + n.name;
                if (!n.dims.empty()) {
                    out += " dims[";
                    // Uses opt rather than join because a dimension may be null. Each one still
                    // takes a slot, so the number of dimensions stays readable: dims[2, _].
                    for (size_t i = 0; i < n.dims.size(); ++i) out += (i ? ", " : "") + opt(n.dims[i]);
                    out += "]";
                }
                if (n.size_arg) out += " size(" + shape(*n.size_arg) + ")";
                if (n.init) out += " = " + shape(*n.init);
                if (n.is_const) out += " const";
                if (n.is_auto) out += " auto";
                return out + ")";
            } else if constexpr (std::is_same_v<T, Stmt::Assign>) {
                std::string out = "Assign(" + n.target;
                // The test is for presence, not content: an index list that exists but is empty
                // prints "idx[]".
                if (n.indices) out += " idx[" + join(*n.indices) + "]";
                if (n.member) out += " member(" + shape(n.member->object) + "." + n.member->name + ")";
                return out + " = " + shape(n.value) + ")";
            } else if constexpr (std::is_same_v<T, Stmt::Console>) {
                return std::string(console_op_name(n.op)) + "(" + join(n.args) + ")";
            } else if constexpr (std::is_same_v<T, Stmt::ExprStmt>) {
                return "Expr(" + shape(n.expr) + ")";
            } else if constexpr (std::is_same_v<T, Stmt::If>) {
                std::string out = "If(" + shape(n.cond) + ")" + body(n.then_body);
                // An else block with no statements prints "else{}", while a missing one adds
                // nothing.
                if (n.else_body) out += "else" + body(*n.else_body);
                return out;
            } else if constexpr (std::is_same_v<T, Stmt::Switch>) {
                std::string out = "Switch(" + shape(n.scrutinee) + "){";
                for (const CaseClause& c : n.cases) {
                    out += "case";
                    // Labels of one clause share a single "case" and are separated by spaces.
                    // Labels 1 and 3 to 5 with a break give "case 1 3...5:{Break} ". The high
                    // bound is read only for ranges.
                    for (const CaseLabel& l : c.labels) {
                        out += ' ';
                        out += shape(l.value);
                        if (l.is_range) {
                            out += "...";
                            out += shape(l.high);
                        }
                    }
                    // The space after each clause stays even when no default follows, so expected
                    // strings then end in " }".
                    out += ":" + body(c.body) + " ";
                }
                if (n.default_body) out += "default:" + body(*n.default_body);
                return out + "}";
            } else if constexpr (std::is_same_v<T, Stmt::While>) {
                return "While(" + shape(n.cond) + ")" + body(n.body);
            } else if constexpr (std::is_same_v<T, Stmt::DoWhile>) {
                return "Do" + body(n.body) + "While(" + shape(n.cond) + ")";
            } else if constexpr (std::is_same_v<T, Stmt::For>) {
                // Bounds 0 and 10 with step 2 print as "For(i in 0..10 step 2)"; without a step
                // the text stops after the end bound.
                return "For(" + n.var + " in " + shape(n.start) + ".." + shape(n.end) +
                       (n.step ? " step " + shape(*n.step) : "") + ")" + body(n.body);
            } else if constexpr (std::is_same_v<T, Stmt::ForEach>) {
                return "ForEach(" + (n.elem_ty ? debug_string(*n.elem_ty) + " " : std::string()) +
                       n.var + " in " + shape(n.collection) + ")" + body(n.body);
            } else if constexpr (std::is_same_v<T, Stmt::Break>) {
                return "Break";
            } else if constexpr (std::is_same_v<T, Stmt::Continue>) {
                return "Continue";
            } else if constexpr (std::is_same_v<T, Stmt::Emit>) {
                return "Emit(" + (n.value ? shape(*n.value) : std::string()) + ")";
            } else if constexpr (std::is_same_v<T, Stmt::Try>) {
                std::string out = "Try" + body(n.body);
                // Catch clauses print in stored order, ahead of any finally block.
                for (const CatchClause& c : n.catches)
                    out += "catch(" + debug_string(c.error_ty) + " " + c.var + ")" + body(c.body);
                if (n.finally_body) out += "finally" + body(*n.finally_body);
                return out;
            } else {
                return "Throw(" + shape(n.value) + ")";
            }
        },
        s.node);
}

std::string shape(const FunctionDecl& f) {
    std::string out = "Fn " + f.name + "(";
    for (size_t i = 0; i < f.params.size(); ++i) {
        const Param& p = f.params[i];
        out += (i ? ", " : "") + debug_string(p.ty) + " " + p.name;
        if (p.default_value) out += " = " + shape(*p.default_value);
    }
    out += ")";
    // Without a return type there is no arrow, and the body follows the closing parenthesis
    // directly.
    if (f.return_ty) out += " -> " + debug_string(*f.return_ty);
    return out + body(f.body);
}

std::string shape(const StructDecl& s) {
    std::string out = "Struct " + s.name + "{";
    for (size_t i = 0; i < s.fields.size(); ++i) {
        out += (i ? "; " : "") + debug_string(s.fields[i].ty) + " " + s.fields[i].name;
        // Initialisers pair with fields by index. The list may be shorter than the fields and may
        // hold empty slots, so the bounds check must come before the element is tested.
        if (i < s.field_inits.size() && s.field_inits[i]) out += " = " + shape(*s.field_inits[i]);
    }
    // Every method gets a leading bar, including the first, so a struct without fields starts "{ |
    // Fn".
    for (const FunctionDecl& m : s.methods) out += " | " + shape(m);
    return out + "}";
}

std::string shape(const Program& p) {
    // Output is grouped as statements, functions, structs, imports, so it doesn't show how these
    // kinds were interleaved in the source. Pieces are collected first so that " || " appears only
    // between groups or declarations that exist; an empty program gives an empty string.
    std::vector<std::string> parts;
    if (!p.statements.empty()) parts.push_back(shape(p.statements));
    for (const FunctionDecl& f : p.functions) parts.push_back(shape(f));
    for (const StructDecl& s : p.structs) parts.push_back(shape(s));
    for (const std::string& i : p.imports) parts.push_back("import " + i);
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? " || " : "") + parts[i];
    return out;
}

// Returns one line per diagnostic in input order, so tests can compare both content and sequence.
std::vector<std::string> describe(const std::vector<Diagnostic>& diags) {
    std::vector<std::string> out;
    for (const Diagnostic& d : diags) {
        std::string s = std::string(error_code_text(d.code)) + " " + pos(d.span) + " " + d.message;
        // The marker goes in front of the finished text. Only warnings get it; any other severity
        // prints unmarked.
        if (d.severity == Severity::Warning) s = "W " + s;
        if (d.help) s += " [ayuda: " + *d.help + "]";
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace tesvo::test
