"""The hostile cases: each one a program (generated, or hand-written under
programs/) that must end by itself with one of the accepted exit codes.

A generator takes the size n (the full size, or the reduced one under the
sanitizers) and returns the program's bytes; sizes are the point of most
cases, so the reduced size is smaller only where the sanitizers would take
minutes otherwise.
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = os.path.join(HERE, "programs")

# Time bounds are for the release build; the sanitizer build gets this many
# times as long.
SANITIZER_SLOWDOWN = 6

NESTED = "anidamiento demasiado profundo"
UNCAUGHT = "error[TQ42]: Error no capturado: ["
STACK_OVERFLOW = "Desbordamiento de pila (recursión infinita)"
COMPILE_FAILED = "compilación falló con"
NOT_UTF8 = "no es texto UTF-8 válido"
# Cases for options only tesvoi has (the console, the trace).
TESVOI_BACKENDS = ("tesvoi", "tesvoi-bytecode")


class Case:
    def __init__(self, name, source, n=None, reduced=None, codes=(0, 1), timeout=30, memory_mb=1500,
                 stderr_has=(), stdout_has=(), stdin=b"", args=("{FILE}",), files=None, heavy=False,
                 backends=None, known_faults=None):
        self.name = name
        self.source = source  # a generator (n -> bytes) or a file name under programs/
        self.n = n
        self.reduced = reduced if reduced is not None else n
        self.codes = set(codes)
        self.timeout = timeout
        self.memory_mb = memory_mb
        # Texts, or functions of the size that give the text.
        self.stderr_has = list(stderr_has)
        self.stdout_has = list(stdout_has)
        self.stdin = stdin
        self.args = list(args)
        # Extra files written beside the program: relative name -> bytes, or a
        # function of the size that gives that map.
        self.files = files or {}
        self.heavy = heavy  # needs much memory: CTest runs such cases one at a time
        self.backends = backends  # the back ends the case is for (None: all)
        self.known_faults = known_faults or {}  # back end (or "*") -> why it fails today

    def size(self, reduced):
        return self.reduced if reduced else self.n

    def expected(self, texts, reduced):
        return [t(self.size(reduced)) if callable(t) else t for t in texts]

    def materialize(self, folder, reduced):
        files = self.files(self.size(reduced)) if callable(self.files) else self.files
        for rel, data in files.items():
            path = os.path.join(folder, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        if callable(self.source):
            data = self.source(self.size(reduced))
            path = os.path.join(folder, self.name + ".tqs")
            with open(path, "wb") as f:
                f.write(data)
            return path
        # Copied beside the extra files, which the program finds by
        # relative paths.
        path = os.path.join(folder, self.source)
        with open(os.path.join(PROGRAMS, self.source), "rb") as src, open(path, "wb") as dst:
            dst.write(src.read())
        return path


def text(s):
    return s.encode("utf-8")


# ---------------------------------------------------------------- nesting
# Each construct opened n times inside itself; the parser must refuse the
# depth with a diagnostic, never overflow the host stack.

def nest(opening, middle, closing, before="", after=""):
    def make(n):
        return text(before + opening * n + middle + closing * n + after)
    return make


NESTINGS = {
    "parens": nest("(", "1", ")", "int x = ", ";\n"),
    "brackets": nest("[", "1", "]", "Vector<auto> x = ", ";\n"),
    "braces": nest("{1: ", "1", "}", "Map<auto, auto> x = ", ";\n"),
    "negation": nest("-", "1", "", "int x = ", ";\n"),
    "not": nest("!", "true", "", "bool x = ", ";\n"),
    "calls": nest("f(", "0", ")", "func f(int a) -> int {\n    emit -> a\n}\nint x = ", ";\n"),
    "index_inside": nest("v[", "0", "]", "Vector<int> v = [0];\nint x = ", ";\n"),
    "ternary_then": nest("true => (", "1", ") <--> 0", "int x = ", ";\n"),
    "ternary_else": nest("false => 0 <--> ", "1", "", "int x = ", ";\n"),
    "fstring": nest('fs"{', "1", '}"', "string s = ", ";\n"),
    "types": nest("Vector<", "int", ">", "", " v = [];\n"),
    "map_types": nest("Map<int, ", "int", ">", "", " m = {};\n"),
    "if": nest("if true {\n", "Console.println(1)\n", "}\n"),
    "else": nest("if false {\n} else {\n", "Console.println(1)\n", "}\n"),
    "while": nest("while (true) {\n", "break\n", "}\n"),
    "do_while": nest("do {\n", "break\n", "} while (true)\n"),
    "for": nest("for i in 1..1 {\n", "Console.println(i)\n", "}\n"),
    "foreach": nest("foreach x in [1] {\n", "Console.println(x)\n", "}\n"),
    "switch": nest("switch (1) {\ncase 1:\n", "Console.println(1)\n", "}\n"),
    "try": nest("try {\n", "throw Error(\"x\")\n", "} catch (Error e) {\n}\n"),
    "finally": nest("try {\n", "Console.println(1)\n", "} finally {\n}\n"),
    "function_body": nest("if true {\n", "emit -> 1\n", "}\n", "func f() -> int {\n", "emit -> 0\n}\n"),
    "method_body": nest("while (true) {\n", "break\n", "}\n", "class C {\n    int a = 0\n    func m(self) {\n",
                        "    }\n}\n"),
}


def indented_blocks(n):
    # One blank more per level: n levels take n * n / 2 bytes.
    n = min(n, 5000)
    lines = []
    for depth in range(n):
        lines.append(" " * depth + "if true:")
    lines.append(" " * n + "Console.println(1)")
    return text("\n".join(lines) + "\n")


NESTINGS["indented"] = indented_blocks
# "**" groups to the right: a chain of it nests.
NESTINGS["power"] = nest("1 ** ", "1", "", "int x = ", ";\n")


# Postfix chains are read in a loop, but their trees are as deep as they are
# long.
def postfix_chain(unit, before, after):
    def make(n):
        return text(before + unit * n + after)
    return make


POSTFIX = {
    "index_chain": postfix_chain("[0]", "Vector<int> v = [0];\nint x = v", ";\n"),
    "member_chain": postfix_chain(".a", "class C {\n    int a = 0\n}\nC c = C();\nint x = c", ";\n"),
    "call_chain": postfix_chain("()", "func f() -> int {\n    emit -> 1\n}\nint x = f", ";\n"),
}


# ---------------------------------------------------------------- chains
# n terms joined by one operator in a line: the trees are n deep on one side.

def chain(op, term, before, after, per_line=None):
    def make(n):
        parts = [before]
        sep = f" {op} "
        if per_line:
            rows = [sep.join([term] * per_line) for _ in range(n // per_line)]
            parts.append((sep + "\n").join(rows))
        else:
            parts.append(sep.join([term] * n))
        parts.append(after)
        return text("".join(parts))
    return make


CHAINS = {
    "add": chain("+", "1", "int x = ", ";\nConsole.println(x)\n", per_line=1000),
    "sub": chain("-", "1", "int x = ", ";\nConsole.println(x)\n", per_line=1000),
    "mul": chain("*", "1", "int x = ", ";\nConsole.println(x)\n", per_line=1000),
    "div": chain("/", "1", "int x = ", ";\nConsole.println(x)\n", per_line=1000),
    "mod": chain("%", "7", "int x = ", ";\nConsole.println(x)\n", per_line=1000),
    "eq": chain("==", "true", "bool x = ", ";\nConsole.println(x)\n", per_line=1000),
    "and": chain("&&", "true", "bool x = ", ";\nConsole.println(x)\n", per_line=1000),
    "or": chain("||", "false", "bool x = ", ";\nConsole.println(x)\n", per_line=1000),
    "concat": chain("+", '"a"', "string x = ", ";\nConsole.println(x == \"\")\n", per_line=1000),
    "mixed": lambda n: chain("+", "1 * 2 - 3 / 1", "int x = ", ";\nConsole.println(x)\n", per_line=250)(n // 4),
    "compound": lambda n: text("int x = 0;\n" + "x += 1\n" * n + "Console.println(x)\n"),
}


def else_ifs(n):
    rows = [f"int x = {n - 1};\n", "if x == -1 {\n    Console.println(-1)\n"]
    rows += [f"}} else if x == {i} {{\n    Console.println({i})\n" for i in range(n)]
    rows.append("} else {\n    Console.println(\"ninguno\")\n}\n")
    return text("".join(rows))


def switch_cases(n):
    rows = [f"int x = {n - 1};\nswitch (x) {{\n"]
    rows += [f"case {i}:\n    Console.println({i})\n" for i in range(n)]
    rows.append("default:\n    Console.println(\"ninguno\")\n}\n")
    return text("".join(rows))


# ---------------------------------------------------------------- size

def big_source(n):
    # n bytes of statements, comments and blank lines in a loop body that
    # runs once.
    chunk = ("// " + "relleno " * 12 + "\n" + "x = x + 1\n" + "\n" +
             "s = \"" + "texto " * 10 + "\"\n")
    count = n // len(chunk)
    return text("int x = 0;\nstring s = \"\";\n" + chunk * count + "Console.println(x)\n")


def many_lines(n):
    return text("int x = 0;\n" + "x++\n" * n + "Console.println(x)\n")


def long_line(n):
    # One line with a literal of n characters, then a checker error at its
    # end: the renderer prints the whole line with carets.
    return text("string s = \"" + "a" * n + "\"; int y = desconocida;\n")


def long_name(n):
    return text("int " + "v" * n + " = 1;\nConsole.println(" + "v" * n + ")\n")


def many_functions(n):
    rows = [f"func f{i}(int a) -> int {{\n    emit -> a + {i}\n}}\n" for i in range(n)]
    rows.append(f"Console.println(f{n - 1}(1) + f0(1))\n")
    return text("".join(rows))


def many_structs(n):
    rows = [f"class C{i} {{\n    int a = {i}\n    func m(self) -> int {{\n        emit -> self.a\n    }}\n}}\n"
            for i in range(n)]
    rows.append(f"C{n - 1} c = C{n - 1}();\nConsole.println(c.m())\n")
    return text("".join(rows))


def many_globals(n):
    rows = [f"int g{i} = {i};\n" for i in range(n)]
    rows.append("func total() -> int {\n    int t = 0;\n")
    rows += [f"    t = t + g{i}\n" for i in range(0, n, max(1, n // 1000))]
    rows.append("    emit -> t\n}\n")
    rows.append(f"Console.println(total() + g{n - 1})\n")
    return text("".join(rows))


def many_params(n):
    params = ", ".join(f"int p{i} = {i}" for i in range(n))
    args = ", ".join(str(i) for i in range(n // 2))
    return text(f"func f({params}) -> int {{\n    emit -> p{n - 1}\n}}\nConsole.println(f({args}))\n")


def many_elements(n):
    return text("Vector<int> v = [" + ", ".join(["1"] * n) + "];\nConsole.println(v.length())\n")


def many_dims(n):
    return text("int a" + "[1]" * n + ";\nConsole.println(1)\n")


# ---------------------------------------------------------------- bytes

def random_bytes(n):
    rng = random.Random(15)
    return bytes(rng.getrandbits(8) for _ in range(n))


# Words and marks of the language, for programs of random tokens.
TOKENS = ("int x = 1 ; ( ) [ ] { } , . : => <--> + - * / % ** == != < <= > >= && || ! = += ++ -- "
          "if else while do for foreach in .. ... step switch case default break continue emit -> "
          "try catch finally throw func class self Console.println Console.input Vector<int> Map<int,int> "
          "Set<int> auto string double true false \"s\" 'c' fs\"{x}\" 0 9223372036854775807 1.5 "
          "; \n \n\n    ").split(" ")


def random_tokens(n):
    rng = random.Random(15)
    return text(" ".join(rng.choice(TOKENS) for _ in range(n)))


def every_byte(n):
    return bytes(range(256)) * n


INVALID_UTF8 = [b"\xff", b"\xc0\x80", b"\xe0\x80\x80", b"\xed\xa0\x80", b"\xf4\x90\x80\x80",
                b"\xc3", b"\xe2\x82", b"\x80", b"\xfe\xfe", b"\xef\xbb\xbf"]


def invalid_utf8(n):
    # Invalid sequences in every place of a program: a name, a string, a
    # character literal, a comment, an fs-string and between tokens.
    out = []
    for i in range(n):
        bad = INVALID_UTF8[i % len(INVALID_UTF8)]
        out.append(b"int a" + bad + b" = 1;\n")
        out.append(b"string s = \"" + bad + b"\";\n")
        out.append(b"char c = '" + bad + b"';\n")
        out.append(b"// " + bad + b"\n")
        out.append(b"string f = fs\"{" + bad + b"}\";\n")
        out.append(bad + b"\n")
    return b"".join(out)


def nul_in_source(n):
    return b"int x = 1;\x00\nConsole.println(x)\n\"\x00\"\n" * n


# ---------------------------------------------------------------- values

# How each kind wraps the value built so far (w) one level deeper.
DEEP_WRAPS = {
    "vector": ("Vector<auto>", "[]", "w = [w]"),
    "map": ("Map<auto, auto>", "{}", "w = {1: w}"),
    "stack": ("Stack<auto>", "Stack()", "Stack<auto> t = Stack();\n    t.push(w)\n    w = t"),
    "queue": ("Queue<auto>", "Queue()", "Queue<auto> t = Queue();\n    t.enqueue(w)\n    w = t"),
    "linked": ("LinkedList<auto>", "LinkedList()",
               "LinkedList<auto> t = LinkedList();\n    t.addFirst(w)\n    w = t"),
    "set": ("Set<auto>", "Set()", "Set<auto> t = Set();\n    t.add(w)\n    w = t"),
    "struct": ("Nodo", "Nodo(0)", "w = Nodo(w)"),
}


def deep_value(kind):
    # A value n levels deep, then everything a program can do with it:
    # copy, compare, hash, sort, print, pass, return and release.
    ty, empty, wrap = DEEP_WRAPS[kind]

    def make(n):
        return text(f"""#inject string;
