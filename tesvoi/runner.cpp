// The module loader and the file runner of tesvoi.
#include "tesvoi/runner.hpp"

#include <algorithm>
#include <iostream>
#include <utility>

#include "tesvo_ast/diagnostic.hpp"
#include "tesvo_ast/keep_until_exit.hpp"
#include "tesvo_ast/module.hpp"
#include "tesvo_parser/parser.hpp"
#include "tesvo_platform/fs.hpp"
#include "tesvo_sema/checker.hpp"
#include "tesvo_sema/type_model.hpp"
#include "tesvo_vm/run_entry.hpp"

namespace tesvo {
namespace fs = std::filesystem;

std::string_view backend_kind_text(bool use_bytecode) {
    return use_bytecode ? "Bytecode" : "TreeWalk";
}

namespace {

// One file whose imports are still being walked.
struct LoadFrame {
    size_t module = 0;       // index into ModuleLoader::modules
    size_t next_import = 0;  // next entry of the module's imports
    std::string canonical;
};

// Steps 1 to 6 of loading one file: canonicalise, skip when loaded, refuse a
// cycle, read, parse and record. `frame` is set when a new module was added.
std::optional<std::string> open_module(ModuleLoader& loader, const fs::path& path, bool is_library,
                                       std::optional<LoadFrame>& frame) {
    frame.reset();
    // Library names arrive lower-cased for a case-insensitive file system.
    PathResult canon = is_library ? canonical_library_path(path) : canonical_path(path);
    if (!canon.ok()) {
        return "no se pudo abrir '" + path.string() + "': " + canon.error;
    }
    std::string key = canon.path.string();
    if (loader.loaded.count(key) != 0) return std::nullopt;
    if (!loader.loading.insert(key).second) {
        return "importación circular detectada en '" + key + "'";
    }
    TextResult text = read_text_file(canon.path);
    if (!text.ok()) {
        return "no se pudo leer '" + key + "': " + text.error;
    }
    ParseResult parsed = parse_source(text.text);
    LoadedModule module;
    module.path = std::move(canon.path);
    module.source = std::move(text.text);
    module.program = std::move(parsed.program);
    module.diagnostics = std::move(parsed.diagnostics);
    loader.modules.push_back(std::move(module));
    frame = LoadFrame{loader.modules.size() - 1, 0, std::move(key)};
    return std::nullopt;
}

}  // namespace

std::optional<std::string> load_module(ModuleLoader& loader, const fs::path& path) {
    // Depth first without host recursion: an import chain as long as the
    // files allow cannot exhaust the stack.
    std::vector<LoadFrame> stack;
    std::optional<LoadFrame> frame;
    if (auto error = open_module(loader, path, false, frame)) return error;
    if (frame) stack.push_back(std::move(*frame));
    while (!stack.empty()) {
        LoadFrame& top = stack.back();
        const std::vector<std::string>& imports = loader.modules[top.module].program.imports;
        if (top.next_import >= imports.size()) {
            loader.loading.erase(top.canonical);
            loader.loaded.insert(std::move(top.canonical));
            stack.pop_back();
            continue;
        }
        const std::string name = imports[top.next_import++];
        if (is_builtin_module_name(name)) continue;
        fs::path folder = loader.modules[top.module].path.parent_path();
        if (folder.empty()) folder = ".";
        fs::path joined = folder / name;
        std::optional<std::string> ext = file_extension(joined);
        if (!ext || !is_valid_utf8(*ext)) {
            return "no se encontró la librería '" + joined.string() + "'";
        }
        if (*ext != "tes" && *ext != "tqs") {
            return "la librería '" + joined.string() + "' tiene extensión '." + *ext +
                   "'; usa .tes o .tqs";
        }
        if (auto error = open_module(loader, joined, true, frame)) return error;
        if (frame) stack.push_back(std::move(*frame));
    }
    return std::nullopt;
}

bool run_file(std::string_view path, bool use_bytecode, bool debug, std::ostream& err) {
    ModuleLoader loader;
    if (std::optional<std::string> error = load_module(loader, fs::path(std::string(path)))) {
        err << "tesvoi: " << *error << "\n" << std::flush;
        return true;
    }

    std::vector<Program> programs = take_programs(loader.modules);
    Checker checker;
    check_programs(checker, programs);

    // Every file's own diagnostics in module order, then the checker's, each
    // against the file it is about.
    const std::vector<SourceLines> lines = diagnostic_lines(loader.modules, checker.diagnostics);
    size_t errors = 0;
    for (size_t i = 0; i < loader.modules.size(); ++i) {
        const std::string name = loader.modules[i].path.string();
        for (const Diagnostic& d : loader.modules[i].diagnostics) {
            render_diagnostic(d, lines[i], name, err);
        }
        errors += count_errors(loader.modules[i].diagnostics);
    }
    for (const Diagnostic& d : checker.diagnostics) {
        size_t owner = d.program >= 0 && static_cast<size_t>(d.program) < loader.modules.size()
                           ? static_cast<size_t>(d.program)
                           : 0;
        render_diagnostic(d, lines[owner], loader.modules[owner].path.string(), err);
    }
    errors += count_errors(checker.diagnostics);
    if (errors > 0) {
        err << "tesvoi: compilación falló con " << errors << " error(es)\n" << std::flush;
        keep_until_exit(std::move(programs));
        return true;
    }
    err.flush();

    Interpreter interp = make_interpreter(use_bytecode, debug);
    if (debug) err << "[tesvoi] backend: " << backend_kind_text(use_bytecode) << "\n" << std::flush;
    run_program(interp, programs, RunIo{&err, nullptr});
    interp.out->flush();
    for (const std::string& line : interp.errors) err << line << "\n";
    err.flush();
    // The run is over: the trees and the declaration tables go with the process.
    keep_until_exit(std::move(programs));
    keep_until_exit(std::move(interp.declarations));
    return !interp.errors.empty();
}

bool run_file(std::string_view path, bool use_bytecode, bool debug) {
    return run_file(path, use_bytecode, debug, std::cerr);
}

}  // namespace tesvo
