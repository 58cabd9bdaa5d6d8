// The runner of tesvoi: the module loader (a file and, depth first, every
// library it injects), then check, diagnostics and the run of the entry file.
#pragma once
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tesvo_ast/module.hpp"

namespace tesvo {

// The state of one load; `modules` is in pre-order (a file before the files
// it imports, each file once, at its first import).
struct ModuleLoader {
    std::vector<LoadedModule> modules;
    std::unordered_set<std::string> loaded;   // canonical paths whose load is complete
    std::unordered_set<std::string> loading;  // canonical paths on the current import chain
};

// Loads `path` and everything it injects. Returns the message of the first
// failure, or nothing; after a failure the loader's records are not usable.
std::optional<std::string> load_module(ModuleLoader& loader, const std::filesystem::path& path);

// "TreeWalk" or "Bytecode".
std::string_view backend_kind_text(bool use_bytecode);

// Runs the file at `path` (as written on the command line). Diagnostics and
// reports go to `err`; the program's output goes where the back end writes.
// True when the run failed.
bool run_file(std::string_view path, bool use_bytecode, bool debug, std::ostream& err);
bool run_file(std::string_view path, bool use_bytecode, bool debug);

}  // namespace tesvo