class Nodo {{
    auto sig = 0
    func init(self, auto s) {{
        self.sig = s
    }}
}}
func pasa({ty} x) -> {ty} {{
    emit -> x
}}
{ty} w = {empty};
for i in 1..{n} {{
    {wrap}
}}
{ty} copia = w;
Console.println([copia].contains(w))
Set<auto> conjunto = Set();
conjunto.add(w)
conjunto.add(copia)
Map<auto, int> mapa = {{}};
mapa[w] = 1
Console.println(conjunto.length(), " ", mapa[copia])
Vector<auto> lista = [w, copia, w];
lista.sort()
Console.println(lista.indexOf(copia))
Tree<auto> arbol = Tree();
arbol.insert(w)
arbol.insert(copia)
Console.println(string.length(string(w)) > {n})
Console.println(string.length(fs"{{w}}") > {n})
{ty} devuelto = pasa(w);
Console.println([devuelto].indexOf(w))
w = {empty}
copia = {empty}
lista = []
Console.println("fin")
""")
    return make


def many_throws(n):
    return text(f"""func lanza(int i) -> int {{
    if i % 2 == 0 {{
        throw ErrorValidacion("par")
    }}
    Vector<int> v = [];
    emit -> v[i]
}}
int capturados = 0;
for i in 1..{n} {{
    try {{
        lanza(i)
    }} catch (ErrorValidacion e) {{
        capturados++
    }} catch (ErrorIndice e) {{
        capturados++
    }} finally {{
        capturados = capturados + 0
    }}
}}
int directos = 0;
int k = 0;
while (k < {n}) {{
    try {{
        throw Error("e")
    }} catch (Error e) {{
        directos++
    }}
    k++
}}
Console.println(capturados, " ", directos)
""")


def collections_rebuilt(n):
    # Every collection filled with n elements, emptied and filled again;
    # the tree gets its elements in order (a list-shaped tree), the trie one
    # word n letters long (a chain of n nodes) and the graph a path of n
    # nodes walked depth-first.
    return text(f"""#inject string;
