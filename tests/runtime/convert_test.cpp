// cast_to_type and coerce_to_type with their exact messages, text parsing,
// default values, empty collections, the name predicates and the memory cap.
#include <gtest/gtest.h>

#include <cmath>

#include "tesvo_runtime/convert.hpp"
#include "tesvo_runtime/text.hpp"

namespace tesvo {
namespace {

Value I(int64_t i) { return Value::integer(i); }
Value D(double d) { return Value::float64(d); }
Value F(float f) { return Value::float32(f); }
Value S(const char* s) { return Value::string(s); }
Value C(char32_t c) { return Value::character(c); }
Value B(bool b) { return Value::boolean(b); }

// Expected: the debug form of the result, or "!" followed by the error message.
std::string outcome(Result<Value> r) {
    // A success and a failure both become one string, so a table row needs just one expected
    // column. The leading "!" keeps an error message from matching a debug form.
    if (r.ok()) return value_debug_form(r.value());
    return "!" + r.error().message;
}

// Numbers that do not fit are brought into range without an error: 1e40 becomes the largest int64,
// NaN becomes 0 and -3.9 loses its fraction to give -3. Text that does not fit is an error
// instead. 16777217 is 2^24 + 1, which a float cannot hold, so it rounds to 16777216. For char,
// 0x100000041 keeps its low 32 bits, 0x41, which is 'A', while a surrogate such as 0xD800 gives
// the null character. Names without a rule of their own, such as "short", return the argument
// unchanged.
TEST(Convert, CastToType) {
    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* expected;
    } cases[] = {
        {"int", {S(" 42 ")}, "Int(42)"},
        {"int", {S("+7")}, "Int(7)"},
        {"int", {S("12.5")}, "!No se pudo convertir '12.5' a int"},
        {"int", {S(" 1 2 ")}, "!No se pudo convertir ' 1 2 ' a int"},  // untrimmed in the message
        {"int", {S("99999999999999999999")}, "!No se pudo convertir '99999999999999999999' a int"},
        {"int", {S("-9223372036854775808")}, "Int(-9223372036854775808)"},
        {"int", {D(-3.9)}, "Int(-3)"},
        {"int", {D(NAN)}, "Int(0)"},
        {"int", {D(1e40)}, "Int(9223372036854775807)"},
        {"int", {C(U'A')}, "Int(65)"},
        {"int", {B(true)}, "Int(1)"},
        {"int", {Value::vector({})}, "!Conversión a int no válida"},
        {"int", {}, "!Conversión a int no válida"},
        {"float", {I(16777217)}, "Float(16777216.0)"},
        {"float", {D(0.1)}, "Float(0.1)"},
        {"float", {S(" 2.5 ")}, "Float(2.5)"},
        {"float", {S("abc")}, "!No se pudo convertir 'abc' a float"},
        {"float", {C(U'a')}, "!Conversión a float no válida"},
        {"float", {B(true)}, "!Conversión a float no válida"},
        {"double", {I(3)}, "Double(3.0)"},
        {"double", {F(0.5f)}, "Double(0.5)"},
        {"double", {S("1e400")}, "Double(inf)"},
        {"double", {S("-1e-400")}, "Double(-0.0)"},
        {"double", {S("")}, "!No se pudo convertir '' a double"},
        {"double", {Value()}, "!Conversión a double no válida"},
        {"char", {I(65)}, "Char('A')"},
        {"char", {I(-1)}, "Char('\\0')"},
        {"char", {I(0xD800)}, "Char('\\0')"},
        {"char", {I(0x100000041)}, "Char('A')"},  // the low 32 bits
        {"char", {S(" a")}, "Char(' ')"},
        {"char", {S("ñu")}, "Char('ñ')"},
        {"char", {S("")}, "!Entrada vacía para char"},
        {"char", {D(65.0)}, "!Conversión a char no válida"},
        {"bool", {S(" 2 ")}, "Bool(true)"},
        {"bool", {S("0")}, "Bool(false)"},
        {"bool", {S(" true ")}, "Bool(true)"},
        {"bool", {S(" yes ")}, "!No se pudo convertir 'yes' a bool"},  // trimmed in the message
        {"bool", {S("True")}, "!No se pudo convertir 'True' a bool"},
        {"bool", {I(-3)}, "Bool(true)"},
        {"bool", {D(1.0)}, "!Conversión a bool no válida"},
        {"string", {D(2.0)}, "String(\"2\")"},
        {"string", {Value::vector({S("a")})}, "String(\"[a]\")"},
        {"string", {}, "String(\"\")"},
        {"short", {D(3.7)}, "Double(3.7)"},
        {"unsigned", {I(-5)}, "Int(-5)"},
        {"long double", {S("x")}, "String(\"x\")"},
        {"Int", {S("1")}, "String(\"1\")"},  // names are case-sensitive
    };
    for (Case& c : cases) {
        // The arguments are moved into the call, so the row's list must not be used afterwards.
        // The failure message below prints the name alone for that reason.
        auto r = cast_to_type(c.name, std::move(c.args), 3);
        if (!r.ok()) {
            // Every failing row must carry the same code and kind, plus the line passed in as 3,
            // whatever its message says.
            EXPECT_EQ(r.error().code, "TQ12");
            EXPECT_EQ(r.error().kind, "ErrorValidacion");
            EXPECT_EQ(r.error().line, 3u);
        }
        EXPECT_EQ(outcome(std::move(r)), c.expected) << c.name;
    }
}

// The outermost dimension is the last argument: arr(arr(TypeKind::Int, 1), 2) is an array of two
// arrays that hold one int each.
SemaType arr(SemaType e, uint64_t n) { return SemaType::array(std::move(e), n); }

// Unlike cast_to_type, a pairing without a rule is no error here: the value passes through as it
// is, so a bool coerced to double stays a bool. Errors come from text that cannot be read and from
// a list whose length differs from that of a fixed array. A value that is no list becomes a
// default array, or an empty collection for the collection types. Sets and trees drop duplicates,
// and a tree also sorts: 3, 1 and 3.0 leave 1 and 3.
TEST(Convert, CoerceToType) {
    struct Case {
        Value v;
        SemaType ty;
        const char* expected;
    } cases[] = {
        {D(-2.9), TypeKind::Int, "Int(-2)"},
        {B(true), TypeKind::Int, "Int(1)"},
        {C(U'a'), TypeKind::Int, "Int(97)"},
        {S(" 5 "), TypeKind::Int, "Int(5)"},
        {S(" x "), TypeKind::Int, "!No se pudo interpretar ' x ' como int"},
        {Value(), TypeKind::Int, "Void"},
        {Value::vector({}), TypeKind::Int, "Vector([])"},
        {I(70000), TypeKind::Short, "Int(70000)"},
        {S("x"), TypeKind::ULong, "!No se pudo interpretar 'x' como entero"},
        {I(-1), TypeKind::UInt, "Int(-1)"},
        {I(1), TypeKind::Float, "Float(1.0)"},
        {D(0.1), TypeKind::Float, "Float(0.1)"},
        {D(1e300), TypeKind::Float, "Float(inf)"},
        {C(U'a'), TypeKind::Float, "Char('a')"},
        {S("nope"), TypeKind::Float, "!No se pudo interpretar 'nope' como float"},
        {F(0.5f), TypeKind::Double, "Double(0.5)"},
        {S(" -Infinity "), TypeKind::Double, "Double(-inf)"},
        {S("1,5"), TypeKind::Double, "!No se pudo interpretar '1,5' como double"},
        {B(false), TypeKind::Double, "Bool(false)"},
        {I(2), TypeKind::LongDouble, "Double(2.0)"},
        {S("2"), TypeKind::LongDouble, "String(\"2\")"},
        {S(" a"), TypeKind::Char, "Char('a')"},  // trimmed, unlike cast_to_type
        {S("  "), TypeKind::Char, "!Entrada vacía para char"},
        {I(65), TypeKind::Char, "Int(65)"},
        {Value(), TypeKind::String, "String(\"\")"},
        {D(1.5), TypeKind::String, "String(\"1.5\")"},
        {S(" false "), TypeKind::Bool, "Bool(false)"},
        {S(" 10 "), TypeKind::Bool, "Bool(true)"},
        {S(" si "), TypeKind::Bool, "!No se pudo interpretar 'si' como bool"},
        {I(1), TypeKind::Bool, "Int(1)"},
        {I(1), TypeKind::Void, "Int(1)"},
        {S("x"), TypeKind::Auto, "String(\"x\")"},
        {I(1), TypeKind::Unknown, "Int(1)"},
        {I(1), SemaType::structure("P"), "Int(1)"},
        {I(1), SemaType::error_type("ErrorIndice"), "Int(1)"},
        {Value::vector({I(1), I(2), I(3)}), arr(TypeKind::Int, 2),
         "!el arreglo fijo espera 2 elemento(s) y el literal tiene 3"},
        {Value(), arr(TypeKind::Int, 3), "Array([Int(0), Int(0), Int(0)])"},
        {S("x"), arr(TypeKind::Bool, 1), "Array([Bool(false)])"},
        {Value::vector({D(1.5), S("2")}), arr(TypeKind::Int, 2), "Array([Int(1), Int(2)])"},
        {Value::vector({S("z")}), arr(TypeKind::Int, 1), "!No se pudo interpretar 'z' como int"},
        {Value::vector({Value::vector({I(1)}), Value::vector({I(2), I(3)})}), arr(arr(TypeKind::Int, 1), 2),
         "!el arreglo fijo espera 1 elemento(s) y el literal tiene 2"},
        {Value::array({I(1)}), SemaType::of(TypeKind::Vector, TypeKind::Int), "Vector([Int(1)])"},
        {I(1), SemaType::of(TypeKind::Vector, TypeKind::Int), "Vector([])"},
        {Value::array({I(1)}), SemaType::of(TypeKind::Stack, TypeKind::Int), "Stack([])"},
        {Value::vector({I(1), I(2)}), SemaType::of(TypeKind::Stack, TypeKind::Int), "Stack([Int(1), Int(2)])"},
        {Value::vector({I(1), I(2)}), SemaType::of(TypeKind::Queue, TypeKind::Int), "Queue([Int(1), Int(2)])"},
        {Value::vector({I(1)}), SemaType::of(TypeKind::LinkedList, TypeKind::Int), "LinkedList([Int(1)])"},
        {Value::vector({I(1), I(1), I(2)}), SemaType::of(TypeKind::SetType, TypeKind::Int),
         "Set({Int(1), Int(2)})"},
        {Value::vector({I(3), I(1), D(3.0)}), SemaType::of(TypeKind::Tree, TypeKind::Int), "Tree({Int(1), Int(3)})"},
        // Elements of collections other than arrays are never converted.
        {Value::vector({S("1")}), SemaType::of(TypeKind::Vector, TypeKind::Int), "Vector([String(\"1\")])"},
        {Value::vector({}), SemaType::map(TypeKind::Int, TypeKind::Int), "Map({})"},
        {I(3), TypeKind::Trie, "Trie(TrieNode { children: {}, terminal: false })"},
        {I(3), SemaType::of(TypeKind::Graph, TypeKind::Int), "Graph(GraphVal { adj: {} })"},
        // Within a fixed array, the first failure in element order wins, depth
        // first, and a non-list element takes the default of its declared array type.
        {Value::vector({Value::vector({S("a")}), Value::vector({I(1), I(2)})}), arr(arr(TypeKind::Int, 1), 2),
         "!No se pudo interpretar 'a' como int"},
        {Value::vector({Value::vector({I(1), I(2)}), Value::vector({S("a")})}), arr(arr(TypeKind::Int, 1), 2),
         "!el arreglo fijo espera 1 elemento(s) y el literal tiene 2"},
        {Value::vector({I(5), Value::array({D(2.5), C(U'a')})}), arr(arr(TypeKind::Int, 2), 2),
         "Array([Array([Int(0), Int(0)]), Array([Int(2), Int(97)])])"},
        {Value::vector({Value::vector({}), Value::vector({})}), arr(arr(TypeKind::Int, 0), 2),
         "Array([Array([]), Array([])])"},
    };
    for (Case& c : cases) {
        // The text for the failure message is taken first, because the next statement moves the
        // value away.
        std::string before = value_debug_form(c.v);
        auto r = coerce_to_type(std::move(c.v), c.ty, 9);
        if (!r.ok()) {
            // Conversion failures use another code and kind than those of cast_to_type, so
            // programs can tell an implicit conversion from an explicit one.
            EXPECT_EQ(r.error().code, "TQ60");
            EXPECT_EQ(r.error().kind, "ErrorConversion");
            EXPECT_EQ(r.error().line, 9u);
        }
        EXPECT_EQ(outcome(std::move(r)), c.expected) << before << " as " << debug_string(c.ty);
    }
}

// The shortcuts the executors take before coerce_to_type: a value they say
// already fits must come back from coerce_to_type as the very same value
// (same kind, same payload), for every declared kind and value kind.
TEST(Convert, AlreadyFitsAgreesWithCoerceToType) {
    std::vector<Value> samples;
    // One empty value of every kind covers all pairings with the type kinds. The two samples added
    // below hold content, so a conversion that rebuilds or reads its input would show.
    for (int k = 0; k < kValueKindCount; ++k) samples.push_back(Value::empty_of(static_cast<ValueKind>(k)));
    samples.push_back(S(" 5 "));
    samples.push_back(Value::vector({I(1), I(2)}));
    for (int t = 0; t < kTypeKindCount; ++t) {
        // The type is built from its kind alone, with no element type, which is enough because the
        // shortcuts are compared for each kind.
        const SemaType ty(static_cast<TypeKind>(t));
        for (const Value& v : samples) {
            // already_fits may answer yes only where coerce_keeps does too, so it is the stricter
            // of the two.
            EXPECT_TRUE(!already_fits(v, ty) || coerce_keeps(v, ty));
            // Only a yes is a promise. Where coerce_keeps says no, the conversion may still return
            // the value unchanged, so nothing is checked for that pair.
            if (!coerce_keeps(v, ty)) continue;
            Result<Value> r = coerce_to_type(v, ty, 0);
            ASSERT_TRUE(r.ok()) << value_debug_form(v) << " as " << debug_string(ty);
            // Heap values are compared by payload identity, not by content: an equal copy would
            // fail, since skipping the conversion hands on the original. Other values are compared
            // by kind alone here.
            EXPECT_TRUE(r.value().kind() == v.kind() && (!v.is_heap() || r.value().same_payload(v)))
                << value_debug_form(v) << " as " << debug_string(ty) << " became " << value_debug_form(r.value());
        }
    }
    // The collections fit their own kinds, so parameters of those types skip the conversion.
    EXPECT_TRUE(coerce_keeps(Value::vector({}), SemaType::of(TypeKind::Vector, TypeKind::Int)));
    EXPECT_TRUE(coerce_keeps(Value::empty_of(ValueKind::Map), SemaType::map(TypeKind::String, TypeKind::Int)));
    // A vector given to a queue type has to be rebuilt as a queue, so this shortcut must refuse
    // it.
    EXPECT_FALSE(coerce_keeps(Value::vector({}), SemaType::of(TypeKind::Queue, TypeKind::Int)));
}

// A fixed array declared with as many dimensions as a value built at run time
// nests: coercing it must not take host stack per level.
TEST(Convert, DeeplyNestedArraysCoerceWithoutHostRecursion) {
    // With even 100 bytes of stack per level, recursion this deep would need 20 MB, more than
    // common default stack limits.
    constexpr int kDepth = 200000;
    auto nested = [](const char* leaf) {
        Value v = S(leaf);
        // Each round wraps the previous value in a new one-element vector, so the leaf ends up at
        // the innermost level.
        for (int i = 0; i < kDepth; ++i) v = Value::vector({std::move(v)});
        return v;
    };
    SemaType ty = TypeKind::Int;
    // The type grows in step with the value: one dimension of length 1 per level, with int at the
    // centre.
    for (int i = 0; i < kDepth; ++i) ty = arr(std::move(ty), 1);

    auto ok = coerce_to_type(nested("7"), ty, 2);
    ASSERT_TRUE(ok.ok()) << ok.error().message;
    // The result is walked down with a pointer in a loop, and only the leaf is turned into text,
    // so the check itself does not depend on printing a structure this deep.
    const Value* v = &ok.value();
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_TRUE(v->is(ValueKind::Array)) << i;
        ASSERT_EQ(v->as_list().size(), 1u);
        v = &v->as_list()[0];
    }
    EXPECT_EQ(value_debug_form(*v), "Int(7)");

