// parse_source scans as it parses and frees the tokens of finished top-level
// items: its trees and diagnostics must equal those of parsing the whole
// token list, however the token blocks fall.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shape.hpp"
#include "tesvo_lexer/lexer.hpp"
#include "tesvo_parser/parser.hpp"

namespace tesvo {
namespace {

std::string rep(std::string_view s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// The reference: every token scanned first, then one parse of the list.
ParseResult parse_whole_list(std::string_view source) {
    LexResult lex = tokenize(source);
    Parser parser(std::move(lex.tokens));
    ParseResult r;
    r.program = parse_program(parser);
    r.diagnostics = std::move(lex.errors);
    for (Diagnostic& d : parser.errors) r.diagnostics.push_back(std::move(d));
    return r;
}

void expect_same_parse(const std::string& source) {
    ParseResult streamed = parse_source(source);
    ParseResult whole = parse_whole_list(source);
    EXPECT_EQ(debug_string(streamed.program), debug_string(whole.program));
    EXPECT_EQ(test::describe(streamed.diagnostics), test::describe(whole.diagnostics));
}

struct StreamCase {
    const char* name;
    std::string source;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// A top-level item of about 80 tokens, with an fs-string and a stray `;`
// that is reported.
const std::string kItem =
    "func f(int a, double b = 1.5) -> int {\n  x = a * (b + 2) ** 2\n"
    "  if x > 3 { Console.println(fs\"v={x + 1}\"); } else { y = [1, 2, {\"k\": 3}] }\n}\n"
    "Vector<int> v = [1, 2, 3];\nforeach (int e in v) { s += e }\n";

const StreamCase kStreamCases[] = {
    {"ManySmallItems", rep(kItem, 200)},
    {"OneItemOverManyBlocks", "x = " + rep("1 + f(2, a[3]) * ", 3000) + "1\n" + kItem},
    {"LongElseIfChainAcrossBlocks", "if a { }" + rep(" else if b { x = 1 }", 2000) + " else { y = 2 }"},
    {"IndexedAssignRewindsInsideOneItem", rep("a[1][2].push(x)\nb[" + rep("1 + ", 400) + "1] += 2\n", 20)},
    {"LexerErrorsLate", rep(kItem, 100) + "x = 99999999999999999999\ny = \"open"},
    {"NestingOverflowAcrossBlocks", rep(kItem, 30) + "x = " + rep("(", 3000) + "1" + rep(")", 3000) + "\n" + kItem},
    {"StrayTokensAtTopLevel", rep("} ) ; case 1: catch (E e) { } ", 400)},
    {"DirectivesAndStructs",
     rep("#inject Math;\n#sys Console(clear);\nclass P { int x = 1\n init(self) { self.x = 2; } }\n", 300)},
    {"OpenAtEof", rep(kItem, 40) + "while x {\n  if y {\n    z = ("},
};

class Streaming : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Streaming, SameTreeAndDiagnosticsAsTheWholeList) { expect_same_parse(GetParam().source); }

INSTANTIATE_TEST_SUITE_P(Parser, Streaming, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Streaming, ExampleProgramsParseAlike) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TESVO_SOURCE_DIR "/examples")) {
        if (entry.path().extension() != ".tqs") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        SCOPED_TRACE(entry.path().string());
        expect_same_parse(text.str());
        ++files;
    }
    EXPECT_GT(files, 0u);
}

size_t index_depth(const Expr* e) {
    size_t depth = 0;
    while (const auto* ix = e->get_if<Expr::Index>()) {
        e = ix->target.get();
        ++depth;
    }
    return depth;
}

TEST(LongChains, IndexChainOfAnAssignmentCopiesAndFrees) {
    // `a[0][0]...[0] += 1` makes the target an index chain as long as the
    // input; copying it used to recurse once per index.
    std::string source = "a";
    source += rep("[0]", 100000);
    source += " += 1";
    ParseResult r = parse_source(source);
    EXPECT_TRUE(r.diagnostics.empty());
    const auto& assign = r.program.statements.at(0).as<Stmt::Assign>();
    EXPECT_EQ(assign.indices->size(), 100000u);
    EXPECT_EQ(index_depth(assign.value.as<Expr::Binary>().left.get()), 100000u);
    Program copy = r.program;
    const auto& copied = copy.statements.at(0).as<Stmt::Assign>();
    EXPECT_EQ(index_depth(copied.value.as<Expr::Binary>().left.get()), 100000u);
}

}  // namespace
}  // namespace tesvo
