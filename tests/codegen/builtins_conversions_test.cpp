// The executor's explicit conversions, Vector(n), and the collection and error
// constructors: results, exact failure texts, and which arguments run.
#include "builtins_test_support.hpp"

#include "tesvo_codegen/builtins.hpp"

namespace tesvo {
namespace {

using builtins_test::Case;
using builtins_test::run_cases;

#define REPORT(code, msg) "error[TQ42]: Error no capturado: [" code "] " msg " (línea 1)"

// Pins the exact printed form. 1e30 does not fit 64 bits and becomes the largest Int, and 55296 is
// a surrogate, not a character, so char of it reads back as 0. In the long and short row nothing
// is converted: 2.5 keeps its fraction and "7" is still text, which is why adding "x" gives 7x.
TEST(ExecutorConversions, Results) {
    run_cases({
        {"int of a padded text", "Console.println(int(\" 42 \") + 1)", "43\n"},
        {"int truncates toward zero", "Console.println(int(-3.9))", "-3\n"},
        {"int saturates", "Console.println(int(1000000000000000000000000000000.0))", "9223372036854775807\n"},
        {"int of a Char and a Bool", "Console.println(int('A'), \" \", int(true), \" \", int(false))", "65 1 0\n"},
        {"other integer names convert nothing",
         "Console.println(long(2.5), \" \", short(\"7\") + \"x\",)", "2.5 7x\n"},
        {"char of an Int", "Console.println(char(65), int(char(55296)))", "A0\n"},
        {"char keeps a leading space", "Console.println(\"[\", char(\" x\"), \"]\")", "[ ]\n"},
        {"bool of texts", "Console.println(bool(\" false \"), \" \", bool(\"2\"), \" \", bool(\"0\"), \" \", bool(1))",
         "false true false true\n"},
        {"float and double of texts", "Console.println(float(\"1e3\") == 1000.0, \" \", double(\" -2.5 \"))",
         "true -2.5\n"},
        {"string of any value", "Console.println(string(12) + string(true) + string('c'))", "12truec\n"},
    });
}

// Two message shapes appear here: a text that cannot be read is quoted in the message, while an
// argument of an unsupported kind, or none at all, gives "no válida". An empty text for char has
// its own wording. Unlike the Double that saturates above, the text 9223372036854775808, one past
// the largest Int, is an error. The uncaught rows expect empty output because the argument fails
// before println writes.
TEST(ExecutorConversions, FailureTexts) {
    run_cases({
        {"int of a text that is no integer", "Console.println(int(\"4 2\"))", "",
         REPORT("TQ12", "No se pudo convertir '4 2' a int")},
        {"int of a text outside 64 bits", "Console.println(int(\"9223372036854775808\"))", "",
         REPORT("TQ12", "No se pudo convertir '9223372036854775808' a int")},
        {"the quoted text is the one given, untrimmed", "Console.println(double(\" abc \"))", "",
         REPORT("TQ12", "No se pudo convertir ' abc ' a double")},
        {"float of a text", "Console.println(float(\"1.5.\"))", "",
         REPORT("TQ12", "No se pudo convertir '1.5.' a float")},
        {"bool quotes the text as given", "Console.println(bool(\" x \"))", "",
         REPORT("TQ12", "No se pudo convertir ' x ' a bool")},
        {"bool is case-sensitive", "Console.println(bool(\"True\"))", "",
         REPORT("TQ12", "No se pudo convertir 'True' a bool")},
        {"bool of a Double", "Console.println(bool(1.5))", "", REPORT("TQ12", "Conversión a bool no válida")},
        {"char of an empty text", "Console.println(char(\"\"))", "", REPORT("TQ12", "Entrada vacía para char")},
        {"char of a Double", "Console.println(char(65.0))", "", REPORT("TQ12", "Conversión a char no válida")},
        {"float of a Char", "Console.println(float('a'))", "", REPORT("TQ12", "Conversión a float no válida")},
        {"double of a Bool", "Console.println(double(true))", "", REPORT("TQ12", "Conversión a double no válida")},
        {"int of a collection", "Console.println(int([1]))", "", REPORT("TQ12", "Conversión a int no válida")},
        {"int without argument", "Console.println(int())", "", REPORT("TQ12", "Conversión a int no válida"), false},
        {"a conversion error can be caught",
         "try {\n    Console.println(int(\"x\"))\n} catch (ErrorValidacion e) {\n    Console.println(e.mensaje)\n}",
         "No se pudo convertir 'x' a int\n"},
    });
}

// Calls the conversion directly, with no program or executor, so the 4 passed as line must come
// back in the error.
TEST(ExecutorConversions, QuotesOnlyBoolDifferently) {
    // The same conversion as tesvoi's but for the quoted text of bool.
    Result<Value> r = convert_by_name("bool", Value::string(" no "), 4);
    // ASSERT rather than EXPECT, because the next lines read the error, which exists only when the
    // conversion failed.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "No se pudo convertir ' no ' a bool");
    EXPECT_EQ(r.error().line, 4u);
    // Spaces around a number are ignored on success: " 7 " gives 7.
    Result<Value> i = convert_by_name("int", Value::string(" 7 "), 4);
    ASSERT_TRUE(i.ok());
    EXPECT_EQ(i.value().as_int(), 7);
}

const char* const kMark =
    "func marca(string s) -> int {\n"
    "    Console.print(\"<\", s, \">\")\n"
    "    emit -> 2\n"
    "}\n";

// Case stores bare char pointers, so the returned string has to outlive the run_cases call; the
// callers keep it in a local variable.
std::string with_mark(const char* body) { return std::string(kMark) + body; }

// Void elements print as empty text, so three of them show as [, , ]. The length goes through a
// number first: 2.9 becomes 2 and "x" becomes 0. A negative length and one too large to allocate
// end in two different Tesvo errors.
TEST(ExecutorConstructors, VectorOfLength) {
    run_cases({
        {"n Void elements", "Vector<int> v = Vector(3);\nConsole.println(v.length(), \" \", Vector(3))", "3 [, , ]\n"},
        {"a Double length is truncated", "Console.println(Vector(2.9).length())", "2\n"},
        {"a text counts as 0", "Console.println(Vector(\"x\").length())", "0\n", "", false},
        {"no argument is the empty Vector", "Console.println(Vector().length())", "0\n"},
        {"a negative length", "Console.println(Vector(-1))", "",
         REPORT("TQ09", "la longitud de un Vector no puede ser negativa")},
        {"a length no memory holds", "Console.println(Vector(1000000000000000000000000000000.0))", "",
         REPORT("TQ92", "Memoria insuficiente para crear la colección")},
    });
    // marca("a") prints <a> and returns 2, which becomes the length. A missing <b> in the output
    // proves that the second argument was not evaluated.
    const std::string first_only = with_mark("Console.println(Vector(marca(\"a\"), marca(\"b\")).length())");
    run_cases({{"only the first argument runs", first_only.c_str(), "<a>2\n", "", false}});
}

// Error constructors and collection constructors treat arguments differently: the first kind
// evaluates one, the second kind none.
TEST(ExecutorConstructors, ErrorsAndEmptyCollections) {
    // The mark <uno> comes first, then the message "2", the text of the Int that marca returned.
    // The brackets stay empty because Error() has an empty message.
    const std::string error_first = with_mark(
        "auto e = ErrorRed(marca(\"uno\"), marca(\"dos\"));\n"
        "Console.println(\" \", e.mensaje, \" [\", Error().mensaje, \"]\")");
    // Were either argument evaluated, <no> would appear before the expected []0.
    const std::string no_args = with_mark("Console.println(Stack(marca(\"no\")), Map(marca(\"no\")).length())");
    run_cases({
        {"an error value takes the first argument's text", error_first.c_str(), "<uno> 2 []\n"},
        {"collection constructors run no argument", no_args.c_str(), "[]0\n", "", false},
        {"every kind", "Console.println(Queue(), LinkedList(), Set(), Tree(), Trie().contains(\"\"), Graph().length())",
         "[][]{}{}false0\n"},
    });
}

}  // namespace
}  // namespace tesvo
