// Runs Tesvo source on a chosen back end of tesvoi with captured streams, for
// the unit tests of tesvo_vm. A suite written with TEST_P over BackendTest
// runs once per back end in kBackends.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tesvo_ast/diagnostic.hpp"
#include "tesvo_parser/parser.hpp"
#include "tesvo_platform/thread.hpp"
#include "tesvo_sema/checker.hpp"
#include "tesvo_vm/run_entry.hpp"

namespace tesvo::test {

// The back ends the suites run on. A new back end goes into the enum, into
// kBackends and into interpreter_for; every parameterised suite then runs on
// it too. A case whose result differs on a back end says so where it is
// written, with the reason.
enum class Backend : uint8_t { TreeWalk, Bytecode };
inline constexpr Backend kBackends[] = {Backend::TreeWalk, Backend::Bytecode};

inline const char* backend_name(Backend b) {
    switch (b) {
        case Backend::TreeWalk: return "TreeWalk";
        case Backend::Bytecode: return "Bytecode";
    }
    return "?";
}

// gtest names the parameter by this in its messages.
inline void PrintTo(Backend b, std::ostream* os) { *os << backend_name(b); }

// A fresh interpreter state that runs on the back end.
inline Interpreter interpreter_for(Backend b, bool debug = false) {
    return make_interpreter(b == Backend::Bytecode, debug);
}

// The fixture of a suite run once per back end (GetParam() is the back end).
class BackendTest : public ::testing::TestWithParam<Backend> {};

// Instantiates a TEST_P suite over BackendTest for every back end, each
// instance named after its back end ("Calls.Name/TreeWalk").
#define TESVO_ON_EVERY_BACKEND(Suite)                                                  \
    INSTANTIATE_TEST_SUITE_P(On, Suite, ::testing::ValuesIn(::tesvo::test::kBackends), \
                             [](const ::testing::TestParamInfo<::tesvo::test::Backend>& info) { \
                                 return std::string(::tesvo::test::backend_name(info.param)); \
                             })

struct RunOutput {
    std::string out;
    std::string err;
    std::vector<std::string> errors;
    RunResult result = RunResult::Completed;
};

// Parses and checks `source` (the test fails on any error diagnostic).
inline std::vector<Program> checked_programs(std::string_view source) {
    ParseResult parsed = parse_source(source);
    std::vector<Program> programs;
    programs.push_back(std::move(parsed.program));
    Checker checker;
    check_programs(checker, programs);
    for (const Diagnostic& d : parsed.diagnostics)
        if (d.severity == Severity::Error) ADD_FAILURE() << "syntax: " << d.message << " line " << d.span.line;
    for (const Diagnostic& d : checker.diagnostics)
        if (d.severity == Severity::Error) ADD_FAILURE() << "check: " << d.message << " line " << d.span.line;
    return programs;
}

// Runs on a thread with the tree walker's deep stack, like tesvoi does (the
// interpreter chose its back end when it was made).
inline RunOutput run_programs(Interpreter& interp, const std::vector<Program>& programs,
                              const std::string& input = "") {
    RunOutput r;
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in(input);
    interp.out = &out;
    RunIo io{&err, &in};
    ThreadRun t = run_on_thread(kDeepStackBytes, "vm-test", [&] { r.result = run_program(interp, programs, io); });
    EXPECT_EQ(t.outcome, ThreadOutcome::Finished) << t.failure;
    r.out = out.str();
    r.err = err.str();
    r.errors = interp.errors;
    return r;
}

inline RunOutput run_source(std::string_view source, Backend backend, bool debug = false,
                            const std::string& input = "") {
    std::vector<Program> programs = checked_programs(source);
    Interpreter interp = interpreter_for(backend, debug);
    return run_programs(interp, programs, input);
}

// Straight from the parser, without the checker's rewriting.
inline RunOutput run_unchecked(std::string_view source, Backend backend, bool debug = false,
                               const std::string& input = "") {
    ParseResult parsed = parse_source(source);
    for (const Diagnostic& d : parsed.diagnostics)
        if (d.severity == Severity::Error) ADD_FAILURE() << "syntax: " << d.message << " line " << d.span.line;
    std::vector<Program> programs;
    programs.push_back(std::move(parsed.program));
    Interpreter interp = interpreter_for(backend, debug);
    return run_programs(interp, programs, input);
}

struct Case {
    const char* name;
    const char* source;
    const char* out;
    const char* report;  // the one uncaught-error line, or "" for none
    // Trees the checker refuses can still reach the evaluator (nothing but
    // the runner stops them): run those straight from the parser.
    bool unchecked = false;
    const char* input = "";  // the program's standard input
    // Where the bytecode back end is specified to differ (each such case says
    // why): its output and report instead; null where it is the same.
    const char* bytecode_out = nullptr;
    const char* bytecode_report = nullptr;
};

inline void run_cases(Backend backend, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOutput r = c.unchecked ? run_unchecked(c.source, backend, false, c.input)
                                  : run_source(c.source, backend, false, c.input);
        const bool bytecode = backend == Backend::Bytecode;
        const char* out = bytecode && c.bytecode_out ? c.bytecode_out : c.out;
        const char* report = bytecode && c.bytecode_report ? c.bytecode_report : c.report;
        EXPECT_EQ(r.out, out);
        if (*report) {
            ASSERT_EQ(r.errors.size(), 1u);
            EXPECT_EQ(r.errors[0], report);
            EXPECT_EQ(r.result, RunResult::UncaughtError);
        } else {
            EXPECT_TRUE(r.errors.empty()) << (r.errors.empty() ? "" : r.errors[0]);
            EXPECT_EQ(r.result, RunResult::Completed);
        }
    }
}

}  // namespace tesvo::test
