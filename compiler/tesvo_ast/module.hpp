// The loaded-module record and small queries over the syntax tree.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/diagnostic.hpp"

namespace tesvo {

struct LoadedModule {
    std::filesystem::path path;
    std::string source;
    Program program;
    std::vector<Diagnostic> diagnostics;  // the lexer's, then the parser's
};

// The line index of each module's source, for rendering diagnostics against
// it. A run without diagnostics (the usual case) needs none, so an index is
// built only when some module or `extra` has a diagnostic to show; otherwise
// the list is empty.
std::vector<SourceLines> diagnostic_lines(const std::vector<LoadedModule>& modules,
                                          const std::vector<Diagnostic>& extra);

std::vector<Program> collect_programs(const std::vector<LoadedModule>& modules);
// The programs moved out of the modules, in module order; each module keeps
// its path, source and diagnostics and is left an empty program. A loader
// that no longer needs the trees uses this rather than a copy.
std::vector<Program> take_programs(std::vector<LoadedModule>& modules);
Span statement_span(const Stmt& stmt);
Span expr_span(const Expr& expr);
const FunctionDecl* find_method(std::string_view name, const std::vector<FunctionDecl>& methods);
const FunctionDecl* find_init_method(const std::vector<FunctionDecl>& methods);
std::vector<std::optional<std::string>> collect_arg_refs(const std::vector<Expr>& args);

}  // namespace tesvo
