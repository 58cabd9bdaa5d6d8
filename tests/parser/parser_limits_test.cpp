// Limits: deeply nested input ends with one nesting diagnostic instead of
// exhausting the stack, long chains parse without recursion, and parsing
// time grows linearly with the input.
#include <gtest/gtest.h>

#include <string>

#include "shape.hpp"
#include "tesvo_parser/parser.hpp"

namespace tesvo {
namespace {

// Feeds generated sources of extreme size to parse_source and checks how the parse ends.
// DeepNesting runs a table of inputs that go far beyond the 256 levels named in kNestingMessage
// and expects a single report for each. The LongChains tests are the counterpart: input that is
// long without being nested has to be read to its end. Several tests also copy the result, because
// a tree whose copy or destructor recursed once per level could overflow the stack even after a
// successful parse.
constexpr size_t kDeep = 100000;
// Matched by exact text, so a change of wording or of the limit makes nesting_reports return 0 and
// the DeepNesting cases fail.
const std::string kNestingMessage = "anidamiento demasiado profundo (máximo 256 niveles)";

std::string rep(std::string_view s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

size_t nesting_reports(const std::vector<Diagnostic>& diags) {
    size_t n = 0;
    for (const Diagnostic& d : diags)
        if (d.message == kNestingMessage) ++n;
    return n;
}

struct DeepCase {
    const char* name;
    std::string source;
    // Balanced inputs recover completely: the nesting report is the only
    // diagnostic.
    bool only_diagnostic;
};

void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

class DeepNesting : public ::testing::TestWithParam<DeepCase> {};

TEST_P(DeepNesting, OneReportNoCrash) {
    const DeepCase& c = GetParam();
    ParseResult r = parse_source(c.source);
    // Zero would mean that the limit did not act; more than one, that the parser reported again
    // while unwinding or on the rest of the input.
    EXPECT_EQ(nesting_reports(r.diagnostics), 1u);
    if (c.only_diagnostic && r.diagnostics.size() != 1) {
        std::vector<std::string> all = test::describe(r.diagnostics);
        ADD_FAILURE() << r.diagnostics.size() << " diagnostics, the second: " << all.at(1);
    }
    Program copy = r.program;  // copying and freeing the cut tree must not recurse deeply either
    EXPECT_EQ(copy.statements.size(), r.program.statements.size());
}

// Block i is indented by i spaces, so each header is one column deeper than its parent. The source
// grows with the square of n: 3000 levels need about 4.5 million spaces, and kDeep levels would
// need about 5 billion.
std::string colon_blocks(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += std::string(i, ' ') + "if x:\n";
    return s + std::string(n, ' ') + "y = 1\n";
}

// OpenVectorTypes is the one entry that tolerates further diagnostics. Prefix, postfix and
// right-associative chains count as nesting too, such as a.b.b or 2 ** 2 ** 2, while a
// left-associative chain like 1+1+1 does not, as LongChains shows. The name of a new entry has to
// be unique and alphanumeric, since it becomes part of the test name.
const DeepCase kDeepCases[] = {
    {"Parens", "x = " + rep("(", kDeep) + "1" + rep(")", kDeep), true},
    {"OpenParens", "x = " + rep("(", kDeep), true},
    {"Brackets", "x = " + rep("[", kDeep) + rep("]", kDeep), true},
    {"Braces", "x = " + rep("{", kDeep) + rep("}", kDeep), true},
    {"OpenBraces", "x = " + rep("{", kDeep), true},
    {"Calls", "x = " + rep("f(", kDeep) + rep(")", kDeep), true},
    {"ConsoleInputs", "x = " + rep("Console.input(", kDeep) + rep(")", kDeep), true},
    {"IndexTargets", "a" + rep("[", kDeep) + rep("]", kDeep) + " = 1", true},
    {"BraceBlocks", rep("if x {\n", kDeep) + rep("}\n", kDeep), true},
    {"OpenBraceBlocks", rep("while x {\n", kDeep), true},
    {"DoBlocks", rep("do {", kDeep) + rep("} while x ", kDeep), true},
    {"TryBlocks", rep("try { ", kDeep) + rep("} ", kDeep), true},
    {"Switches", rep("switch x { case 1: ", kDeep) + rep("}", kDeep), true},
    {"ColonBlocks", colon_blocks(3000), true},
    {"VectorTypes", rep("Vector<", kDeep) + "int" + rep(">", kDeep) + " v;", true},
    {"OpenVectorTypes", rep("Vector<", kDeep), false},
    {"MapTypes", rep("Map<int, ", kDeep) + "int" + rep(">", kDeep) + " m;", true},
    {"TrieTypes", rep("Trie<", kDeep) + "int" + rep(">", kDeep) + " t;", true},
    {"Negations", "x = " + rep("- ", kDeep) + "1", true},
    {"Nots", "x = " + rep("!", kDeep) + "b", true},
    {"PowerChain", "x = " + rep("2 ** ", kDeep) + "2", true},
    {"TernaryElseChain", "x = " + rep("c => a <--> ", kDeep) + "b", true},
    {"TernaryThenChain", "x = " + rep("c => ", kDeep) + "a" + rep(" <--> b", kDeep), true},
    {"MemberChain", "x = a" + rep(".b", kDeep), true},
    {"CallChain", "x = f" + rep("()", kDeep), true},
    {"IndexChain", "x = a" + rep("[0]", kDeep), true},
    {"IncrementChain", "x = a" + rep("++", kDeep), true},
    {"NestedFStrings", "x = " + rep("fs\"{", 1000) + "1" + rep("}\"", 1000), true},
    {"FieldInitializer", "class A { int x = " + rep("(", kDeep) + "1" + rep(")", kDeep) + " }", true},
};
INSTANTIATE_TEST_SUITE_P(Parser, DeepNesting, ::testing::ValuesIn(kDeepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NestingLimit, ExactlyAtTheLimit) {
    ParseResult at = parse_source("x = " + rep("(", kMaxNesting) + "1" + rep(")", kMaxNesting));
    EXPECT_TRUE(at.diagnostics.empty());
    ParseResult past = parse_source("x = " + rep("(", kMaxNesting + 1) + "1" + rep(")", kMaxNesting + 1));
    ASSERT_EQ(past.diagnostics.size(), 1u);
    // Four characters precede the parentheses, so number k is in column 4 + k. The first one over
    // the limit is number kMaxNesting + 1, hence column 5 + kMaxNesting, which is 261 for a limit
    // of 256.
    EXPECT_EQ(test::pos(past.diagnostics[0].span), "1:" + std::to_string(5 + kMaxNesting) + "+1");
    EXPECT_EQ(past.diagnostics[0].code, ErrorCode::TQ90);
    // The cut group leaves a placeholder; everything around it is kept.
    ParseResult around = parse_source("x = " + rep("(", 300) + "1" + rep(")", 300) + " + 2\ny = 3");
    EXPECT_EQ(around.diagnostics.size(), 1u);
    ASSERT_EQ(around.program.statements.size(), 2u);
    EXPECT_TRUE(around.program.statements[0].as<Stmt::Assign>().value.is<Expr::Binary>());
}

// Neither part exceeds the limit alone. 50 blocks plus 200 parentheses make 250 levels and pass;
// 60 plus 200 make 260 and give the one report.
TEST(NestingLimit, BlocksAndExpressionsShareTheCounter) {
    std::string inner = "x = " + rep("(", 200) + "1" + rep(")", 200);
    ParseResult shallow = parse_source(rep("if a {", 50) + inner + rep("}", 50));
    EXPECT_TRUE(shallow.diagnostics.empty());
    ParseResult deep = parse_source(rep("if a {", 60) + inner + rep("}", 60));
    EXPECT_EQ(deep.diagnostics.size(), 1u);
    EXPECT_EQ(nesting_reports(deep.diagnostics), 1u);
}

TEST(LongChains, MillionTermSumIsALeftSpine) {
    ParseResult r = parse_source("x = " + rep("1+", 1000000) + "1");
    EXPECT_TRUE(r.diagnostics.empty());
    const Expr* e = &r.program.statements.at(0).as<Stmt::Assign>().value;
    size_t depth = 0;
    // Each step removes the rightmost addition, so 1000001 terms give 1000000 steps. A loop is
    // needed here, as a recursive walk could overflow the stack itself.
    while (const auto* b = e->get_if<Expr::Binary>()) {
        EXPECT_TRUE(b->right->is<Expr::IntLit>());
        e = b->left.get();
        ++depth;
    }
    EXPECT_EQ(depth, 1000000u);
    Program copy = r.program;
    EXPECT_EQ(copy.statements.size(), 1u);
}

TEST(LongChains, MixedPrecedenceChain) {
    ParseResult r = parse_source("x = " + rep("1*2-3<4||", 100000) + "1");
    EXPECT_TRUE(r.diagnostics.empty());
    const auto& top = r.program.statements.at(0).as<Stmt::Assign>().value.as<Expr::Binary>();
    EXPECT_EQ(top.op, BinaryOp::Or);
    // The top node has the final 1 on its right, so the last complete group, 1*2-3<4, is the right
    // operand of the Or one level below.
    EXPECT_EQ(test::shape(*top.left->as<Expr::Binary>().right), "Lt(Sub(Mul(1, 2), 3), 4)");
}

TEST(LongChains, ElseIfChain) {
    ParseResult r = parse_source("if a { }" + rep(" else if b { x = 1 }", kDeep) + " else { y = 2 }");
    EXPECT_TRUE(r.diagnostics.empty());
    const Stmt* s = &r.program.statements.at(0);
    size_t links = 0;
    while (true) {
        const auto& node = s->as<Stmt::If>();
        ASSERT_TRUE(node.else_body.has_value());
        const Stmt& next = node.else_body->at(0);
        if (!next.is<Stmt::If>()) {
            EXPECT_EQ(test::shape(next), "Assign(y = 2)");
            break;
        }
        s = &next;
        ++links;
    }
    EXPECT_EQ(links, kDeep);
    Program copy = r.program;
    EXPECT_EQ(copy.statements.size(), 1u);
}

// An opening brace starts no statement, so nothing nests here: each one is reported once and
// passed over, which gives kDeep diagnostics.
TEST(LongChains, StrayTokensAreLinear) {
    ParseResult r = parse_source(rep("{", kDeep));
    EXPECT_EQ(r.diagnostics.size(), kDeep);
}

// A large program of ordinary statements parses whole, without diagnostics
// (how its time grows with size is measured by bench/frontend_bench).
TEST(LargeInput, ManyOrdinaryStatementsParseWhole) {
    const std::string unit =
        "int x = 1 + 2 * y\nif x > 2 { Console.println(fs\"v={x}\") } else { x = f(x, [1, 2]) }\n"
        "a[i] += 3\nforeach (v in xs) { s = s + v }\n";
    ParseResult r = parse_source(rep(unit, 20000));
    EXPECT_TRUE(r.diagnostics.empty());
    EXPECT_EQ(r.program.statements.size(), 4u * 20000u);
}

}  // namespace
}  // namespace tesvo
