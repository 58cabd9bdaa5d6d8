// The driver of tesvoc.
#include "tesvoc/driver.hpp"

#include <iostream>
#include <optional>
#include <utility>

#include "tesvo_ast/diagnostic.hpp"
#include "tesvo_ast/keep_until_exit.hpp"
#include "tesvo_ast/module.hpp"
#include "tesvo_sema/checker.hpp"
#include "tesvoc/loader.hpp"
#include "tesvo_platform/fs.hpp"

namespace tesvo {
namespace fs = std::filesystem;

std::string version_line() { return "tesvoc " + std::string(kTesvocVersion) + " (Tesvo)"; }

std::string help_text() {
    return "tesvoc " + std::string(kTesvocVersion) +
           "\n"
           "Compilador y ejecutor de Tesvo.\n"
           "\n"
           "USO:\n"
           "  tesvoc <archivo.tqs>               compila y ejecuta un programa\n"
           "  tesvoc --help | -h                 muestra esta ayuda\n"
           "  tesvoc --version | -V             muestra la version\n"
           "\n"
           "COMPILACION Y EJECUCION (compilador):\n"
           "  tesvoc programa.tqs\n"
           "\n"
           "INTERPRETE (tesvoi):\n"
           "  tesvoi programa.tqs\n"
           "  tesvoi --bytecode programa.tqs\n"
           "  tesvoi --repl\n";
}

std::string usage_text() {
    return "tesvoc: falta el archivo .tqs a compilar\n"
           "usos:\n"
           "  tesvoc <archivo.tqs>\n"
           "  tesvoc --help\n";
}

ThreadRun run_on_worker(const std::function<void()>& body) {
    return run_on_thread(kWorkerStackBytes, kWorkerThreadName, body);
}

Executor run_thread_body(Executor executor, std::vector<Program> programs) {
    executor.run(programs);
    keep_until_exit(std::move(programs));
    return executor;
}

int report_worker_end(const ThreadRun& run, const std::vector<std::string>& errors,
                      std::ostream& err) {
    switch (run.outcome) {
        case ThreadOutcome::Finished:
            for (const std::string& line : errors) err << line << "\n";
            err.flush();
            return errors.empty() ? 0 : 1;
        case ThreadOutcome::StartFailed:
            err << "tesvoc: no se pudo crear el hilo del intérprete: " << run.failure << "\n"
                << std::flush;
            return kWorkerFailureExit;
        case ThreadOutcome::Failed:
            err << "tesvoc: el hilo del intérprete falló: " << run.failure << "\n" << std::flush;
            return kWorkerFailureExit;
    }
    return kWorkerFailureExit;
}

namespace {

constexpr std::string_view kFailedPrefix = "tesvoc: compilación falló con ";

int compile_failed(size_t errors, std::ostream& err) {
    err << kFailedPrefix << errors << " error(es)\n" << std::flush;
    return 1;
}

// The entry file's own diagnostics, then the checker's (each against the
// file it is about), then the other files' own in module order. Returns the
// number of errors among them.
size_t render_all(const std::vector<LoadedModule>& modules, const Checker& checker,
                  std::ostream& err) {
    const std::vector<SourceLines> lines = diagnostic_lines(modules, checker.diagnostics);
    auto render_own = [&](size_t i) {
        const std::string name = modules[i].path.string();
        for (const Diagnostic& d : modules[i].diagnostics) render_diagnostic(d, lines[i], name, err);
    };
    size_t errors = 0;
    render_own(0);
    for (const Diagnostic& d : checker.diagnostics) {
        size_t owner = d.program >= 0 && static_cast<size_t>(d.program) < modules.size()
                           ? static_cast<size_t>(d.program)
                           : 0;
        render_diagnostic(d, lines[owner], modules[owner].path.string(), err);
    }
    for (size_t i = 1; i < modules.size(); ++i) render_own(i);
    for (const LoadedModule& module : modules) errors += count_errors(module.diagnostics);
    return errors + count_errors(checker.diagnostics);
}

// What the front end leaves for the run: the loader and the checker (kept
// until the driver ends) and the programs, or the exit code of a failure
// already reported.
struct Checked {
    CompileModuleLoader loader;
    Checker checker;
    std::vector<Program> programs;
    std::optional<int> failed;
};

void read_load_and_check(const std::string& path, Checked& c, std::ostream& err) {
    TextResult entry = read_text_file(fs::path(path));
    if (!entry.ok()) {
        Diagnostic d = load_diagnostic(
            ErrorCode::TQ80, "no se pudo leer el archivo de entrada '" + path + "': " + entry.error);
        render_diagnostic(d, std::string_view{}, path, err);
        c.failed = compile_failed(1, err);
        return;
    }

    c.loader.pending_source = std::move(entry.text);
    if (std::optional<LoadFailure> failure = compile_load_module(c.loader, fs::path(path), true)) {
        render_diagnostic(failure->diagnostic, failure->source, failure->path.string(), err);
        c.failed = compile_failed(1, err);
        return;
    }

    c.programs = take_programs(c.loader.modules);
    check_programs(c.checker, c.programs);
    if (size_t errors = render_all(c.loader.modules, c.checker, err); errors > 0) {
        c.failed = compile_failed(errors, err);
        return;
    }
    err.flush();
}

int compile_and_run(const std::string& path, std::ostream& err) {
    // The checker recurses once per link of the chains the parser accepts at
    // any length (a long index chain, say), deeper than a main thread's stack
    // holds; so the front end runs on a stack as deep as the worker's, or on
    // this thread when no such stack can be had.
    Checked c;
    auto front_end = [&] { read_load_and_check(path, c, err); };
    ThreadRun front = run_on_thread(kWorkerStackBytes, kFrontEndThreadName, front_end);
    if (front.outcome == ThreadOutcome::StartFailed) front_end();
    if (front.outcome == ThreadOutcome::Failed) {
        err << "tesvoc: error interno: " << front.failure << "\n" << std::flush;
        return kWorkerFailureExit;
    }
    if (c.failed) {
        keep_until_exit(std::move(c.programs));
        return *c.failed;
    }

    Executor executor;
    // The declarations move into the executor: the tree exists once.
    executor.take_declarations(c.programs);
    ThreadRun run = run_on_worker([&] {
        executor = run_thread_body(std::move(executor), std::move(c.programs));
    });
    // The report lines follow everything the program wrote.
    std::cout.flush();
    keep_until_exit(std::move(executor.functions));
    keep_until_exit(std::move(executor.structs));
    return report_worker_end(run, executor.errors, err);
}

}  // namespace

int driver_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << usage_text() << std::flush;
        return 1;
    }
    if (args.size() == 1) {
        const std::string& only = args.front();
        if (only == "-h" || only == "--help") {
            out << help_text() << std::flush;
            return 0;
        }
        if (only == "-V" || only == "--version") {
            out << version_line() << "\n" << std::flush;
            return 0;
        }
    }
    return compile_and_run(args.front(), err);
}

int driver_main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return driver_main(args, std::cout, std::cerr);
}

}  // namespace tesvo
