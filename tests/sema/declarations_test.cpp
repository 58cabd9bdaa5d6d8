// Constants, array dimensions and the rewrites of declarations and methods
// that the executors rely on.
#include "sema_test_util.hpp"

namespace tesvo::test {
namespace {

// The first top-level declaration of `name` in the checked program.
const Stmt::VarDecl& decl(const Checked& c, const std::string& name, size_t program = 0) {
    // Only top-level statements are searched. Declarations inside a block or a function body have
    // to be reached through the tree, as the tests on constants do with `functions[0].body[0]`.
    for (const Stmt& s : c.programs[program].statements) {
        // The reference points into `c`, so the caller must keep the Checked in a named variable
        // for as long as it uses the result.
        if (const auto* d = s.get_if<Stmt::VarDecl>(); d && d->name == name) return *d;
    }
    // The fallback is static because a reference to a local would dangle after the return.
    // ADD_FAILURE marks the test as failed but carries on, which lets a function with a result use
    // it, unlike the ASSERT macros.
    static Stmt::VarDecl none;
    ADD_FAILURE() << "no declaration named " << name;
    return none;
}

std::string size_text(const Stmt::VarDecl& d) {
    return d.size_arg ? debug_string(*d.size_arg) : "None";
}

// The text names the variable `n`, so it fits only sources whose length reads a mutable variable
// of that name. Sources using other names spell the message out.
const std::string kWarnN =
    "la dimensión usa la variable mutable 'n', así que el arreglo será dinámico; si esperabas "
    "una longitud fija, declara el tamaño como const";
// One message serves zero, negative and too large lengths, and also a dynamic length in a place
// where a constant is required.
const std::string kFixed =
    "la longitud de un arreglo fijo debe ser una constante entera positiva (máximo 1 000 000)";
const std::string kOneDynamic =
    "solo se admite una dimensión dinámica y debe ser la dimensión exterior; las dimensiones "
    "internas deben ser constantes (TQ53)";

// Each row: source, the declaration looked at, its final type, whether a
// size moved into size_arg, and the diagnostics.
struct DimCase {
    const char* name;
    std::string source;
    std::string var;
    // This is the debug_string form after checking, so `int a[2][3]` appears as `Array(Array(Int,
    // 3), 2)`: the first bracket written is the outermost array.
    std::string type;
    bool has_size;
    std::vector<std::string> expected;
};

// Warnings come first, in source order, then TQ53, then the TQ09 lines from the innermost length
// outwards. `int a[0][-1][1000001]` therefore reports columns 14, 10 and 7. Each rejected length
// is replaced by 1, which keeps the type well formed: `a[3][n]` ends as `Array(Array(Int, 1), 3)`.
// A compound length is located at its operator, so `n + 1` in the second bracket is at 2:12, not
// at its first operand.
TEST(Dimensions, FoldIntoTypes) {
    // The folding source evaluates to 8 + 3 - 3 + (-3) + (-1) = 4. Rounding down instead would
    // make the last two terms -4 and 1 and give 5, so the expected 4 tells the two roundings
    // apart. The length `M` brings no warning because the name it reads is a const, even though
    // its value depends on a mutable `n`.
    const std::vector<DimCase> cases = {
        {"constant lengths nest, the last written innermost", "int a[2][3];\n", "a",
         "Array(Array(Int, 3), 2)", false, {}},
        {"empty brackets are vectors, not dynamic dimensions", "int a[3][];\n", "a",
         "Array(Vector(Int), 3)", false, {}},
        {"a mutable outer length becomes a sized vector", "int n = 5\nint a[n];\n", "a",
         "Vector(Int)", true, {"W TQ54 2:7+1 " + kWarnN}},
        {"a dynamic outer length with constant inner ones", "int n = 5\nint a[n][3];\n", "a",
         "Vector(Array(Int, 3))", true, {"W TQ54 2:7+1 " + kWarnN}},
        {"a dynamic inner length", "int n = 2\nint a[3][n];\n", "a", "Array(Array(Int, 1), 3)",
         false,
         {"W TQ54 2:10+1 " + kWarnN, "E TQ53 2:5+1 " + kOneDynamic, "E TQ09 2:10+1 " + kFixed}},
        {"two dynamic lengths", "int n = 3\nint a[n][n + 1];\n", "a", "Array(Array(Int, 1), 1)",
         false,
         {"W TQ54 2:7+1 " + kWarnN, "W TQ54 2:12+1 " + kWarnN, "E TQ53 2:5+1 " + kOneDynamic,
          "E TQ09 2:12+1 " + kFixed, "E TQ09 2:7+1 " + kFixed}},
        {"lengths out of range", "int a[0][-1][1000001];\n", "a",
         "Array(Array(Array(Int, 1), 1), 1)", false,
         {"E TQ09 1:14+7 " + kFixed, "E TQ09 1:10+1 " + kFixed, "E TQ09 1:7+1 " + kFixed}},
        {"the largest length", "int a[1000000];\n", "a", "Array(Int, 1000000)", false, {}},
        {"a constant's value", "const int N = 4\nint a[N];\n", "a", "Array(Int, 4)", false, {}},
        {"constant folding truncates toward zero",
         "const int K = 2 ** 3 + 10 / 3 - 7 % 4 + -7 / 2 + -7 % 2\nint a[K];\n", "a",
         "Array(Int, 4)", false, {}},
        {"a constant whose value is not constant gives a dynamic array, quietly",
         "int n = 1\nconst int M = n + 1\nint a[M];\n", "a", "Vector(Int)", true, {}},
        {"an auto declaration cannot have dimensions", "auto a[3] = [1, 2, 3]\n", "a",
         "Vector(Int)", false, {"E TQ08 1:6+1 'auto a' no puede declarar dimensiones; escribe el tipo base"}},
    };
    for (const DimCase& c : cases) {
        SCOPED_TRACE(c.name);
        Checked r = check_one(c.source);
        // Whole vectors are compared, so a missing, extra or reordered diagnostic fails the case.
        // EXPECT lets the remaining checks and cases run.
        EXPECT_EQ(r.lines(), c.expected) << c.source;
        const Stmt::VarDecl& d = decl(r, c.var);
        // The type is read after the check because the checker writes the folded type into the
        // declaration itself.
        EXPECT_EQ(debug_string(d.ty), c.type);
        EXPECT_EQ(bool(d.size_arg), c.has_size) << size_text(d);
    }
}

TEST(Dimensions, SizeArgumentsAndLiteralLengths) {
    // Literal lengths are compared level by level, and the report goes on the list that is wrong:
    // for `[[1, 2], [3]]` that is the inner list at 2:24, although the message names `m`. `int
    // v[]` has no length to compare. After `a[0]` is rejected its length becomes 1, and comparing
    // that with two items would add a misleading second report, so the comparison is skipped.
    run_cases({
        {"a size must be a positive number",
         "Vector<int> a(\"x\")\nVector<int> b(0)\nVector<int> c(-5)\nVector<int> d(true)\n",
         {"E TQ17 1:15+3 la longitud de un arreglo dinámico debe ser numérica",
          "E TQ09 2:15+1 la longitud de un arreglo dinámico debe ser mayor que 0",
          "E TQ17 4:15+4 la longitud de un arreglo dinámico debe ser numérica"}},
        {"a sized vector or an array has a value",
         "Vector<int> v(3)\nint a[2];\nint n = 2\nint b[n];\nConsole.println(v, a, b)\n",
         {"W TQ54 4:7+1 " + kWarnN}},
        {"list literals against declared lengths, at every level",
         "int a[2] = [1, 2, 3]\nint m[2][2] = [[1, 2], [3]]\nint v[] = [1, 2]\n",
         {"E TQ09 1:12+1 el arreglo 'a' se declaró con longitud 2 pero el literal tiene 3 "
          "elemento(s)",
          "E TQ09 2:24+1 el arreglo 'm' se declaró con longitud 2 pero el literal tiene 1 "
          "elemento(s)"}},
        {"a map literal has no items",
         "int a[2] = {\"k\": 1}\n",
         {"E TQ07 1:12+1 no se puede asignar 'Map' a la variable 'a' de tipo 'Array'",
          "E TQ09 1:12+1 el arreglo 'a' se declaró con longitud 2 pero el literal tiene 0 "
          "elemento(s)"}},
        {"empty brackets give a top-level array a value, for functions too",
         "int e[];\nvoid f() { Console.println(e) }\n", {}},
        {"no literal check once a length was rejected",
         "int a[0] = [1, 2]\n", {"E TQ09 1:7+1 " + kFixed}},
    });
}

TEST(Dimensions, ConstantsComeFromTheVisibleDeclaration) {
    // A constant of the same name elsewhere in the run does not count.
    Checked r = check_one(
        "const int N = 2\n"
        "if (true) { const int N = 7 }\n"
        "int b[N];\n"
        "void f() { int c[N]; }\n");
    // No TQ54 is expected either: `N` is a const wherever it is read here, and the 7 declared
    // inside the block is gone by the time `b` is reached.
    EXPECT_EQ(r.lines(), std::vector<std::string>{});
    EXPECT_EQ(debug_string(decl(r, "b").ty), "Array(Int, 2)");
    const auto& c = r.programs[0].functions[0].body[0].as<Stmt::VarDecl>();
    EXPECT_EQ(debug_string(c.ty), "Array(Int, 2)");

    // A mutable parameter hides the top-level constant.
    Checked p = check_one("const int N = 2\nvoid f(int N) { int c[N]; }\n");
    // Inside `f` the name means the parameter, which is mutable, so the length is dynamic and the
    // warning appears. Looking `N` up among the constants by name alone would wrongly give an
    // array of 2.
    EXPECT_EQ(p.lines(),
              std::vector<std::string>{
                  "W TQ54 2:23+1 la dimensión usa la variable mutable 'N', así que el arreglo será "
                  "dinámico; si esperabas una longitud fija, declara el tamaño como const"});
    const auto& pc = p.programs[0].functions[0].body[0].as<Stmt::VarDecl>();
    EXPECT_EQ(debug_string(pc.ty), "Vector(Int)");
}

// Several of these have a small mathematical result, such as `BIG + 1 - BIG`, which is 1, but an
// intermediate step leaves the 64-bit range and that alone ends the folding. `3 ** 40` is about
// 1.2e19, above the limit of about 9.2e18. `MIN / -1` and `MIN % -1` need care because both are
// undefined in C++ itself.
TEST(Dimensions, FoldingNeverOverflows) {
    // Each dimension is not a constant, so it becomes a dynamic length.
    const std::vector<std::string> dims = {
        "BIG + 1 - BIG", "-MIN", "MIN / -1", "MIN % -1", "2 ** 63", "3 ** 40", "2 ** -1",
        "BIG * 2 / 2", "MIN - 1 + 1", "1 / 0", "1 % 0",
    };
    for (const std::string& dim : dims) {
        SCOPED_TRACE(dim);
        Checked r = check_one(
            "const int BIG = 9223372036854775807\n"
            "const int MIN = -9223372036854775807 - 1\n"
            "int a[" + dim + "];\n");
        // Silence is the point: there is no TQ54, as no mutable variable is read, and no TQ09, as
        // there is no constant to measure against the limit.
        EXPECT_EQ(r.lines(), std::vector<std::string>{});
        const Stmt::VarDecl& d = decl(r, "a");
        EXPECT_EQ(debug_string(d.ty), "Vector(Int)");
        EXPECT_TRUE(d.size_arg);
    }
    // Folding that fits is a constant, and one beyond the largest length is rejected.
    Checked big = check_one(
        "int a[(2 ** 31) * (2 ** 31) / ((2 ** 30) * (2 ** 30))];\nint b[2 ** 20 * 2];\n");
    // The first length is 2^62 / 2^60 = 4, whose largest intermediate value still fits in 64 bits.
    // The second is 2^20 * 2 = 2097152, above 1000000, so it is reported at the `*` in column 15
    // and replaced by 1.
    EXPECT_EQ(big.lines(), std::vector<std::string>{"E TQ09 2:15+1 " + kFixed});
    EXPECT_EQ(debug_string(decl(big, "a").ty), "Array(Int, 4)");
    EXPECT_EQ(debug_string(decl(big, "b").ty), "Array(Int, 1)");
}

TEST(Rewrites, AutoDeclarations) {
    struct AutoCase {
        std::string init;
        std::string type;
    };
    const std::vector<AutoCase> cases = {
        {"1.5", "Double"},
        {"1 + 2.5", "Double"},
        {"\"a\" + 'c'", "String"},
        {"[1, 2]", "Vector(Int)"},
        {"{1, 2}", "SetType(Int)"},
        {"{\"a\": 1.5}", "MapType(String, Double)"},
        {"{}", "Unknown"},
        {"1 < 2", "Bool"},
        {"\"a\" == \"b\"", "Bool"},
        {"true && false", "Bool"},
        {"!true", "Bool"},
        {"-2", "Int"},
        {"Stack()", "Stack(Unknown)"},
        {"ErrorIndice(\"m\")", "ErrorType(\"ErrorIndice\")"},
        {"int(\"4\")", "Int"},
        {"math.sqrt(2.0)", "Double"},
        {"Console.input()", "String"},
    };
    for (const AutoCase& c : cases) {
        SCOPED_TRACE(c.init);
        // The import stands in front of every initializer so that the `math.sqrt` case passes; the
        // others do not depend on it.
        Checked r = check_one("#inject math;\nauto x = " + c.init + "\n");
        EXPECT_EQ(r.lines(), std::vector<std::string>{});
        EXPECT_EQ(debug_string(decl(r, "x").ty), c.type);
    }
    // A type that cannot be worked out falls back to string.
    Checked u = check_one("void f() {}\nauto y = f()\n");
    // `f` returns nothing, so its call offers no type to copy. Only the resulting type is compared
    // here, not the diagnostics.
    EXPECT_EQ(debug_string(decl(u, "y").ty), "String");
}

TEST(Rewrites, AutoVariablesKeepTheirTypeInScope) {
    // These sources show that the deduced type reaches later lookups too, not just the
    // declaration: a bool passes as a condition, an error value can be thrown, and a function body
    // sees the top-level double. Messages use a short name, 'Set', where debug_string gives
    // `SetType(Int)`.
    run_cases({
        {"as a condition", "auto ok = true\nif (ok) {}\nwhile (!ok) {}\n", {}},
        {"as a thrown value", "auto e = ErrorIndice(\"m\")\nthrow e\n", {}},
        {"in functions, through the top-level variable",
         "auto d = 1.5\nvoid f() { bool b = d }\n",
         {"E TQ07 2:21+1 no se puede asignar 'double' a la variable 'b' de tipo 'bool'"}},
        {"in a nested block", "if (true) { auto s = {1, 2}\n if (s) {} }\n",
         {"E TQ23 2:6+1 la condición debe ser booleana, no 'Set'"}},
    });
}

TEST(Rewrites, SelfParametersAndDynamicSizes) {
    Checked r = check_one(
        "class Punto {\n"
        "    int x;\n"
        "    void mover(self, int d) { self.x = self.x + d }\n"
        "    func get(this) -> int { emit -> self.x }\n"
        "}\n"
        "int n = 4\n"
        "int a[n + 1][2];\n");
    EXPECT_EQ(r.lines(), std::vector<std::string>{
                             "W TQ54 7:9+1 la dimensión usa la variable mutable 'n', así que el "
                             "arreglo será dinámico; si esperabas una longitud fija, declara el "
                             "tamaño como const"});
    const StructDecl& s = r.programs[0].structs[0];
    // `self` and `this` are written without a type, and the checker fills in the enclosing class.
    // A class is stored in `structs` just as a struct is.
    EXPECT_EQ(debug_string(s.methods[0].params[0].ty), "Struct(\"Punto\")");
    EXPECT_EQ(debug_string(s.methods[0].params[1].ty), "Int");
    EXPECT_EQ(debug_string(s.methods[1].params[0].ty), "Struct(\"Punto\")");
    const Stmt::VarDecl& a = decl(r, "a");
    EXPECT_EQ(debug_string(a.ty), "Vector(Array(Int, 2))");
    // ASSERT is needed because the next line dereferences the size. The expression `n + 1` is
    // moved there unevaluated, hence the Binary node.
    ASSERT_TRUE(a.size_arg);
    EXPECT_TRUE(a.size_arg->is<Expr::Binary>());
    ASSERT_EQ(a.dims.size(), 2u);
    // The outer entry is left empty because its expression now lives in `size_arg`. The inner
    // constant keeps its entry, even though its value is already folded into the type.
    EXPECT_FALSE(a.dims[0]);
    EXPECT_TRUE(a.dims[1]);
}

}  // namespace
}  // namespace tesvo::test
