// Small queries over the syntax tree shared by the checker and the executors.
#include "tesvo_ast/module.hpp"

namespace tesvo {

// Answers questions about loaded modules and their syntax trees: line indexes for rendering
// diagnostics, the programs as copies or moved out, source spans, methods by name and the variable
// names among call arguments. Each function stands alone and keeps no state; take_programs is the
// one that changes its input.
std::vector<SourceLines> diagnostic_lines(const std::vector<LoadedModule>& modules,
                                          const std::vector<Diagnostic>& extra) {
    std::vector<SourceLines> lines;
    bool any = !extra.empty();
    for (const LoadedModule& m : modules) any = any || !m.diagnostics.empty();
    if (!any) return lines;
    lines.reserve(modules.size());
    // SourceLines holds a view of the text, so the modules must outlive the returned list and keep
    // their sources unchanged.
    for (const LoadedModule& m : modules) lines.emplace_back(m.source);
    return lines;
}

std::vector<Program> collect_programs(const std::vector<LoadedModule>& modules) {
    std::vector<Program> out;
    out.reserve(modules.size());
    for (const LoadedModule& m : modules) out.push_back(m.program);
    return out;
}

std::vector<Program> take_programs(std::vector<LoadedModule>& modules) {
    std::vector<Program> out;
    out.reserve(modules.size());
    for (LoadedModule& m : modules) {
        out.push_back(std::move(m.program));
        // Moving from a program does not promise an empty one, so a fresh value is assigned.
        m.program = Program{};
    }
    return out;
}

Span statement_span(const Stmt& stmt) {
    return std::visit(
        [](const auto& n) -> Span {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Stmt::ExprStmt>) {
                return expr_span(n.expr);
            } else {
                return n.span;
            }
        },
        stmt.node);
}

Span expr_span(const Expr& expr) { return expr.span(); }

// The first match wins, and the pointer refers into `methods`, so it lasts only while that vector
// is unchanged.
const FunctionDecl* find_method(std::string_view name, const std::vector<FunctionDecl>& methods) {
    for (const FunctionDecl& f : methods) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

const FunctionDecl* find_init_method(const std::vector<FunctionDecl>& methods) {
    return find_method("init", methods);
}

// Entries line up with the arguments: `a, 1, b` gives "a", nothing, "b".
std::vector<std::optional<std::string>> collect_arg_refs(const std::vector<Expr>& args) {
    std::vector<std::optional<std::string>> out;
    out.reserve(args.size());
    for (const Expr& a : args) {
        if (const auto* v = a.get_if<Expr::Var>()) {
            out.emplace_back(v->name);
        } else {
            out.emplace_back(std::nullopt);
        }
    }
    return out;
}

}  // namespace tesvo
