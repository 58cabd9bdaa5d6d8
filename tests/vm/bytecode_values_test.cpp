// The machine's value helpers: the zero of a declared type and the constant
// of a literal expression (struct field initialisers and parameter defaults).
#include <gtest/gtest.h>

#include <string>

#include "bytecode_test_support.hpp"
#include "tesvo_vm/vm_values.hpp"

namespace tesvo {
namespace {

// The integer kinds share Int(0), and LongDouble falls together with Double. Structs, errors and
// fixed arrays give Void, so a caller that needs a real struct or array has to build it from more
// than the type tag.
TEST(BytecodeValues, DefaultValueForEveryTypeKind) {
    const struct {
        SemaType ty;
        const char* form;
    } cases[] = {
        {TypeKind::Int, "Int(0)"},
        {TypeKind::Short, "Int(0)"},
        {TypeKind::Long, "Int(0)"},
        {TypeKind::LongLong, "Int(0)"},
        {TypeKind::UInt, "Int(0)"},
        {TypeKind::ULong, "Int(0)"},
        {TypeKind::Float, "Float(0.0)"},
        {TypeKind::Double, "Double(0.0)"},
        {TypeKind::LongDouble, "Double(0.0)"},
        {TypeKind::Char, "Char('\\0')"},
        {TypeKind::String, "String(\"\")"},
        {TypeKind::Bool, "Bool(false)"},
        {TypeKind::Void, "Void"},
        {TypeKind::Auto, "Void"},
        {TypeKind::Unknown, "Void"},
        {SemaType::structure("P"), "Void"},
        {SemaType::error_type("ErrorIndice"), "Void"},
        {SemaType::array(TypeKind::Int, 3), "Void"},
    };
    for (const auto& c : cases) EXPECT_EQ(value_debug_form(default_value_for_tag(c.ty)), c.form) << debug_string(c.ty);
    const struct {
        TypeKind kind;
        ValueKind value;
    } collections[] = {
        {TypeKind::Vector, ValueKind::Vector}, {TypeKind::Stack, ValueKind::Stack},
        {TypeKind::Queue, ValueKind::Queue},   {TypeKind::SetType, ValueKind::Set},
        {TypeKind::MapType, ValueKind::Map},   {TypeKind::LinkedList, ValueKind::LinkedList},
        {TypeKind::Tree, ValueKind::Tree},     {TypeKind::Trie, ValueKind::Trie},
        {TypeKind::Graph, ValueKind::Graph},
    };
    // Each collection kind must give its own empty value. Comparing with empty_of keeps the two
    // ways of making an empty collection in agreement.
    for (const auto& c : collections) {
        const Value v = default_value_for_tag(SemaType::of(c.kind, TypeKind::Int));
        EXPECT_EQ(v.kind(), c.value) << type_kind_name(c.kind);
        EXPECT_EQ(value_debug_form(v), value_debug_form(Value::empty_of(c.value))) << type_kind_name(c.kind);
    }
    // Built from the bare kind, without an element type, which must work as well. The root has no
    // children and is not marked as the end of a word.
    const Value trie = default_value_for_tag(TypeKind::Trie);
    EXPECT_TRUE(trie.as_trie().children.empty());
    EXPECT_FALSE(trie.as_trie().terminal);
}

// The initialiser of `x` in `auto x = <source>;`, as the parser gives it.
Expr initialiser(const std::string& source) {
    ParseResult parsed = parse_source("auto x = " + source + ";\n");
    // EXPECT is used because ASSERT can only return from a void function. If the list is empty,
    // at(0) below throws rather than reading outside it.
    EXPECT_EQ(parsed.program.statements.size(), 1u) << source;
    // Returns a copy, since the parsed tree is destroyed when this function ends.
    return *parsed.program.statements.at(0).as<Stmt::VarDecl>().init;
}

TEST(BytecodeValues, LiteralToValueTakesOnlyLiterals) {
    // Parentheses are looked through, also inside lists. Repeated set elements collapse, and a
    // repeated map key keeps the last value, so `{"a": 1, "a": 2}` gives 2. One non-literal at any
    // depth, as in `[1, y]`, refuses the whole expression, and `-1` is refused because it is an
    // operator applied to 1.
    const struct {
        const char* source;
        const char* form;  // nullptr: not a literal
    } cases[] = {
        {"7", "Int(7)"},
        {"2.5f", "Float(2.5)"},
        {"2.5", "Double(2.5)"},
        {"'a'", "Char('a')"},
        {"\"hola\"", "String(\"hola\")"},
        {"true", "Bool(true)"},
        {"(((3)))", "Int(3)"},
        {"[1, (2), 3]", "Vector([Int(1), Int(2), Int(3)])"},
        {"[]", "Vector([])"},
        {"{1, 1, 2}", "Set({Int(1), Int(2)})"},
        {"{\"a\": 1, \"a\": 2}", "Map({String(\"a\"): Int(2)})"},
        {"[[1], [2]]", "Vector([Vector([Int(1)]), Vector([Int(2)])])"},
        {"-1", nullptr},
        {"2 * 3", nullptr},
        {"y", nullptr},
        {"[1, y]", nullptr},
        {"{\"a\": y}", nullptr},
        {"{y: 1}", nullptr},
        {"true => 1 <--> 2", nullptr},
        {"fs\"a\"", nullptr},
        {"f()", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<Value> v = literal_to_value(initialiser(c.source));
        if (!c.form) {
            // The message is only evaluated when the check fails, that is when v holds a value, so
            // the dereference does not touch an empty optional.
            EXPECT_FALSE(v.has_value()) << c.source << " gave " << value_debug_form(*v);
            continue;
        }
        ASSERT_TRUE(v.has_value()) << c.source;
        EXPECT_EQ(value_debug_form(*v), c.form) << c.source;
    }
}

// The result is all or nothing: a list of values as long as the input, or no value, but not a
// partial list.
TEST(BytecodeValues, ConstantsToValuesStopsAtTheFirstNonLiteral) {
    std::vector<Expr> exprs;
    for (const char* s : {"1", "\"b\"", "(true)"}) exprs.push_back(initialiser(s));
    const auto all = constants_to_values(exprs);
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ(value_debug_form((*all)[2]), "Bool(true)");
    // Put in the middle, between literals, so the refusal cannot depend on the bad expression
    // being first or last.
    exprs.insert(exprs.begin() + 1, initialiser("-2"));
    EXPECT_FALSE(constants_to_values(exprs).has_value());
    // An empty list succeeds with no values, which callers must keep apart from a refusal.
    EXPECT_TRUE(constants_to_values({}).has_value());
}

}  // namespace
}  // namespace tesvo
