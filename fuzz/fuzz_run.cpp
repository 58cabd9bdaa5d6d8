// Fuzz target for running programs: text the front end accepts is run on each
// chosen back end with no input, its output, uncaught-error report and exit
// status kept in memory. A crash, sanitizer report, escaped exception or hang
// in the runtime is a finding; so is a disagreement of the back ends where
// they are meant to agree (backend_compare.hpp decides how far that is).
//
// TESVO_FUZZ_BACKENDS picks the back ends, a comma-separated list of the names
// in kBackends (default: all of them); the first one is the reference the
// others are compared with. TESVO_FUZZ_EXPLAIN=1 prints how far each input
// is compared.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "backend_compare.hpp"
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

// Keeps what a run writes, up to a bound; past it the rest is dropped and
// the run counts as bounded out. Writes always succeed, so no back end sees
// a failing stream.
class CaptureBuf : public std::streambuf {
public:
    static constexpr size_t kLimit = size_t{1} << 20;
    std::string text;
    bool overflowed = false;

protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) {
            const char ch = static_cast<char>(c);
            keep(&ch, 1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        keep(s, static_cast<size_t>(n));
        return n;
    }

private:
    void keep(const char* s, size_t n) {
        const size_t room = kLimit - text.size();
        if (n > room) overflowed = true;
        text.append(s, std::min(n, room));
    }
};

