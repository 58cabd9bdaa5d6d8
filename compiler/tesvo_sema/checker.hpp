// The semantic checker: checks the parsed programs of one run together,
// collects diagnostics and completes the trees for the executors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/diagnostic.hpp"
#include "tesvo_ast/types.hpp"

namespace tesvo {

// What the checker knows about one variable.
struct VarInfo {
    SemaType ty;
    bool is_const = false;
    bool initialized = false;
    // The value of an integer constant (a `const` scalar whose initializer
    // folds to an integer); array lengths written with the constant's name
    // read it from the declaration visible at that point.
    std::optional<int64_t> const_value;
};

// A console line is checked on its own, but it may use what earlier lines
// declared. The console keeps one ReplContext for its whole session:
//
//   ReplContext ctx;
//   for each line:
//       Checker checker;
//       check_repl_program(checker, line_program, ctx);
//       ... render checker.diagnostics; if no errors, run the line and
//       remember_repl_line(ctx, checker, line_program);
//
// - `variables`: variables bound by earlier lines (name, declared type,
//   initialized, and the constant value when there is one). They are visible
//   to the line's top-level statements and to its functions. A declaration of
//   the same name on the line replaces the earlier variable (no TQ04).
// - `functions`, `structs`: declarations of earlier lines; a function or
//   struct of the same name declared on the line takes its place (no TQ34).
//   Their bodies are not checked again.
// - `imports`: modules brought in with #inject on earlier lines stay
//   imported.
// The context may also be filled by the console itself (for instance from the
// interpreter's bindings); the checker only reads it.
struct ReplContext {
    std::vector<std::pair<std::string, VarInfo>> variables;
    std::vector<FunctionDecl> functions;
    std::vector<StructDecl> structs;
    std::vector<std::string> imports;
};

// One check. Callers read `diagnostics` afterwards (in the order the checks
// produced them); each carries in `Diagnostic::program` the index of the
// program it is about (0 for a console line).
struct Checker {
    std::vector<Diagnostic> diagnostics;
    // Top-level variables of the last program checked, with their final
    // types and flags (used to carry a console line's variables forward).
    std::vector<std::pair<std::string, VarInfo>> last_globals;
};

// Checks all programs of a run together (entry program first). The trees are
// rewritten in place: `self` parameters get their struct's type, array
// dimensions fold into declared types (a dynamic outer length moves into
// `size_arg`), and `auto` declarations take their initializer's type. The
// executors run the rewritten trees.
void check_programs(Checker& checker, std::vector<Program>& programs);

// Checks one console line; `program` ends up as the checker left it.
void check_repl_program(Checker& checker, Program& program);
void check_repl_program(Checker& checker, Program& program, const ReplContext& context);

// Adds what a checked (and run) console line declared to the context: its
// top-level variables, functions, structs and imports, replacing earlier
// entries of the same names.
void remember_repl_line(ReplContext& context, const Checker& checker, const Program& program);

// Number of diagnostics with severity error (warnings do not count).
size_t count_errors(const std::vector<Diagnostic>& diagnostics);

}  // namespace tesvo