    // The bad leaf sits at the innermost level, so the error has to come out through all 200000
    // levels with its message and line unchanged.
    auto bad = coerce_to_type(nested("z"), ty, 2);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), RuntimeError::make("TQ60", "ErrorConversion", "No se pudo interpretar 'z' como int", 2));
}

// Elements that are no list each take a default array; those share one payload
// until changed, so a few hundred of them cost one default, not hundreds.
TEST(Convert, DefaultFilledArrayElementsShareTheirPayload) {
    // Each of the 255 ints stands where an array of 2^20 ints is declared, so each is replaced by
    // a default array. Without sharing that would take 255 * 1048576 = 267386880 elements.
    std::vector<Value> items(255, I(1));
    auto r = coerce_to_type(Value::vector(std::move(items)), arr(arr(TypeKind::Int, 1 << 20), 255), 1);
    ASSERT_TRUE(r.ok());
    Value v = r.take_value();
    ASSERT_EQ(v.as_list().size(), 255u);
    EXPECT_EQ(v.as_list()[0].as_list().size(), size_t{1} << 20);
    // The count equals the number of elements, so all of them use one payload and nothing else
    // still holds a reference to it.
    EXPECT_EQ(v.as_list()[0].use_count(), 255u);
    // Mutable access has to separate element 3 from the shared payload before the write. Without
    // that step the write would show in all 255 elements, and element 2 would read 9 as well.
    v.list_mut()[3].list_mut()[0] = I(9);  // changing one leaves the others alone
    EXPECT_EQ(value_debug_form(v.as_list()[2].as_list()[0]), "Int(0)");
    EXPECT_EQ(value_debug_form(v.as_list()[3].as_list()[0]), "Int(9)");
}

