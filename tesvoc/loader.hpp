// The module loader of tesvoc: the entry file and, depth first, every library
// it injects, each parsed into a LoadedModule; the first failure ends the
// load with one diagnostic about the file holding the failing `#inject`.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tesvo_ast/diagnostic.hpp"
#include "tesvo_ast/module.hpp"

namespace tesvo {

// The state of one load, owned by the driver.
struct CompileModuleLoader {
    // Completion order: a file after the files it imports, each file once;
    // the entry file is moved to the front when its load completes.
    std::vector<LoadedModule> modules;
    // Canonical paths of the files whose load has begun and not completed,
    // innermost last.
    std::vector<std::string> loading_stack;
    // Text of the file the next compile_load_module call loads; the driver
    // sets it to the entry file's text.
    std::string pending_source;
    // Canonical paths of the files whose load completed.
    std::unordered_set<std::string> loaded;
};

// A failed load: its diagnostic, and the file it is shown against (the
// importing file, by the path its load received, with the text it parsed).
struct LoadFailure {
    Diagnostic diagnostic;
    std::filesystem::path path;
    std::string source;
};

// A load diagnostic: an error at line 1, column 1, length 0, without help.
Diagnostic load_diagnostic(ErrorCode code, std::string message);

// Loads the file at `path` from `loader.pending_source`, then its libraries.
// The driver calls it once with the path as written and `is_root` set. Files
// are followed with a stack of their own, so an import chain of any length
// leaves the host stack alone.
std::optional<LoadFailure> compile_load_module(CompileModuleLoader& loader,
                                               const std::filesystem::path& path, bool is_root);

}  // namespace tesvo
