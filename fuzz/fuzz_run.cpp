// Fuzz target for running programs: text the front end accepts is run on each
// chosen back end with its output discarded and no input; a crash, sanitizer
// report, escaped exception or hang in the runtime is a finding.
//
// TESVO_FUZZ_BACKENDS picks the back ends, a comma-separated list of the names
// in kBackends (default: all of them).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "tesvo_ast/ast.hpp"
#include "tesvo_ast/diagnostic.hpp"
#include "tesvo_codegen/executor.hpp"
#include "tesvo_parser/parser.hpp"
#include "tesvo_platform/thread.hpp"
#include "tesvo_sema/checker.hpp"
#include "tesvo_vm/run_entry.hpp"

namespace {

class NullBuf : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Programs that could reach the file system, sleep, or wait on a console are
// never run: the names of those modules, functions and statements (English
// and Spanish), and every directive (`#inject`, `#sys`) except the import of
// a built-in module with no such reach. This target never loads imported
// files either way. Console.clear is left in: it only touches a terminal
// when the output is the process's own.
constexpr std::string_view kRefused[] = {
    "file",  "archivo", "leer",  "escribir", "existe", "sleep", "dormir",
    "input", "entrada", "pause", "pausa",    "import",
};
constexpr std::string_view kSafeInjects[] = {
    "#inject math", "#inject string", "#inject random", "#inject time", "#inject vector",
    "#inject map",  "#inject set",    "#inject tree",   "#inject trie", "#inject stack",
    "#inject queue", "#inject graph", "#inject linked_list",
};

// The back ends an input can run on (tesvoi's, and tesvoc's executor), by the
// name the environment variable uses.
struct Backend {
    std::string_view name;
    bool use_bytecode;
    bool tesvoc = false;
};
constexpr Backend kBackends[] = {
    {"treewalk", false},
    {"bytecode", true},
    {"tesvoc", false, true},
};

std::vector<Backend> chosen_backends() {
    const char* env = std::getenv("TESVO_FUZZ_BACKENDS");
    if (!env || !*env) return {std::begin(kBackends), std::end(kBackends)};
    std::vector<Backend> picked;
    std::string_view list(env);
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        bool known = false;
        for (const Backend& b : kBackends) {
            if (b.name != name) continue;
            picked.push_back(b);
            known = true;
        }
        if (!known) {
            std::fprintf(stderr, "fuzz_run: unknown back end '%s' in TESVO_FUZZ_BACKENDS\n", std::string(name).c_str());
            std::exit(2);
        }
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return picked;
}

bool safe_directive(std::string_view src, size_t at) {
    for (std::string_view d : kSafeInjects) {
        if (src.compare(at, d.size(), d) != 0) continue;
        size_t end = at + d.size();
        if (end < src.size() && (src[end] == ';' || src[end] == '\n')) return true;
    }
    return false;
}

bool refused(std::string_view src) {
    for (std::string_view word : kRefused) {
        if (src.find(word) != std::string_view::npos) return true;
    }
    for (size_t at = src.find('#'); at != std::string_view::npos; at = src.find('#', at + 1)) {
        if (!safe_directive(src, at)) return true;
    }
    // Every "inject" must be one of the directives allowed above.
    for (size_t at = src.find("inject"); at != std::string_view::npos; at = src.find("inject", at + 1)) {
        if (at == 0 || src[at - 1] != '#') return true;
    }
    return false;
}

const std::vector<Backend>& backends() {
    static const std::vector<Backend> picked = chosen_backends();
    return picked;
}

}  // namespace

// Reads the back-end list before the first input, so a wrong name stops the
// fuzzer at once instead of showing as a finding.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)backends();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view src(reinterpret_cast<const char*>(data), size);
    if (refused(src)) return 0;

    tesvo::ParseResult parsed = tesvo::parse_source(src);
    if (tesvo::count_errors(parsed.diagnostics) > 0) return 0;
    std::vector<tesvo::Program> programs;
    programs.push_back(std::move(parsed.program));
    tesvo::Checker checker;
    tesvo::check_programs(checker, programs);
    if (tesvo::count_errors(checker.diagnostics) > 0) return 0;

    // A program starting with this comment also runs with the trace on.
    const bool debug = src.substr(0, 4) == "//!d";
    for (const Backend& backend : backends()) {
        tesvo::ThreadRun run = tesvo::run_on_thread(tesvo::kDeepStackBytes, "fuzz-run", [&] {
            NullBuf buf;
            std::ostream null(&buf);
            std::istringstream no_input;
            if (backend.tesvoc) {
                tesvo::Executor ex(null, no_input);
                ex.register_declarations(programs);
                ex.run(programs);
                null.flush();
                return;
            }
            tesvo::Interpreter interp = tesvo::make_interpreter(backend.use_bytecode, debug);
            interp.out = &null;
            tesvo::run_program(interp, programs, tesvo::RunIo{&null, &no_input});
            null.flush();
        });
        if (run.outcome == tesvo::ThreadOutcome::Failed) {
            // Failures are values: nothing may leave the run as a C++ exception.
            std::fprintf(stderr, "fuzz_run: exception escaped the run on %s: %s\n",
                         std::string(backend.name).c_str(), run.failure.c_str());
            __builtin_trap();
        }
        if (run.outcome == tesvo::ThreadOutcome::StartFailed) {
            std::fprintf(stderr, "fuzz_run: no thread could be started\n");
            __builtin_trap();
        }
    }
    return 0;
}
