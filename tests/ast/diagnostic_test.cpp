// Error catalogue, diagnostic constructors and the rendered layout.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tesvo_ast/diagnostic.hpp"

namespace tesvo {
namespace {

// Pins down the exact text users see for a diagnostic. The catalogue supplies a code and title for
// each ErrorCode, the constructors fill in message, help and span, and render_diagnostic combines
// these with the source line and a marker under it. The layout cases run through a shared table,
// while damaged spans and very long lines have tests of their own. Line lookup, which the layout
// depends on, is checked last.
TEST(Catalogue, CodesTitlesAndGaps) {
    struct Row {
        ErrorCode code;
        int index;
        const char* text;
        const char* title;
    };
    // A code's digits are not its enum index. TQ37 sits at 37, but TQ40 sits at 38 because no
    // entry exists for 38 or 39, so a code must never be computed from its index.
    const Row rows[] = {
        {ErrorCode::TQ00, 0, "TQ00", "Uninitialized variable"},
        {ErrorCode::TQ09, 9, "TQ09", "Value out of type range"},
        {ErrorCode::TQ37, 37, "TQ37", "emit outside a function"},
        {ErrorCode::TQ40, 38, "TQ40", "catch without a preceding try"},
        {ErrorCode::TQ46, 44, "TQ46", "catch without a variable"},
        {ErrorCode::TQ54, 49, "TQ54", "Mutable array size may be unintended"},
        {ErrorCode::TQ83, 59, "TQ83", "Invalid .tes file extension"},
        {ErrorCode::TQ90, 61, "TQ90", "Syntax error"},
        {ErrorCode::TQ91, 62, "TQ91", "Unclosed comment or string"},
        {ErrorCode::TQ99, 64, "TQ99", "Internal language error"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(static_cast<int>(r.code), r.index);
        EXPECT_STREQ(error_code_text(r.code), r.text);
        EXPECT_STREQ(error_title(r.code), r.title);
    }
    // Every entry has its own code text, "TQ" and two digits, in rising order.
    std::set<std::string> seen;
    std::string prev;
    for (int i = 0; i < kErrorCodeCount; ++i) {
        std::string t = error_code_text(static_cast<ErrorCode>(i));
        ASSERT_EQ(t.size(), 4u);
        EXPECT_EQ(t.substr(0, 2), "TQ");
        // With all texts four characters long, string order agrees with numeric order. The empty
        // prev lets the first entry pass.
        EXPECT_GT(t, prev);
        prev = t;
        EXPECT_TRUE(seen.insert(t).second);
        EXPECT_STRNE(error_title(static_cast<ErrorCode>(i)), "");
    }
    EXPECT_STREQ(severity_text(Severity::Error), "error");
    EXPECT_STREQ(severity_text(Severity::Warning), "warning");
}

TEST(Catalogue, Constructors) {
    Span sp{4, 2, 3};
    Diagnostic e = expected_found_error("';'", "x", sp);
    EXPECT_EQ(e.code, ErrorCode::TQ90);
    EXPECT_EQ(e.message, "se esperaba ';', se encontró 'x'");
    EXPECT_FALSE(e.help);
    EXPECT_EQ(e.span, sp);
    EXPECT_EQ(e.severity, Severity::Error);

    Diagnostic u = undefined_variable_error("total", sp);
    EXPECT_EQ(u.code, ErrorCode::TQ02);
    EXPECT_EQ(u.message, "'total' no existe en este ámbito");
    EXPECT_EQ(u.help, std::optional<std::string>("¿quisiste decir declarar 'total' antes de usarla?"));

    Diagnostic n = uninitialized_variable_error("x", sp);
    EXPECT_EQ(n.code, ErrorCode::TQ00);
    EXPECT_EQ(n.message, "la variable 'x' se usa antes de asignarle un valor");
    EXPECT_EQ(n.help, std::optional<std::string>("declara 'x' con un valor inicial, ej: variable x = 0"));

    Diagnostic o = incompatible_operands_error("+", "int", "string", sp);
    EXPECT_EQ(o.code, ErrorCode::TQ10);
    EXPECT_EQ(o.message, "no se puede aplicar '+' entre 'int' y 'string'");
    EXPECT_FALSE(o.help);
}

struct RenderCase {
    const char* name;
    // The case owns its text, so the string_view taken from it in the test stays valid while
    // rendering.
    std::string source;
    Diagnostic diag;
    std::string expected;
};
// Test listings show the case name, not a dump of the record.
void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }


// Lets a case give just a span when nothing else matters. The defaults render as error[TQ90] with
// the body line "mensaje" and no help line.
Diagnostic diag(Span sp, Severity sev = Severity::Error, ErrorCode code = ErrorCode::TQ90,
                std::string msg = "mensaje", std::optional<std::string> help = std::nullopt) {
    Diagnostic d;
    d.message = std::move(msg);
    d.help = std::move(help);
    d.span = sp;
    d.severity = sev;
    d.code = code;
    return d;
}

// Row 1000 is the first whose number has four digits, one more than the three-wide number column.
// The closing newline ends that row.
std::string thousand_lines() {
    std::string s;
    for (int i = 1; i <= 1000; ++i) s += "linea " + std::to_string(i) + "\n";
    return s;
}

// The marker row holds column - 1 spaces before the carets: span {3, 7, 1} gives six spaces and
// one caret. Length 0 still draws one caret, and column 0 is placed like column 1. Columns count
// bytes, so in the tab case x is at column 4, after a tab and a two-byte character.
const RenderCase kRenderCases[] = {
    {"syntax_error_layout", "a\nb\n  x = ;\n", diag({3, 7, 1}),
     "error[TQ90]: Syntax error\n  --> f.tqs:3:7\n   |\n  3|   x = ;\n   |       ^\n   | mensaje\n\n"},
    {"warning_with_width", "int n = 5;", diag({1, 5, 3}, Severity::Warning, ErrorCode::TQ54),
     "warning[TQ54]: Mutable array size may be unintended\n  --> f.tqs:1:5\n   |\n  1| int n = 5;\n"
     "   |     ^^^\n   | mensaje\n\n"},
    {"help_line", "y", uninitialized_variable_error("y", {1, 1, 1}),
     "error[TQ00]: Uninitialized variable\n  --> f.tqs:1:1\n   |\n  1| y\n   | ^\n"
     "   | la variable 'y' se usa antes de asignarle un valor\n"
     "   = ayuda: declara 'y' con un valor inicial, ej: variable y = 0\n\n"},
    {"line_1000_widens_number", thousand_lines(), diag({1000, 1, 5}),
     "error[TQ90]: Syntax error\n  --> f.tqs:1000:1\n   |\n1000| linea 1000\n   | ^^^^^\n   | mensaje\n\n"},
    {"line_0_shows_first_line", "primera\nsegunda", diag({0, 0, 0}),
     "error[TQ90]: Syntax error\n  --> f.tqs:0:0\n   |\n  0| primera\n   | ^\n   | mensaje\n\n"},
    {"line_beyond_end_after_final_newline", "x\n", diag({2, 1, 1}),
     "error[TQ90]: Syntax error\n  --> f.tqs:2:1\n   |\n  2| \n   | ^\n   | mensaje\n\n"},
    {"column_past_end_of_text", "ab", diag({1, 6, 0}),
     "error[TQ90]: Syntax error\n  --> f.tqs:1:6\n   |\n  1| ab\n   |      ^\n   | mensaje\n\n"},
    {"crlf_lines_without_cr", "uno\r\ndos\r\n", diag({2, 2, 2}),
     "error[TQ90]: Syntax error\n  --> f.tqs:2:2\n   |\n  2| dos\n   |  ^^\n   | mensaje\n\n"},
    {"lone_cr_kept_on_last_line", "uno\r", diag({1, 1, 1}),
     "error[TQ90]: Syntax error\n  --> f.tqs:1:1\n   |\n  1| uno\r\n   | ^\n   | mensaje\n\n"},
    {"tabs_and_bytes_unchanged", "\t\xC3\xA9x", diag({1, 4, 1}),
     "error[TQ90]: Syntax error\n  --> f.tqs:1:4\n   |\n  1| \t\xC3\xA9x\n   |    ^\n   | mensaje\n\n"},
    {"empty_source", "", diag({1, 1, 1}, Severity::Error, ErrorCode::TQ91),
     "error[TQ91]: Unclosed comment or string\n  --> f.tqs:1:1\n   |\n  1| \n   | ^\n   | mensaje\n\n"},
};

class RenderTable : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderTable, Layout) {
    const RenderCase& c = GetParam();
    std::ostringstream direct;
    render_diagnostic(c.diag, std::string_view(c.source), "f.tqs", direct);
    EXPECT_EQ(direct.str(), c.expected);
    // The prepared line table gives the same text.
    std::ostringstream prepared;
    SourceLines lines(c.source);
    render_diagnostic(c.diag, lines, "f.tqs", prepared);
    EXPECT_EQ(prepared.str(), c.expected);
}

// gtest needs each generated name to be unique and made of letters, digits or underscores, so case
// names must follow that rule.
INSTANTIATE_TEST_SUITE_P(Diagnostics, RenderTable, ::testing::ValuesIn(kRenderCases),
                         [](const ::testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

TEST(Render, CorruptSpanStaysBounded) {
    // A span no producer makes must still render without exhausting memory.
    std::ostringstream out;
    render_diagnostic(diag({UINT64_MAX, UINT64_MAX, UINT64_MAX}), std::string_view("x"), "f", out);
    // The header keeps the span's numbers unclamped; just the drawn marker has to be limited. The
    // bound below is 64 MiB, far less than padding up to that column would take.
    EXPECT_NE(out.str().find("  --> f:18446744073709551615:18446744073709551615\n"), std::string::npos);
    EXPECT_LT(out.str().size(), size_t(1) << 26);
}

// Lines past 4096 bytes show a window around the marker, cut at character
// boundaries and marked with "..."; shorter lines are shown whole.
TEST(Render, LongLineShowsAWindowAroundTheMarker) {
    auto rendered = [](const std::string& line, Span sp) {
        std::ostringstream out;
        render_diagnostic(diag(sp), std::string_view(line), "f", out);
        std::string text = out.str();
        // Skips the five characters of the "  1| " prefix to reach the source text.
        const size_t src = text.find("  1| ") + 5;
        // Searching from src passes over the bare gutter row above the source, so the first match
        // is the marker row. The six skipped characters are the newline and the gutter.
        const size_t marks = text.find("\n   | ", src) + 6;
        return std::pair{text.substr(src, text.find('\n', src) - src),
                         text.substr(marks, text.find('\n', marks) - marks)};
    };
    const std::string middle = std::string(5000, 'a') + "X" + std::string(5000, 'b');
    // Column 5001 is the X, at byte offset 5000. The 1024-byte window starts 512 bytes earlier,
    // giving 512 a's, the X and 511 b's. The marker then needs 515 spaces: three for the leading
    // dots and 512 for the a's.
    auto [shown, marker] = rendered(middle, {1, 5001, 3});
    EXPECT_EQ(shown, "..." + std::string(512, 'a') + "X" + std::string(511, 'b') + "...");
    EXPECT_EQ(marker, std::string(515, ' ') + "^^^");

    // Near the start the window cannot reach 512 bytes back, so it begins at offset 0 with no
    // leading dots and the marker is not shifted.
    auto [start, start_marker] = rendered(middle, {1, 2, 1});
    EXPECT_EQ(start, std::string(1024, 'a') + "...");
    EXPECT_EQ(start_marker, " ^");

    // Exactly 4096 bytes is still within the limit, so nothing is cut.
    const std::string exact(4096, 'c');
    EXPECT_EQ(rendered(exact, {1, 4000, 1}).first, exact);

    std::string wide;
    for (int i = 0; i < 3000; ++i) wide += "\xC3\xA9";
    // Column 2002 is offset 2001, the second byte of a character. Going back 512 gives 1489, also
    // mid-character, so the window start moves to 1488. The marker row is then 3 dots' width, 513
    // spaces and one caret: 517.
    auto [cut, cut_marker] = rendered(wide, {1, 2002, 1});
    ASSERT_EQ(cut.substr(0, 3), "...");
    const std::string inner = cut.substr(3, cut.size() - 6);
    // An even length that begins with a whole two-byte character shows that neither end splits
    // one.
    EXPECT_EQ(inner.size() % 2, 0u);
    EXPECT_EQ(inner.substr(0, 2), "\xC3\xA9");
    EXPECT_EQ(cut_marker.size(), 3 + 2001 - 1488 + 1);
}

TEST(SourceLines, LinesByNumber) {
    SourceLines s("a\r\n\nb\r\nc");
    EXPECT_EQ(s.line(0), "a");
    EXPECT_EQ(s.line(1), "a");
    EXPECT_EQ(s.line(2), "");
    EXPECT_EQ(s.line(3), "b");
    EXPECT_EQ(s.line(4), "c");
    EXPECT_EQ(s.line(5), "");
    EXPECT_EQ(s.line(UINT64_MAX), "");
}

}  // namespace
}  // namespace tesvo
