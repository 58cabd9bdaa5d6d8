// Copying and freeing syntax trees: deep copies are equal and independent,
// and chains far deeper than any host stack allows copy and free through
// every kind of child link.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tesvo_ast/ast.hpp"

namespace tesvo {
namespace {

Expr num(int64_t v) { return Expr::IntLit{v, Span{1, 1, 1}}; }

// One level of a chain: wraps `inner` in a node of one kind.
using Wrap = std::function<Expr(Expr inner)>;

struct ChainCase {
    const char* name;
    Wrap wrap;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

const Span kSp{2, 3, 1};

const ChainCase kChains[] = {
    {"UnaryOperand", [](Expr e) { return Expr::Unary{UnaryOp::Neg, std::move(e), kSp}; }},
    {"BinaryLeft", [](Expr e) { return Expr::Binary{BinaryOp::Add, std::move(e), num(1), kSp}; }},
    {"BinaryRight", [](Expr e) { return Expr::Binary{BinaryOp::Pow, num(2), std::move(e), kSp}; }},
    {"TernaryElse", [](Expr e) { return Expr::Ternary{num(1), num(2), std::move(e), kSp}; }},
    {"Group", [](Expr e) { return Expr::Group{std::move(e), kSp}; }},
    {"InputPrompt", [](Expr e) { return Expr::InputCall{ConsoleInput{std::move(e), kSp}, kSp}; }},
    {"FStringPart",
     [](Expr e) {
         Expr::FString fs{{}, kSp};
         fs.parts.push_back(FStringPart{false, "t", ExprPtr(), Span{}});
         fs.parts.push_back(FStringPart{true, "", std::move(e), kSp});
         return fs;
     }},
    {"CallCallee", [](Expr e) { return Expr::Call{std::move(e), {}, kSp}; }},
    {"CallArgument",
     [](Expr e) {
         std::vector<Expr> args;
         args.push_back(num(0));
         args.push_back(std::move(e));
         return Expr::Call{ExprPtr(Expr(Expr::Var{"f", kSp})), std::move(args), kSp};
     }},
    {"MemberTarget", [](Expr e) { return Expr::Member{std::move(e), "m", kSp}; }},
    {"IndexTarget", [](Expr e) { return Expr::Index{std::move(e), num(0), kSp}; }},
    {"ListItem",
     [](Expr e) {
         Expr::CollectionLit lit{{}, {}, false, kSp};
         lit.items.push_back(std::move(e));
         return lit;
     }},
    {"MapValue",
     [](Expr e) {
         Expr::CollectionLit lit{{}, {}, true, kSp};
         lit.entries.emplace_back(Expr::StringLit{"k", kSp}, std::move(e));
         return lit;
     }},
};

// Builds the chain bottom-up, so building it needs no recursion.
Expr chain(const Wrap& wrap, size_t depth) {
    Expr e = Expr::Var{"leaf", kSp};
    for (size_t i = 0; i < depth; ++i) e = wrap(std::move(e));
    return e;
}

class DeepChains : public ::testing::TestWithParam<ChainCase> {};

TEST_P(DeepChains, CopiesEqualAcrossTheRecursionLimit) {
    // Deep enough that the copy switches from recursion to its worklist.
    Expr original = chain(GetParam().wrap, 2000);
    Expr copy = original;
    EXPECT_EQ(debug_string(copy), debug_string(original));
    Expr assigned = num(7);
    assigned = copy;
    EXPECT_EQ(debug_string(assigned), debug_string(original));
}

TEST_P(DeepChains, FarTooDeepToRecurseCopiesAndFrees) {
    Expr original = chain(GetParam().wrap, 200000);
    {
        Expr copy = original;
        Expr moved = std::move(copy);
        copy = std::move(moved);  // the old value of `copy` is freed here
    }
    std::vector<Expr> list;
    list.push_back(original);
    list.push_back(std::move(original));
}

INSTANTIATE_TEST_SUITE_P(Tree, DeepChains, ::testing::ValuesIn(kChains),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TreeCopy, CopiesAreIndependent) {
    Expr original = Expr::Call{ExprPtr(Expr(Expr::Var{"f", kSp})), {}, kSp};
    original.as<Expr::Call>().args.push_back(Expr::StringLit{"abc", kSp});
    original.as<Expr::Call>().callee->as<Expr::Var>().sym = 9;
    Expr copy = original;
    copy.as<Expr::Call>().args[0].as<Expr::StringLit>().value = "changed";
    copy.as<Expr::Call>().callee->as<Expr::Var>().name = "g";
    EXPECT_EQ(original.as<Expr::Call>().args[0].as<Expr::StringLit>().value, "abc");
    EXPECT_EQ(original.as<Expr::Call>().callee->as<Expr::Var>().name, "f");
    EXPECT_EQ(copy.as<Expr::Call>().callee->as<Expr::Var>().sym, 9u);
}

TEST(TreeCopy, DeepStatementNestingCopiesAndFrees) {
    // Statement lists nested far deeper than the parser allows, with
    // expressions inside: freed without deep recursion, copied while shallow.
    Stmt s = Stmt::ExprStmt{num(1)};
    for (int i = 0; i < 200000; ++i) {
        Stmt::While w{Expr::Var{"c", kSp}, {}, kSp};
        w.body.push_back(std::move(s));
        w.body.push_back(Stmt::Break{kSp});
        s = std::move(w);
    }
    Stmt shallow = Stmt::Try{};
    shallow.as<Stmt::Try>().body.push_back(Stmt::ExprStmt{chain(kChains[0].wrap, 3000)});
    Stmt copy = shallow;
    EXPECT_EQ(debug_string(copy), debug_string(shallow));
}

}  // namespace
}  // namespace tesvo