TEST(Convert, TextParsing) {
    // An empty optional marks text that must be rejected. Surrounding white space is dropped,
    // including the multibyte spaces around "8", but white space inside the number is not. Digits
    // must be ASCII, and the range check is exact: 9223372036854775807 passes and one more fails.
    struct IntCase {
        const char* text;
        std::optional<int64_t> value;
    } ints[] = {
        {"0", 0}, {"-0", 0}, {"+12", 12}, {"\t 7\n", 7}, {"\xC2\xA0" "8\xE3\x80\x80", 8},
        {"9223372036854775807", INT64_MAX}, {"9223372036854775808", std::nullopt},
        {"", std::nullopt}, {"+", std::nullopt}, {"1_000", std::nullopt}, {"1 0", std::nullopt},
        {"0x10", std::nullopt}, {"1.0", std::nullopt}, {"--1", std::nullopt}, {"١", std::nullopt},
    };
    for (const IntCase& c : ints) EXPECT_EQ(parse_int_text(c.text), c.value) << c.text;

    // Exponents beyond the range are accepted: 1e999 gives infinity and 1e-999 gives zero. Leading
    // zeros must not count towards the size of the number, so the long run of zeros before 1e-5
    // changes nothing. Hexadecimal forms, suffixes and half-written exponents are rejected.
    struct FloatCase {
        const char* text;
        std::optional<double> value;
    } floats[] = {
        {".5", 0.5}, {"5.", 5.0}, {"+1e3", 1000.0}, {"1E-2", 0.01}, {"-2.5e+1", -25.0},
        {"INF", INFINITY}, {"-infinity", -INFINITY}, {"1e999", INFINITY}, {"-1e999", -INFINITY},
        {"1e-999", 0.0}, {"0e999", 0.0}, {"000000000000000000000000000000000001e-5", 1e-5},
        {".", std::nullopt}, {"e5", std::nullopt}, {"1e", std::nullopt}, {"1e+", std::nullopt},
        {"0x1p3", std::nullopt}, {"nan(1)", std::nullopt}, {"infin", std::nullopt}, {"1.5f", std::nullopt},
        {"1,5", std::nullopt}, {"+-1", std::nullopt}, {"", std::nullopt},
    };
    for (const FloatCase& c : floats) EXPECT_EQ(parse_double_text(c.text), c.value) << c.text;
    // NaN is unequal to itself, so it cannot be a row of the table above and needs its own check.
    EXPECT_TRUE(std::isnan(*parse_double_text(" NaN ")));
    // The last float case lies just above 1 + 2^-24, the midpoint between 1 and the next float.
    // Reading it as a double first would round it to exactly that midpoint, and the second
    // rounding would then give 1.0 instead of the next float up.
    EXPECT_EQ(parse_float_text("0.1"), 0.1f);
    EXPECT_EQ(parse_float_text("1e39"), INFINITY);
    EXPECT_EQ(parse_float_text("1e-50"), 0.0f);
    // The float result is rounded once, from the text, not through a double.
    EXPECT_EQ(parse_float_text("1.00000005960464477539062500001"), 1.00000011920928955078125f);
    // Only the ends are trimmed; the space between "a" and "b" stays.
    EXPECT_EQ(trim_unicode_space("\xE2\x80\x83 a b\xE2\x80\xA8"), "a b");
    EXPECT_EQ(trim_unicode_space("\xE2\x80"), "\xE2\x80");  // a truncated sequence is no space
}

