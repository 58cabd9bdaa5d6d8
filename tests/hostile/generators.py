"""Generators of the hostile programs: each takes the size n and returns
the program's bytes (or, for the helpers at the end, the files and
console lines a case needs)."""
import os
import random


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


def deep_index_assign(op):
    # The number at the bottom of a value n levels deep, stored (op "=")
    # or updated (op "+=") through n + 1 indices.
    def make(n):
        path = "[0]" * (n + 1)
        return text(f"""#inject string;
Vector<auto> w = [0];
for i in 1..{n} {{
    w = [w]
}}
w{path} {op} 5
string t = string(w);
Console.println(string.length(t), " ", string.contains(t, "[5]"))
Console.println("fin")
""")
    return make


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


def deep_frames(kind):
    # Calls nested to just below the call limit, each inside n levels of
    # blocks, trys or parentheses, then far beyond it: the host stack may
    # give out before the limit does, and must do so as a catchable error.
    def make(n):
        call = "f(k - 1)"
        if kind == "blocks":
            body = "if true {\n" * n + f"emit -> {call} + 1\n" + "}\n" * n
        elif kind == "try":
            body = "try {\n" * n + f"emit -> {call} + 1\n" + "} finally {\n}\n" * n
        else:
            body = "emit -> " + "(" * n + call + " + 1)" * n + "\n"
        return text("func f(int k) -> int {\n    if k <= 0 {\n        emit -> 0\n    }\n" + body +
                    "    emit -> 0\n}\n" +
                    "".join(f"try {{\n    Console.println(f({depth}))\n}} catch (ErrorMemoria e) {{\n"
                            f"    Console.println(\"capturado\")\n}}\n" for depth in (4990, 100000)) +
                    "Console.println(\"fin\")\n")
    return make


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


def special_files(folder):
    # A FIFO nobody writes to, under the names of a library, a program and a
    # data file, and a library that is a link to an endless device.
    for name in ("tubo.tes", "tubo.tqs", "tubo.txt"):
        os.mkfifo(os.path.join(folder, name))
    os.symlink("/dev/zero", os.path.join(folder, "cero.tes"))
