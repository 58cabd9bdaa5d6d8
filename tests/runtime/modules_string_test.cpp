// The string module on ASCII and non-ASCII text: lengths, full case mappings
// with the final sigma, White_Space trimming, split, contains, startsWith.
#include <gtest/gtest.h>

#include "tesvo_runtime/interpreter.hpp"
#include "tesvo_runtime/modules.hpp"
#include "tesvo_runtime/text.hpp"
#include "tesvo_runtime/unicode_case.hpp"

namespace tesvo {
namespace {

Value S(const char* v) { return Value::string(v); }

// This is for functions that must return a String. A result of another kind is recorded as a
// failure and becomes an empty text, so that as_string is not called on it.
std::string call_text(const char* fn, std::vector<Value> args) {
    Interpreter interp;
    Result<Value> r = interp.call_module_function("string", fn, std::move(args), 1);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.value().kind(), ValueKind::String) << fn;
    return r.value().is(ValueKind::String) ? r.value().as_string() : std::string();
}

// This one leaves the kind to the caller, for functions that return an Int, a Bool or a Vector.
// Each call uses a new interpreter, as these functions need nothing from earlier calls.
Value call(const char* fn, std::vector<Value> args) {
    Interpreter interp;
    Result<Value> r = interp.call_module_function("string", fn, std::move(args), 1);
    EXPECT_TRUE(r.ok());
    return r.ok() ? r.take_value() : Value();
}

TEST(StringModule, CaseMappings) {
    struct Row {
        const char* fn;
        const char* in;
        const char* out;
    };
    // Mapping can change the number of characters: ß becomes SS and ﬃ becomes FFI. A capital sigma
    // turns into ς when a letter comes before it and none after it, and into σ otherwise.
    // Characters such as the apostrophe are passed over in that search, but a space ends it, so
    // each word in "ΟΔΟΣ ΟΔΟΣ." gets its own final ς.
    const std::vector<Row> rows = {
        {"uppercase", "ñandú", "ÑANDÚ"},
        {"mayusculas", "straße", "STRASSE"},
        {"uppercase", "ﬃ", "FFI"},
        {"uppercase", "ŉ", "ʼN"},
        {"uppercase", "ΐ", "\u0399\u0308\u0301"},  // one letter, three after mapping
        {"uppercase", "ǅ", "Ǆ"},
        {"uppercase", "123 ¿qué?", "123 ¿QUÉ?"},
        {"uppercase", "", ""},
        {"lowercase", "ÀÉÎ Ñ", "àéî ñ"},
        {"minusculas", "İ", "i̇"},  // i followed by a combining dot
        {"lowercase", "ΟΔΟΣ", "οδος"},
        {"lowercase", "ΟΔΟΣ ΟΔΟΣ.", "οδος οδος."},
        {"lowercase", "Σ", "σ"},           // no letter before: not final
        {"lowercase", "ΣΑ", "σα"},
        {"lowercase", "ΑΣΑ", "ασα"},       // inside a word
        {"lowercase", "ΑΣ'", "ας'"},       // an apostrophe after is skipped
        {"lowercase", "Α'Σ", "α'ς"},       // and before
        {"lowercase", "ΑΣ'Α", "ασ'α"},     // a letter after the apostrophe
        {"lowercase", "ǅ", "ǆ"},
        {"lowercase", "ＡＢＣ", "ａｂｃ"},
        {"lowercase", "𐐀", "𐐨"},            // outside the basic plane
    };
    for (const Row& row : rows) EXPECT_EQ(call_text(row.fn, {S(row.in)}), row.out) << row.fn << " " << row.in;
    // A number is first turned into its text, and a missing argument counts as an empty text.
    EXPECT_EQ(call_text("uppercase", {Value::integer(12)}), "12");
    EXPECT_EQ(call_text("lowercase", {}), "");
}

TEST(StringModule, CaseTablesAgreeWithSimpleMappings) {
    // The mapping functions write into this buffer and return how many characters they wrote.
    // Three places are needed, as the upper case of ΐ shows.
    char32_t out[3];
    struct Row {
        char32_t in;
        char32_t lower;
        char32_t upper;
    };
    // The rows cover letters with a case pair, the digit 1, which maps to itself both ways, and ǈ,
    // a title-case letter that differs from both its lower and its upper form.
    for (Row r : {Row{U'A', U'a', U'A'}, Row{U'z', U'z', U'Z'}, Row{U'Ā', U'ā', U'Ā'}, Row{U'ā', U'ā', U'Ā'},
                  Row{U'Ω', U'ω', U'Ω'}, Row{U'Я', U'я', U'Я'}, Row{U'ÿ', U'ÿ', U'Ÿ'}, Row{U'1', U'1', U'1'},
                  Row{U'Ⓐ', U'ⓐ', U'Ⓐ'}, Row{U'ǈ', U'ǉ', U'Ǉ'}}) {
        // The count is asserted before out is read, since places beyond it would still hold what
        // an earlier mapping left there.
        ASSERT_EQ(unicode::lower_mapping(r.in, out), 1u);
        EXPECT_EQ(out[0], r.lower) << uint32_t(r.in);
        ASSERT_EQ(unicode::upper_mapping(r.in, out), 1u);
        EXPECT_EQ(out[0], r.upper) << uint32_t(r.in);
    }
    // These two properties drive the final sigma rule: the apostrophe and the combining acute
    // accent are skipped in the search, and a cased letter such as "a" ends it with a match.
    EXPECT_TRUE(unicode::is_case_ignorable(U'\''));
    EXPECT_TRUE(unicode::is_case_ignorable(0x0301));
    EXPECT_FALSE(unicode::is_case_ignorable(U'a'));
    EXPECT_TRUE(unicode::is_cased_unskipped(U'a'));
    EXPECT_FALSE(unicode::is_cased_unskipped(U'1'));
}

TEST(StringModule, TrimUsesWhiteSpace) {
    struct Row {
        const char* in;
        const char* out;
    };
    // Only the ends are trimmed, so the space inside "hola mundo" stays. The no-break space and
    // U+0085 count as White_Space, while the control characters U+001C and U+001F do not and are
    // kept.
    const std::vector<Row> rows = {
        {"  hola  ", "hola"},
        {"\t\n\v\f\r hola mundo \r\n", "hola mundo"},
        {"\u3000\u00a0\u2028 año \u2009\u0085", "año"},
        {"\u200bhola", "\u200bhola"},  // zero width space is not White_Space
        {"\x1c" "hola\x1f", "\x1c" "hola\x1f"},
        {"   ", ""},
        {"", ""},
        {"é", "é"},
    };
    for (const char* name : {"trim", "recortar"})
        for (const Row& row : rows) EXPECT_EQ(call_text(name, {S(row.in)}), row.out) << row.in;
}

TEST(StringModule, LengthCountsScalarValues) {
    for (const char* name : {"length", "longitud"}) {
        EXPECT_EQ(call(name, {S("año")}).as_int(), 3);
        // The first character lies outside the basic plane and takes four bytes in UTF-8 or two
        // units in UTF-16, but it counts as one.
        EXPECT_EQ(call(name, {S("𐐀a")}).as_int(), 2);
        EXPECT_EQ(call(name, {Value::integer(12345)}).as_int(), 5);
        EXPECT_EQ(call(name, {}).as_int(), 0);
    }
}

TEST(StringModule, Split) {
    struct Row {
        const char* text;
        const char* sep;
        const char* pieces;  // display of the Vector
        // The count is needed because the display is ambiguous: a Vector with one empty text and a
        // Vector with nothing in it both show as [].
        size_t count;
    };
    // Separators at either end or side by side produce empty pieces, so "a,,b," has four. An empty
    // separator cuts between characters, not bytes, and gives no piece for an empty text. The
    // search goes on after each match: "aaa" split by "aa" leaves an empty piece and "a".
    const std::vector<Row> rows = {
        {"a,,b,", ",", "[a, , b, ]", 4},
        {",a", ",", "[, a]", 2},
        {"abc", "", "[a, b, c]", 3},
        {"año", "", "[a, ñ, o]", 3},
        {"", ",", "[]", 1},  // one empty piece
        {"", "", "[]", 0},
        {"abc", ";", "[abc]", 1},
        {"aaa", "aa", "[, a]", 2},  // occurrences do not overlap
        {"uno–dos–tres", "–", "[uno, dos, tres]", 3},
    };
    for (const char* name : {"split", "dividir"}) {
        for (const Row& row : rows) {
            Value v = call(name, {S(row.text), S(row.sep)});
            ASSERT_EQ(v.kind(), ValueKind::Vector);
            EXPECT_EQ(value_to_display(v), row.pieces) << row.text;
            ASSERT_EQ(v.as_list().size(), row.count) << row.text;
            for (const Value& p : v.as_list()) EXPECT_EQ(p.kind(), ValueKind::String);
        }
    }
    EXPECT_EQ(value_to_display(call("split", {S("ab")})), "[a, b]") << "a missing separator is empty";
    // The number becomes "1020" and the character "2", which splits it into "10" and "0".
    EXPECT_EQ(value_to_display(call("split", {Value::integer(1020), Value::character(U'2')})), "[10, 0]")
        << "both arguments are read as texts";
}

TEST(StringModule, SplitPastTheElementCapFailsBeforeMakingPieces) {
    // One piece more than a collection may hold, by a separator and by characters.
    struct Row {
        char fill;
        const char* sep;
        size_t length;
    };
    // n separators make n + 1 pieces, so kMaxCollectionElements commas are already one too many.
    // Splitting by characters gives one piece each, so that row needs one character more.
    for (const Row& row : {Row{',', ",", size_t(kMaxCollectionElements)}, Row{'a', "", size_t(kMaxCollectionElements) + 1}}) {
        Interpreter interp;
        Result<Value> r = interp.call_module_function(
            "string", "split", {Value::string(std::string(row.length, row.fill)), S(row.sep)}, 9);
        ASSERT_FALSE(r.ok()) << row.sep;
        EXPECT_EQ(r.error().code, "TQ92");
        EXPECT_EQ(r.error().kind, "ErrorMemoria");
        EXPECT_EQ(r.error().message, "Memoria insuficiente para crear la colección");
        EXPECT_EQ(r.error().line, 9u);
    }
    // A text that long with few separators still splits.
    std::string text(size_t(kMaxCollectionElements) + 10, 'x');
    // The cap applies to the number of pieces and not to the length of the text. The single dash
    // at index 5 leaves five characters before it and makes two pieces.
    text[5] = '-';
    Value v = call("dividir", {Value::string(std::move(text)), S("-")});
    ASSERT_EQ(v.kind(), ValueKind::Vector);
    ASSERT_EQ(v.as_list().size(), 2u);
    EXPECT_EQ(v.as_list()[0].as_string(), "xxxxx");
}

TEST(StringModule, ContainsAndStartsWith) {
    struct Row {
        const char* fn;
        const char* text;
        const char* part;
        bool expected;
    };
    // An empty part is found in any text, also in an empty one. Accents count, so "cio" is not in
    // "canción", and a part longer than the text cannot be its start.
    const std::vector<Row> rows = {
        {"contains", "canción", "ció", true}, {"contiene", "canción", "cio", false},
        {"contains", "", "", true},           {"contains", "abc", "", true},
        {"startsWith", "ñu", "ñ", true},      {"comienza_con", "ñu", "n", false},
        {"startsWith", "ab", "abc", false},   {"startsWith", "abc", "", true},
        {"startsWith", "", "", true},
    };
    for (const Row& row : rows) {
        Value v = call(row.fn, {S(row.text), S(row.part)});
        ASSERT_EQ(v.kind(), ValueKind::Bool);
        EXPECT_EQ(v.as_bool(), row.expected) << row.fn << " " << row.text << " " << row.part;
    }
}

TEST(StringModule, UnknownFunctionGivesEmptyString) {
    // Here too names are case-sensitive, so "Length" is unknown although "length" exists. The
    // answer is an empty String, where an unknown name in the math or time module gives Void.
    for (const char* name : {"reverse", "Length", ""}) {
        Value v = call(name, {S("abc")});
        ASSERT_EQ(v.kind(), ValueKind::String) << name;
        EXPECT_EQ(v.as_string(), "");
    }
}

}  // namespace
}  // namespace tesvo
