// Helpers for the checker tests: parse source texts, check them, and show
// each diagnostic as one comparable line.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tesvo_parser/parser.hpp"
#include "tesvo_sema/checker.hpp"

namespace tesvo::test {

// "E TQ02 3:5+1 message [ayuda: help]" (W for a warning).
inline std::string show(const Diagnostic& d) {
    std::string out = d.severity == Severity::Error ? "E " : "W ";
    out += error_code_text(d.code);
    out += " " + std::to_string(d.span.line) + ":" + std::to_string(d.span.column) + "+" +
           std::to_string(d.span.length) + " " + d.message;
    if (d.help) out += " [ayuda: " + *d.help + "]";
    return out;
}

inline std::vector<std::string> show_all(const std::vector<Diagnostic>& ds) {
    std::vector<std::string> out;
    for (const Diagnostic& d : ds) out.push_back(show(d));
    return out;
}

// Parses every source (syntax errors fail the test: the cases are meant to
// be well-formed) and checks them together.
struct Checked {
    std::vector<Program> programs;
    Checker checker;
    std::vector<std::string> lines() const { return show_all(checker.diagnostics); }
};

inline Program parse_ok(const std::string& source) {
    ParseResult r = parse_source(source);
    EXPECT_TRUE(r.diagnostics.empty()) << "syntax diagnostics in test source:\n"
                                       << source << "\nfirst: "
                                       << (r.diagnostics.empty() ? "" : show(r.diagnostics[0]));
    return std::move(r.program);
}

inline Checked check_all(const std::vector<std::string>& sources) {
    Checked c;
    for (const std::string& s : sources) c.programs.push_back(parse_ok(s));
    check_programs(c.checker, c.programs);
    return c;
}

inline Checked check_one(const std::string& source) { return check_all({source}); }

// One table row: a source and the exact diagnostics it must produce.
struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> expected;
};

inline std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
}

// Compares diagnostic lines and prints both lists whole when they differ.
inline void expect_lines(const std::vector<std::string>& actual,
                         const std::vector<std::string>& expected, const std::string& source) {
    EXPECT_TRUE(actual == expected) << "source:\n"
                                    << source << "actual:\n"
                                    << joined(actual) << "expected:\n"
                                    << joined(expected);
}

inline void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Checked r = check_one(c.source);
        expect_lines(r.lines(), c.expected, c.source);
    }
}

}  // namespace tesvo::test