// Sends std::cout into a buffer for as long as it lives (a library path
// that writes to the process's standard output lands with the rest).
class CoutInto {
public:
    explicit CoutInto(std::streambuf* buf) : previous_(std::cout.rdbuf(buf)) {}
    ~CoutInto() { std::cout.rdbuf(previous_); }
    CoutInto(const CoutInto&) = delete;
    CoutInto& operator=(const CoutInto&) = delete;

private:
    std::streambuf* previous_;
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
    tesvo::fuzzcmp::Backend id;
};
constexpr Backend kBackends[] = {
    {"treewalk", tesvo::fuzzcmp::Backend::TreeWalk},
    {"bytecode", tesvo::fuzzcmp::Backend::Bytecode},
    {"tesvoc", tesvo::fuzzcmp::Backend::Tesvoc},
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

// TESVO_FUZZ_EXPLAIN=1: say for each compared input how far it is compared.
bool explain() {
    static const bool on = [] {
        const char* env = std::getenv("TESVO_FUZZ_EXPLAIN");
        return env && std::string_view(env) == "1";
    }();
    return on;
}

// Runs the programs on one back end on a deep-stack thread; a C++ exception
// or a thread that cannot start is a finding at once.
tesvo::fuzzcmp::BackendResult run_on(const Backend& backend, const std::vector<tesvo::Program>& programs,
                                     bool debug) {
    tesvo::fuzzcmp::BackendResult result;
    CaptureBuf out_buf;
    tesvo::ThreadRun run = tesvo::run_on_thread(tesvo::kDeepStackBytes, "fuzz-run", [&] {
        std::ostream out(&out_buf);
        NullBuf trace_buf;
        std::ostream trace(&trace_buf);
        std::istringstream no_input;
        CoutInto cout_into(&out_buf);
        if (backend.id == tesvo::fuzzcmp::Backend::Tesvoc) {
            tesvo::Executor ex(out, no_input);
            ex.register_declarations(programs);
            ex.run(programs);
            out.flush();
            result.errors = std::move(ex.errors);
            result.exit_code = result.errors.empty() ? 0 : 1;
            return;
        }
        tesvo::Interpreter interp =
            tesvo::make_interpreter(backend.id == tesvo::fuzzcmp::Backend::Bytecode, debug);
        interp.out = &out;
        const tesvo::RunResult r = tesvo::run_program(interp, programs, tesvo::RunIo{&trace, &no_input});
        out.flush();
        result.errors = std::move(interp.errors);
        result.exit_code = r == tesvo::RunResult::UncaughtError ? 1 : 0;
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
    result.out = std::move(out_buf.text);
    result.bounded = out_buf.overflowed;
    return result;
}

void print_result(const Backend& backend, const tesvo::fuzzcmp::BackendResult& r) {
    constexpr size_t kShown = 2000;
    std::fprintf(stderr, "--- %s: exit %d, %zu byte(s) of output%s\n", std::string(backend.name).c_str(),
                 r.exit_code, r.out.size(), r.out.size() > kShown ? " (start shown)" : "");
    std::fwrite(r.out.data(), 1, std::min(r.out.size(), kShown), stderr);
    if (!r.out.empty() && r.out.back() != '\n') std::fputc('\n', stderr);
    for (const std::string& line : r.errors) std::fprintf(stderr, "[report] %s\n", line.c_str());
}

size_t index_of(const Backend& b) {
    for (size_t i = 0; i < backends().size(); ++i)
        if (backends()[i].id == b.id) return i;
    return 0;
}

// Stops the process from a function of its own per pair of back ends and
// per part of the result that differs, so that libFuzzer (which keeps one
// input per distinct stack) keeps one input of each kind of disagreement.
template <tesvo::fuzzcmp::Backend A, tesvo::fuzzcmp::Backend B, int Part>
[[noreturn]] __attribute__((noinline)) void stop_disagreeing() {
    std::abort();
}

template <tesvo::fuzzcmp::Backend A, tesvo::fuzzcmp::Backend B>
[[noreturn]] void stop_disagreeing(const tesvo::fuzzcmp::BackendResult& a, const tesvo::fuzzcmp::BackendResult& b) {
    if (a.exit_code != b.exit_code) stop_disagreeing<A, B, 0>();
    if (a.out != b.out) stop_disagreeing<A, B, 1>();
    stop_disagreeing<A, B, 2>();
}

[[noreturn]] void stop_disagreeing(tesvo::fuzzcmp::Backend a, tesvo::fuzzcmp::Backend b,
                                   const tesvo::fuzzcmp::BackendResult& ra, const tesvo::fuzzcmp::BackendResult& rb) {
    using tesvo::fuzzcmp::Backend;
    if (a == Backend::TreeWalk && b == Backend::Bytecode) stop_disagreeing<Backend::TreeWalk, Backend::Bytecode>(ra, rb);
    if (a == Backend::TreeWalk && b == Backend::Tesvoc) stop_disagreeing<Backend::TreeWalk, Backend::Tesvoc>(ra, rb);
    stop_disagreeing<Backend::Bytecode, Backend::Tesvoc>(ra, rb);
}

// A disagreement outside the known differences: show every result and stop,
// so that libFuzzer keeps the input.
[[noreturn]] void report_disagreement(const tesvo::fuzzcmp::CompareRules& rules, const Backend& a, const Backend& b,
                                      tesvo::fuzzcmp::Comparable level,
                                      const std::vector<tesvo::fuzzcmp::BackendResult>& results) {
    std::fprintf(stderr, "fuzz_run: %s and %s disagree (compared: %s; bytecode: %s%s%s; tesvoc: %s%s%s)\n",
                 std::string(a.name).c_str(), std::string(b.name).c_str(), tesvo::fuzzcmp::comparable_name(level),
                 tesvo::fuzzcmp::comparable_name(rules.bytecode), rules.bytecode_reason.empty() ? "" : ", ",
                 rules.bytecode_reason.c_str(), tesvo::fuzzcmp::comparable_name(rules.tesvoc),
                 rules.tesvoc_reason.empty() ? "" : ", ", rules.tesvoc_reason.c_str());
    for (size_t i = 0; i < results.size(); ++i) print_result(backends()[i], results[i]);
    std::fflush(stderr);
    stop_disagreeing(a.id, b.id, results.front(), results[index_of(b)]);
}

}  // namespace

// libFuzzer's own byte-level mutation, for the custom mutator below.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

// Half of the mutations work on whole lines (repeat one elsewhere, drop one,
// swap two), which keeps far more mutants acceptable to the checker than
// byte changes do; only accepted programs run and are compared.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
    uint64_t state = seed * 6364136223846793005ull + 1442695040888963407ull;
    auto next = [&state](size_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return bound == 0 ? size_t{0} : static_cast<size_t>((state >> 33) % bound);
    };
    if (next(2) == 0 || size == 0) return LLVMFuzzerMutate(data, size, max_size);
    std::vector<std::string> lines;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        const size_t len = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.emplace_back(text.substr(0, len));
        text.remove_prefix(len);
    }
    if (!lines.back().empty() && lines.back().back() != '\n') lines.back() += '\n';
    const size_t a = next(lines.size());
    const size_t b = next(lines.size());
    switch (next(3)) {
        case 0: lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(b), lines[a]); break;
        case 1:
            if (lines.size() > 1) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(a));
            break;
        default: std::swap(lines[a], lines[b]); break;
    }
    std::string joined;
    for (const std::string& l : lines) joined += l;
    if (joined.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
    std::copy(joined.begin(), joined.end(), data);
    return joined.size();
}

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
    std::vector<tesvo::fuzzcmp::BackendResult> results;
    for (const Backend& backend : backends()) results.push_back(run_on(backend, programs, debug));

    // A back end stopped by a bound of the harness makes the input
    // incomparable; so does one of the host when the results differ.
    for (const tesvo::fuzzcmp::BackendResult& r : results)
        if (r.bounded) return 0;
    if (results.size() < 2) return 0;
    const tesvo::fuzzcmp::CompareRules rules = tesvo::fuzzcmp::classify_for_comparison(programs);
    if (explain()) {
        std::fprintf(stderr, "fuzz_run: compared with bytecode: %s%s%s; with tesvoc: %s%s%s\n",
                     tesvo::fuzzcmp::comparable_name(rules.bytecode), rules.bytecode_reason.empty() ? "" : " (",
                     rules.bytecode_reason.empty() ? "" : (rules.bytecode_reason + ")").c_str(),
                     tesvo::fuzzcmp::comparable_name(rules.tesvoc), rules.tesvoc_reason.empty() ? "" : " (",
                     rules.tesvoc_reason.empty() ? "" : (rules.tesvoc_reason + ")").c_str());
    }
    const Backend& first = backends().front();
    for (size_t i = 1; i < results.size(); ++i) {
        const Backend& other = backends()[i];
        const tesvo::fuzzcmp::Comparable level = rules.between(first.id, other.id);
        if (tesvo::fuzzcmp::results_agree(results.front(), results[i], level)) continue;
        if (tesvo::fuzzcmp::shows_host_bound(results.front()) || tesvo::fuzzcmp::shows_host_bound(results[i]))
            return 0;
        report_disagreement(rules, first, other, level, results);
    }
    return 0;
}
