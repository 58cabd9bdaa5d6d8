"""The hostile cases: each one a program (generated, or hand-written under
programs/) that must end by itself with one of the accepted exit codes.

A generator takes the size n (the full size, or the reduced one under the
sanitizers) and returns the program's bytes; sizes are the point of most
cases, so the reduced size is smaller only where the sanitizers would take
minutes otherwise.
"""
import os

from generators import *  # noqa: F401,F403  the program generators

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = os.path.join(HERE, "programs")
# Inputs that once made a fuzz target fail, kept by .ci/fuzz-long.
FUZZ_CRASHES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "fuzz", "crashes")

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
                 backends=None, stdout_to=None, setup=None, known_faults=None, known_when_reduced=True):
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
        # Where standard output goes: a file the runner reads (None), a
        # device path such as /dev/full, or "closed-pipe": a pipe whose
        # reading end is closed before the program starts.
        self.stdout_to = stdout_to
        self.setup = setup  # a function of the run's folder that makes special files in it
        self.known_faults = known_faults or {}  # back end (or "*") -> why it fails today
        # False: the fault shows only at the full size (a slowness the
        # reduced size stays below).
        self.known_when_reduced = known_when_reduced

    def known(self, reduced):
        return self.known_faults if self.known_when_reduced or not reduced else {}

    def size(self, reduced):
        return self.reduced if reduced else self.n

    def expected(self, texts, reduced):
        return [t(self.size(reduced)) if callable(t) else t for t in texts]

    def materialize(self, folder, reduced):
        if self.setup:
            self.setup(folder)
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
        name = os.path.basename(self.source)
        path = os.path.join(folder, name if name.endswith(".tqs") else name + ".tqs")
        with open(os.path.join(PROGRAMS, self.source), "rb") as src, open(path, "wb") as dst:
            dst.write(src.read())
        return path


CASES = []


def add(*args, **kwargs):
    CASES.append(Case(*args, **kwargs))


for _name, _gen in NESTINGS.items():
    add(f"nest_{_name}", _gen, n=100000, codes=(1,), stderr_has=[NESTED])
for _name, _gen in POSTFIX.items():
    add(f"postfix_{_name}", _gen, n=100000, codes=(1,), stderr_has=[NESTED])
for _name, _gen in CHAINS.items():
    add(f"chain_{_name}", _gen, n=1000000, reduced=200000, timeout=60, codes=(0,))
add("chain_compound", lambda n: text("int x = 0;\n" + "x += 1\n" * n + "Console.println(x)\n"), n=1000000,
    reduced=200000, timeout=60, memory_mb=2500, heavy=True, codes=(0,), stdout_has=[lambda n: f"{n}\n"])
# Each comparison after the first is a checker error: a flood of diagnostics.
add("chain_lt_errors", chain("<", "1", "bool x = ", ";\n", per_line=10), n=100000, reduced=20000, codes=(1,),
    stderr_has=[lambda n: f"compilación falló con {n - 2} error(es)"])
add("else_ifs", else_ifs, n=100000, stdout_has=[lambda n: str(n - 1)])
add("switch_cases", switch_cases, n=100000, stdout_has=[lambda n: str(n - 1)])
add("source_50mb", big_source, n=50 * 1024 * 1024, reduced=5 * 1024 * 1024, timeout=120, memory_mb=6000,
    heavy=True)
add("million_lines", many_lines, n=1000000, reduced=200000, timeout=60, memory_mb=2500, heavy=True,
    stdout_has=[lambda n: str(n)])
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
add("deep_index_store", deep_index_assign("="), n=100000, reduced=50000, codes=(0,),
    stdout_has=[lambda n: f"{2 * n + 3} true\nfin"])
add("deep_index_update", deep_index_assign("+="), n=100000, reduced=50000, codes=(0,),
    stdout_has=[lambda n: f"{2 * n + 3} true\nfin"])