// Numbers, text and collections start as zero or empty, while structures, error types and auto
// have no default of their own and give void. A fixed array is filled to its declared length at
// every dimension.
TEST(Convert, DefaultValues) {
    struct Case {
        SemaType ty;
        const char* expected;
    } cases[] = {
        {TypeKind::Int, "Int(0)"},           {TypeKind::ULong, "Int(0)"},
        {TypeKind::Float, "Float(0.0)"},     {TypeKind::LongDouble, "Double(0.0)"},
        {TypeKind::Char, "Char('\\0')"},     {TypeKind::String, "String(\"\")"},
        {TypeKind::Bool, "Bool(false)"},     {TypeKind::Auto, "Void"},
        {SemaType::structure("P"), "Void"}, {SemaType::error_type("Error"), "Void"},
        {arr(arr(TypeKind::Int, 2), 2), "Array([Array([Int(0), Int(0)]), Array([Int(0), Int(0)])])"},
        {arr(TypeKind::String, 0), "Array([])"},
        {SemaType::of(TypeKind::Queue, TypeKind::Int), "Queue([])"},
        {SemaType::map(TypeKind::String, TypeKind::Int), "Map({})"},
        {SemaType::of(TypeKind::Tree, TypeKind::Int), "Tree({})"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(default_value(c.ty)), c.expected) << debug_string(c.ty);

    // The nested defaults are separate values.
    auto r = default_value(arr(arr(TypeKind::Int, 2), 2));
    ASSERT_TRUE(r.ok());
    Value v = r.take_value();
    // The write goes through two levels of mutable access. If the inner arrays shared storage that
    // was not separated first, the second row would show the 5 too.
    v.list_mut()[0].list_mut()[0] = I(5);
    EXPECT_EQ(value_to_display(v), "[[5, 0], [0, 0]]");
}

TEST(Convert, HugeArraysFailWithACatchableMemoryError) {
    const RuntimeError expected = RuntimeError::make("TQ92", "ErrorMemoria",
                                                     "Memoria insuficiente para crear la colección", 4);
    // The limit applies to the product of the dimensions, not to each one alone. The last type
    // asks for 2^20 * 2^9 = 536870912 elements although neither factor is large, and UINT64_MAX *
    // 3 does not fit in 64 bits, so the product itself must not be trusted to hold the true total.
    SemaType cases[] = {
        arr(TypeKind::Int, 1000000000000ULL),
        arr(arr(arr(TypeKind::Int, 1000000), 1000000), 1000000),
        arr(arr(TypeKind::Int, UINT64_MAX), 3),
        arr(arr(TypeKind::Int, 1ULL << 20), 1ULL << 9),
    };
    for (const SemaType& t : cases) {
        auto d = default_value(t, 4);
        ASSERT_FALSE(d.ok()) << debug_string(t);
        EXPECT_EQ(d.error(), expected);
        // A void value is no list, so coercion falls back to the default array and has to report
        // the same memory error, not its own conversion error.
        auto c = coerce_to_type(Value(), t, 4);
        ASSERT_FALSE(c.ok());
        EXPECT_EQ(c.error(), expected);
    }
    // A zero dimension anywhere makes the total zero.
    EXPECT_TRUE(default_value(arr(arr(TypeKind::Int, 1ULL << 40), 0)).ok());
    // 65536 elements stay below the limit, so ordinary large arrays still work.
    EXPECT_TRUE(default_value(arr(TypeKind::Int, 1ULL << 16)).ok());
}

TEST(Convert, EmptyCollectionsAndNames) {
    const char* names[] = {"Vector", "Stack", "Queue", "LinkedList", "Set", "Map", "Tree", "Trie", "Graph"};
    for (const char* n : names) {
        EXPECT_TRUE(is_collection_type_name(n)) << n;
        Value v = empty_collection(n);
        // The name of the resulting kind must be the name asked for, so the two mappings cannot
        // drift apart.
        EXPECT_STREQ(value_kind_name(v.kind()), n);
        EXPECT_FALSE(is_primitive_type_name(n));
    }
    // An unknown name gives void instead of an error. "Array" is refused because a fixed array
    // needs a length, and "vector" because the case differs.
    EXPECT_TRUE(empty_collection("Array").is_void());
    EXPECT_TRUE(empty_collection("vector").is_void());
    EXPECT_FALSE(is_collection_type_name("Array"));
    const char* prims[] = {"int",  "short",  "long", "long long", "unsigned", "unsigned int",
                           "unsigned long", "float", "double", "char", "bool", "string"};
    for (const char* n : prims) EXPECT_TRUE(is_primitive_type_name(n)) << n;
    // "long double" is outside this list even though it exists as a type kind, so callers cannot
    // use the predicate to cover every numeric type.
    EXPECT_FALSE(is_primitive_type_name("long double"));
    EXPECT_FALSE(is_primitive_type_name("Int"));
    EXPECT_FALSE(is_primitive_type_name(""));
}

}  // namespace
}  // namespace tesvo
