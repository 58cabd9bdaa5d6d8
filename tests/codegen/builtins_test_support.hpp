// Runs Tesvo source on the tesvoc executor with captured output, for the
// tests of its built-in calls and collection methods.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tesvo_ast/diagnostic.hpp"
#include "tesvo_codegen/executor.hpp"
#include "tesvo_parser/parser.hpp"
#include "tesvo_platform/thread.hpp"
#include "tesvo_sema/checker.hpp"

namespace tesvo::builtins_test {

struct Outcome {
    std::string out;
    std::vector<std::string> errors;  // uncaught-error report lines
};

// The parser's tree of the source; the test fails on a syntax error.
inline std::vector<Program> parsed(std::string_view source) {
    ParseResult result = parse_source(source);
    for (const Diagnostic& d : result.diagnostics)
        if (d.severity == Severity::Error) ADD_FAILURE() << "syntax: " << d.message << " line " << d.span.line;
    std::vector<Program> programs;
    programs.push_back(std::move(result.program));
    return programs;
}

// The tree as the checker leaves it; the test fails on a check error. Without
// the checker, trees it would refuse still reach the dispatch (the executor
// must serve them all the same).
inline std::vector<Program> prepared(std::string_view source, bool check) {
    std::vector<Program> programs = parsed(source);
    if (!check) return programs;
    Checker checker;
    check_programs(checker, programs);
    for (const Diagnostic& d : checker.diagnostics)
        if (d.severity == Severity::Error) ADD_FAILURE() << "check: " << d.message << " line " << d.span.line;
    return programs;
}

// Runs on a thread with the executor's deep stack, as tesvoc does.
inline Outcome run(std::string_view source, bool check = true) {
    std::vector<Program> programs = prepared(source, check);
    Outcome o;
    std::ostringstream out;
    std::istringstream in;
    ThreadRun t = run_on_thread(kDeepStackBytes, "codegen-test", [&] {
        Executor ex(out, in);
        ex.register_declarations(programs);
        ex.run(programs);
        o.errors = ex.errors;
    });
    EXPECT_EQ(t.outcome, ThreadOutcome::Finished) << t.failure;
    o.out = out.str();
    return o;
}

struct Case {
    const char* name;
    const char* source;
    const char* out;
    const char* report = "";  // the one uncaught-error line, or "" for none
    bool check = true;        // false: run the parser's tree as it is
};

inline void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = run(c.source, c.check);
        EXPECT_EQ(o.out, c.out);
        if (*c.report) {
            ASSERT_EQ(o.errors.size(), 1u);
            EXPECT_EQ(o.errors[0], c.report);
        } else {
            EXPECT_TRUE(o.errors.empty()) << o.errors[0];
        }
    }
}

}  // namespace tesvo::builtins_test