add("many_catches", many_catches, n=100000, reduced=50000, codes=(0,), stdout_has=["fin"])
add("many_interpolations", many_interpolations, n=100000, codes=(0,), stdout_has=["false fin"])
add("long_literals", long_literals, n=1000000, codes=(1,), stderr_has=[COMPILE_FAILED])
add("unclosed_comment", lambda n: text("/*" + "x\n" * n), n=1000000, codes=(1,), stderr_has=[COMPILE_FAILED])
add("unclosed_fstring", lambda n: text('string s = fs"{' + "x" * n), n=1000000, codes=(1,),
    stderr_has=[COMPILE_FAILED])
add("import_chain", import_chain, files=import_chain_files, n=20000, reduced=5000, timeout=60, codes=(0,),
    stdout_has=[lambda n: f"0 {n - 1}"])
for _kind in ("blocks", "try", "expr"):
    add(f"deep_frames_{_kind}", deep_frames(_kind), n=250, timeout=60, codes=(0,), stdout_has=["capturado\nfin"])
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
# A leak on any stack of an executor shows as growth over the bound.
add("control_flow_churn", "control_flow_churn.tqs", codes=(0,), memory_mb=300, stdout_has=["0 300000\nfin"])
add("output_full", lambda n: text(f"for i in 1..{n} {{\n    Console.println(\"línea \", i)\n}}\n"), n=100000,
    stdout_to="/dev/full", codes=(1,),
    stderr_has=["no se pudo escribir la salida"])
add("output_closed_pipe", "output_flood.tqs", stdout_to="closed-pipe", codes=(1,))
add("foreach_mutation", "foreach_mutation.tqs", codes=(0,), stdout_has=["fin"])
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


# Command lines no one should write.
add("cli_empty_path", "empty.tqs", args=("",), codes=(1,))
add("cli_unknown_flag", "empty.tqs", args=("--no-existe", "{FILE}"), codes=(1,))
add("cli_many_arguments", "empty.tqs", args=("{FILE}",) + tuple(str(i) for i in range(20000)))
add("cli_odd_path", lambda n: b"", args=("{DIR}/l\u00ednea\nnueva \u2028.tqs",), codes=(1,))
add("cli_long_path", "empty.tqs", args=("{DIR}/" + "/".join(["d" * 200] * 100) + "/x.tqs",), codes=(1,))


add("inject_fifo", lambda n: b'#inject "tubo.tes";\nConsole.println(1)\n', setup=special_files, timeout=10,
    codes=(1,))
add("inject_endless_device", lambda n: b'#inject "cero.tes";\nConsole.println(1)\n', setup=special_files,
    timeout=10, codes=(1,))
add("entry_fifo", lambda n: b"", args=("{DIR}/tubo.tqs",), setup=special_files, timeout=10, codes=(1,))
add("file_read_fifo", lambda n: text("""#inject file;
try {
    Console.println(file.read("tubo.txt"))
} catch (ErrorArchivo e) {
    Console.println(e.mensaje)
}
Console.println(file.exists("tubo.txt"), " fin")
"""), setup=special_files, timeout=10, codes=(0,), stdout_has=["true fin"])
add("file_write_fifo", lambda n: text("""#inject file;
try {
    file.write("tubo.txt", "x")
} catch (ErrorArchivo e) {
    Console.println(e.mensaje)
}
Console.println("fin")
"""), setup=special_files, timeout=10, codes=(0,), stdout_has=["fin"])


# Every kept fuzz finding runs as a program too, on every back end.
if os.path.isdir(FUZZ_CRASHES):
    for _target in sorted(os.listdir(FUZZ_CRASHES)):
        _folder = os.path.join(FUZZ_CRASHES, _target)
        for _input in sorted(os.listdir(_folder)) if os.path.isdir(_folder) else ():
            add(f"{_target}_{_input}", os.path.join(_folder, _input), timeout=30)


def find(name):
    for case in CASES:
        if case.name == name:
            return case
    raise SystemExit(f"no hostile case named {name}")