int ronda = 0;
while (ronda < 2) {{
    Vector<int> v = [];
    Stack<int> pila = Stack();
    Queue<int> cola = Queue();
    LinkedList<int> enlazada = LinkedList();
    Set<int> conjunto = Set();
    Map<int, int> mapa = {{}};
    for i in 1..{n} {{
        v.add(i)
        pila.push(i)
        cola.enqueue(i)
        enlazada.addLast(i)
        conjunto.add(i)
        mapa[i] = i
    }}
    Console.println(v.length() + pila.length() + cola.length() + enlazada.length() + conjunto.length() + mapa.length())
    v.sort()
    v.reverse()
    Console.println(v.contains(-1), " ", v.indexOf(1), " ", mapa.keys().length())
    v.clear()
    pila = Stack()
    cola = Queue()
    enlazada = LinkedList()
    conjunto = Set()
    mapa = {{}}
    ronda++
}}
Tree<int> arbol = Tree();
for i in 1..{n // 10} {{
    arbol.insert(i)
}}
Console.println(arbol.length(), " ", arbol.contains({n // 10}))
arbol.remove(1)
arbol = Tree()
Trie palabras = Trie();
string largo = "";
for i in 1..{n // 100} {{
    largo += "a"
}}
palabras.insert(largo)
palabras.insert("b")
Console.println(palabras.contains(largo), " ", palabras.searchPrefix("b").length(), " ",
                palabras.searchPrefix("").length())
palabras = Trie()
Graph<int> g = Graph();
for i in 1..{n // 10} {{
    g.addEdge(i, i + 1)
}}
g.addEdge({n // 10 + 1}, 1)
Console.println(g.length())
g.depthFirst(1)
g.breadthFirst(1)
g = Graph()
Console.println("fin")
""")


def doubled_string(n):
    # n doublings of one byte, then whole-text operations on the result.
    return text(f"""#inject string;
#inject file;
string s = "a";
for i in 1..{n} {{
    s = s + s
}}
Console.println(string.length(s))
Console.println(string.contains(s, "b"), " ", string.startsWith(s, s))
string t = string.trim(s);
Console.println(string.length(t))
string u = string.uppercase(s);
Console.println(string.startsWith(u, "AAAA"))
file.write("grande.txt", s)
string r = file.read("grande.txt");
Console.println(string.length(r) == string.length(s))
s = ""
Console.println("fin")
""")


def deep_collections(n):
    # Collections whose shape is n deep: a path graph walked depth-first, a
    # tree filled in order, a trie holding one word of about n letters; and
    # a sort of n values of mixed kinds with NaNs among them.
    return text(f"""#inject string;
Graph<int> g = Graph();
for i in 1..{n} {{
    g.addEdge(i, i + 1)
}}
Console.println(g.length())
g.depthFirst(1)
g = Graph()
Tree<int> arbol = Tree();
for i in 1..{n} {{
    arbol.insert(i)
}}
Console.println(arbol.length())
arbol.inOrder()
arbol = Tree()
Trie t = Trie();
string w = "a";
while (string.length(w) < {n}) {{
    w = w + w
}}
t.insert(w)
Console.println(t.contains(w), " ", t.searchPrefix("a").length())
t = Trie()
Vector<auto> mixto = [];
for i in 1..{n} {{
    if i % 3 == 0 {{
        mixto.add(double("nan"))
    }} else if i % 3 == 1 {{
        mixto.add({n} - i)
    }} else {{
        mixto.add("t" + string(i % 100))
    }}
}}
mixto.sort()
Console.println(mixto.length())
Console.println("fin")
""")


def repl_lines(n):
    # Console lines of every kind: declarations, runs, errors, endless
    # recursion, deep nesting, NUL bytes and lines of any length.
    lines = ["int x = 1;", "Console.println(x)", "func f() -> int {", "emit -> f()", "}",
             "func g() -> int { emit -> g() } g()", "\x00", "(" * 300 + "1" + ")" * 300,
             "Console.println(" + "1 + " * 10000 + "1)", "string s = \"" + "a" * 100000 + "\";",
             "Vector<int> v = []; for i in 1..1000 { v.add(i) } Console.println(v.length())",
             "throw Error(\"x\")", "   ", "Q x"]
    return [lines[i % len(lines)] for i in range(n)]


def deep_index_assign(n):
    # A value n levels deep, stored into and updated through n indices.
    path = "[0]" * n
    return text(f"""#inject string;
Vector<auto> w = [0];
for i in 1..{n} {{
    w = [w]
}}
w{path} = 5
w{path} += 1
string t = string(w);
Console.println(string.length(t), " ", string.contains(t, "[6]"))
Console.println("fin")
""")


def many_catches(n):
    clauses = "".join(f" catch (ErrorValidacion e{i}) {{\n}}" for i in range(n))
    return text("try {\n    throw ErrorIndice(\"x\")\n}" + clauses +
                " catch (ErrorIndice e) {\n    Console.println(\"fin\")\n}\n")


def many_interpolations(n):
    return text("int x = 1;\nstring s = fs\"" + "{x}-" * n + "\";\nConsole.println(s == \"\", \" fin\")\n")


def long_literals(n):
    # Number literals of n digits (too large for their types), and a string
    # of n escapes.
    return text("double d = " + "9" * n + ".5;\nstring s = \"" + "\\n\\t\\\\\\\"" * (n // 4) +
                "\";\nConsole.println(d)\nint x = " + "9" * n + ";\n")


def import_chain_files(n):
    # n libraries, each importing the next: the loader goes n files deep.
    files = {}
    for i in range(n):
        nxt = f'#inject "l{i + 1}.tes";\n' if i + 1 < n else ""
        files[f"cadena/l{i}.tes"] = text(nxt + f"func f{i}() -> int {{\n    emit -> {i}\n}}\n")
    return files


def import_chain(n):
    return text(f'#inject "cadena/l0.tes";\nConsole.println(f0(), " ", f{n - 1}())\n')


def string_growth(n):
    return text(f"""#inject string;
string s = "";
for i in 1..{n} {{
    s = s + "x"
}}
string t = "";
int k = 0;
while (k < {n}) {{
    t += "y"
    k++
}}
Console.println(string.length(s), " ", string.length(t))
""")


CASES = []


def add(*args, **kwargs):
    CASES.append(Case(*args, **kwargs))


for _name, _gen in NESTINGS.items():
    add(f"nest_{_name}", _gen, n=100000, codes=(1,), stderr_has=[NESTED])
for _name, _gen in POSTFIX.items():
    add(f"postfix_{_name}", _gen, n=100000, codes=(1,), stderr_has=[NESTED])
for _name, _gen in CHAINS.items():
    add(f"chain_{_name}", _gen, n=1000000, reduced=200000, timeout=60, codes=(0,))
# Each comparison after the first is a checker error: a flood of diagnostics.
add("chain_lt_errors", chain("<", "1", "bool x = ", ";\n", per_line=10), n=100000, reduced=20000, codes=(1,),
    stderr_has=[lambda n: f"compilación falló con {n - 2} error(es)"])
add("else_ifs", else_ifs, n=100000, stdout_has=[lambda n: str(n - 1)])
add("switch_cases", switch_cases, n=100000, stdout_has=[lambda n: str(n - 1)])
add("source_50mb", big_source, n=50 * 1024 * 1024, reduced=5 * 1024 * 1024, timeout=120, memory_mb=6000,
    heavy=True)
add("million_lines", many_lines, n=1000000, reduced=200000, timeout=60, stdout_has=[lambda n: str(n)])
add("long_line", long_line, n=1000000, codes=(1,), stderr_has=[COMPILE_FAILED])
add("long_name", long_name, n=1000000, stdout_has=["1"])
add("many_functions", many_functions, n=100000, reduced=20000, timeout=60, memory_mb=3000)
add("many_structs", many_structs, n=100000, reduced=20000, timeout=60, memory_mb=3000)
add("many_globals", many_globals, n=100000, reduced=20000, timeout=60)
add("many_params", many_params, n=100000, reduced=20000, timeout=60)
add("many_elements", many_elements, n=1000000, reduced=200000, timeout=60)
add("many_dims", many_dims, n=100000)
add("random_bytes", random_bytes, n=1000000, reduced=200000, codes=(1,), stderr_has=[NOT_UTF8])
add("random_tokens", random_tokens, n=200000, reduced=50000, timeout=60)
add("every_byte", every_byte, n=100, codes=(1,), stderr_has=[NOT_UTF8])
add("invalid_utf8", invalid_utf8, n=1000, codes=(1,), stderr_has=[NOT_UTF8])
add("nul_bytes", nul_in_source, n=100, codes=(1,))
add("empty_file", lambda n: b"", codes=(0,))
add("only_bom", lambda n: b"\xef\xbb\xbf", codes=(0,))
add("only_newlines", lambda n: b"\n" * n, n=1000000, codes=(0,))
for _kind in ("vector", "map", "stack", "queue", "linked", "set", "struct"):
    add(f"deep_value_{_kind}", deep_value(_kind), n=200000, reduced=50000, timeout=60, codes=(0,),
        stdout_has=["fin"])
add("many_throws", many_throws, n=1000000, reduced=100000, timeout=120, codes=(0,),
    stdout_has=[lambda n: f"{n} {n}"])
add("collections_rebuilt", collections_rebuilt, n=1000000, reduced=100000, timeout=180, memory_mb=4000,
    heavy=True, codes=(0,), stdout_has=["fin"])
add("doubled_string", doubled_string, n=27, reduced=24, timeout=60, memory_mb=2500, heavy=True, codes=(0,),
    stdout_has=[lambda n: str(2 ** n), "fin"])
add("deep_collections", deep_collections, n=1000000, reduced=50000, timeout=60, codes=(0,),
    stdout_has=["fin"])
add("deep_index_assign", deep_index_assign, n=100000, reduced=50000, codes=(0,),
    stdout_has=[lambda n: f"{2 * n + 1} true\nfin"])
add("many_catches", many_catches, n=100000, reduced=50000, codes=(0,), stdout_has=["fin"])
add("many_interpolations", many_interpolations, n=100000, codes=(0,), stdout_has=["false fin"])
add("long_literals", long_literals, n=1000000, codes=(1,), stderr_has=[COMPILE_FAILED])
add("unclosed_comment", lambda n: text("/*" + "x\n" * n), n=1000000, codes=(1,), stderr_has=[COMPILE_FAILED])
add("unclosed_fstring", lambda n: text('string s = fs"{' + "x" * n), n=1000000, codes=(1,),
    stderr_has=[COMPILE_FAILED])
add("import_chain", import_chain, files=import_chain_files, n=20000, reduced=5000, timeout=60, codes=(0,),
    stdout_has=[lambda n: f"0 {n - 1}"])
add("string_growth", string_growth, n=1000000, reduced=100000, timeout=60, codes=(0,))

# Hand-written programs, run as they are.
add("recursion_function", "recursion_function.tqs", codes=(1,), stderr_has=[UNCAUGHT, STACK_OVERFLOW])
add("recursion_method", "recursion_method.tqs", codes=(1,), stderr_has=[UNCAUGHT, STACK_OVERFLOW])
add("recursion_finally", "recursion_finally.tqs", codes=(1,), stderr_has=[UNCAUGHT, STACK_OVERFLOW])
add("recursion_caught", "recursion_caught.tqs", codes=(0,), stdout_has=["fin"])
add("recursion_constructor", "recursion_constructor.tqs", codes=(1,), stderr_has=[STACK_OVERFLOW])
add("huge_allocations", "huge_allocations.tqs", codes=(0,), stdout_has=["6\nfin"])
add("huge_array", "huge_array.tqs", codes=(1,), stderr_has=[UNCAUGHT])
add("nan_infinity", "nan_infinity.tqs", codes=(0,), stdout_has=["fin"])
add("file_special", "file_special.tqs", codes=(0,), stdout_has=["fin"],
    files={"binario.bin": b"".join(INVALID_UTF8) + bytes(range(256)), "vacio.txt": b""})
add("file_entry_folder", "file_special.tqs", args=("{DIR}",), codes=(1,))
add("file_entry_device", "file_special.tqs", args=("/dev/zero",), codes=(1,))
add("file_entry_missing", "file_special.tqs", args=("{DIR}/" + "x" * 5000 + ".tqs",), codes=(1,))
add("console_input_bytes", "console_input.tqs", codes=(0,), stdout_has=["fin"],
    stdin=b"uno\x00dos\n\xff\xfe\xc0\x80\n\x00\x00\x00\n" + b"\xed\xa0\x80" * 1000 + b"\r\n" +
    b"x" * 1000000 + b"\nsin fin de linea\x00")
add("console_input_empty", "console_input.tqs", codes=(0,), stdout_has=["fin"])
add("console_input_binary", "console_input.tqs", codes=(0,), stdout_has=["fin"],
    stdin=random_bytes(2000000))
add("integer_limits", "integer_limits.tqs", codes=(0,), stdout_has=["max\n"])
# The trace lists every open scope at each declaration, so a recursion
# that declares at each level writes a trace that grows with the square of
# the depth; this one declares nothing on the way down.
add("debug_recursion", "recursion_function.tqs", args=("--debug", "{FILE}"), codes=(1,),
    stderr_has=[STACK_OVERFLOW], backends=TESVOI_BACKENDS)
add("debug_deep_value", deep_value("vector"), n=2000, args=("--debug", "{FILE}"), codes=(0,),
    stdout_has=["fin"], backends=TESVOI_BACKENDS)
add("repl_lines", "empty.tqs", args=("--repl",), codes=(0,), backends=TESVOI_BACKENDS,
    stdin="\n".join(repl_lines(2000)).encode() + b"\n")
add("repl_binary", "empty.tqs", args=("--repl",), codes=(0,), backends=TESVOI_BACKENDS,
    stdin=random_bytes(1000000))
add("repl_nul_and_quit", "empty.tqs", args=("--repl",), codes=(0,), backends=TESVOI_BACKENDS,
    stdin=b"\x00" * 100000 + b"\nConsole.println(7)\nSALIR\nConsole.println(8)\n", stdout_has=["7\n"])
add("circular_import", "circular_import.tqs", codes=(1,), stderr_has=["importación circular detectada"],
    files={"ciclo/a.tes": b"#inject \"b.tes\";\nfunc fa() -> int {\n    emit -> 1\n}\n",
           "ciclo/b.tes": b"#inject \"a.tes\";\nfunc fb() -> int {\n    emit -> 2\n}\n"})
add("self_import", "self_import.tqs", codes=(1,), stderr_has=["importación circular detectada"])


def find(name):
    for case in CASES:
        if case.name == name:
            return case
    raise SystemExit(f"no hostile case named {name}")
