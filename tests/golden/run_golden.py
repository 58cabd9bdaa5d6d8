#!/usr/bin/env python3
"""Runs one golden case on one back end and compares standard output,
standard error and the exit code with the case's expectation files.

A case is NAME.tqs in a folder under cases/, with optional files beside it:
  NAME.out, NAME.err, NAME.code   expected stdout, stderr, exit code
                                  (missing: empty, empty, 0); a back end that
                                  must differ gets NAME.<backend>.out etc.
  NAME.out-tail, NAME.err-tail    instead of NAME.out or NAME.err: only the
                                  end of the stream is fixed (for recovery
                                  paths whose full report says nothing more)
  NAME.args     the command-line arguments, one per line; {FILE} stands for
                the case's .tqs path (default: just {FILE})
  NAME.stdin    the program's standard input (default: empty)
  NAME.env      KEY=VALUE lines added to the environment; -KEY removes one
  NAME.tty      present: standard output is a pseudo-terminal
  NAME.backends the back ends the case runs on (read by CMake)
  NAME.skip     the case shows a known fault outside the program under
                test: CMake registers it disabled (NAME.<backend>.skip for one
                back end); the file says why. Run by hand, it is compared as
                usual, so a mended fault shows as a pass.
In expectations, {DIR} stands for the case's folder as an absolute,
canonical path. Library files of a case are .tes files or live in
subfolders, so that only cases end in .tqs at the top of a group folder.

Per-back-end expectations. A case runs on every back end in
TESVO_GOLDEN_BACKENDS (tesvoi, the tree walker; tesvoi-bytecode, the same
program with --bytecode; tesvoc) and expects the same output from each; only
where the back ends are meant to differ does a case narrow or split that, and
each such place has its reason here:
  cli/* (.backends: tesvoi)     tesvoi's own command line (arguments, help,
                                version, usage and file errors). The
                                bytecode runner would put --bytecode in front
                                of the case's arguments, and tesvoc has a
                                command line of its own.
  cli/bytecode_*                the same; these pass the back-end flags
                                themselves, which is what they test.
  debug/* (.backends: tesvoi)   the --debug output is the tree walker's
                                statement trace; the bytecode back end writes
                                its listing and instruction trace instead,
                                and tesvoc has no such trace.
  console/* (.backends: tesvoi tesvoi-bytecode)
                                the interactive console exists only in
                                tesvoi; it runs each line on the chosen back
                                end, so both back ends take the case.
  console/debug_prompt, console/bytecode_lines (.backends: tesvoi)
                                the console started with -d (the tree
                                walker's trace) or -b (the back-end choice)
                                by the case's own arguments.
  modules/prog_nul_in_name, robustness/entry_not_regular (.backends: tesvoi)
                                tesvoi's loader refusing a file name or an
                                entry that is no regular file, before any
                                back end runs (one run covers it); the
                                message names the program, so tesvoc's
                                differs.
  bytecode/* (.backends: tesvoi-bytecode)
                                the bytecode listing and instruction trace
                                of --debug --bytecode, which only that back
                                end writes.
  NAME.tesvoi-bytecode.*        the bytecode back end where it is specified
                                to differ from the tree walker:
      no block scopes (loop, catch and block variables stay bound in the
      function's scope; a declaration in a block replaces the name):
        console/late_binding, language/counted_loops,
        language/walker_loop_var_retyped, mends/scoping_calls;
      TQ60 carries the line of the instruction (0 in the tree walker):
        errors/param_conversion, uncaught/conversion;
      every argument is evaluated before error and collection constructors
      and missing struct methods: language/calls_constructors;
      a one-index store evaluates its value first: language/indexed_assign;
      a failing interpolated part raises its error: language/operator_edges;
      a method called on self leaves the caller's variable of a field's
      name its own declared type (the tree walker gives it the field's),
      and a declaration of that name replaces the field variable:
        language/self_call_field_types.
  language/calls_constructors.tesvoc.out
                                tesvoc's Vector(n) evaluates its first
                                argument and makes that many Void elements.
  language/index_and_input.tesvoc.out
                                tesvoc indexes a Stack (bottom first)
                                instead of giving Void.
  language/indexed_assign.tesvoc.* tesvoc converts the stored value to the
                                element type: "" into a text is an empty
                                Char, a conversion error (line 0).
  language/self_call_field_types.tesvoc.out
                                tesvoc keeps the caller's variable's own
                                declared type after a method on self.
  language/values_text_and_conversions.tesvoc.out
                                tesvoc's bool(text) quotes the text as given,
                                untrimmed.
  modules/*.tesvoc.err, robustness/{bad_utf8_entry,deep_blocks,deep_nesting,
  unclosed_string}.tesvoc.err   tesvoc's own loader messages (TQ80, TQ81, TQ83
                                diagnostics against the importing file), its
                                render order (the entry file's own, the
                                checker's, then the other files') and its
                                name in the count line.
  tesvoc_cli/* (.backends: tesvoc)
                                tesvoc's own command line, loader messages,
                                render order and exit codes (tesvoi has
                                its own in cli/ and modules/).
  tesvoc/* (.backends: tesvoc)  what only tesvoc's executor does: indexing
                                and stores into every sequence, element-wise
                                conversion of arrays and vectors, its extra
                                collection methods, Vector(n) with n Void
                                elements and conversion texts.
A new difference gets NAME.<backend>.out (.err, .code) when only the
expected text differs, or NAME.backends when the case cannot run on a back
end at all, and a line above saying why.
"""
import argparse
import difflib
import os
import subprocess
import sys

# Back end name -> (program, arguments put before the case's own).
BACKENDS = {
    "tesvoi": ("tesvoi", []),
    "tesvoi-bytecode": ("tesvoi", ["--bytecode"]),
    "tesvoc": ("tesvoc", []),
}

TIMEOUT_SECONDS = 120


def read_optional(path, binary=False):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    return data if binary else data.decode("utf-8")


def expectation(base, backend, suffix):
    for candidate in (f"{base}.{backend}.{suffix}", f"{base}.{suffix}"):
        text = read_optional(candidate)
        if text is not None:
            return text
    return None


def run_with_pty(cmd, cwd, env, stdin_bytes):
    import pty
    import select

    master, slave = pty.openpty()
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdin=subprocess.PIPE, stdout=slave,
                            stderr=subprocess.PIPE)
    os.close(slave)
    proc.stdin.write(stdin_bytes)
    proc.stdin.close()
    out = bytearray()
    while True:
        ready, _, _ = select.select([master], [], [], TIMEOUT_SECONDS)
        if not ready:
            proc.kill()
            raise subprocess.TimeoutExpired(cmd, TIMEOUT_SECONDS)
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the other side closed
            break
        if not chunk:
            break
        out += chunk
    err = proc.stderr.read()
    proc.wait(timeout=TIMEOUT_SECONDS)
    os.close(master)
    # The terminal turns each line feed into a carriage return and line feed.
    return proc.returncode, bytes(out).replace(b"\r\n", b"\n"), err


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", required=True, help="path of NAME.tqs")
    parser.add_argument("--backend", required=True, choices=sorted(BACKENDS))
    parser.add_argument("--tesvoi", help="path of the tesvoi program")
    parser.add_argument("--tesvoc", help="path of the tesvoc program")
    parser.add_argument("--show", action="store_true", help="print what the run wrote")
    args = parser.parse_args()

    case = os.path.realpath(args.case)
    folder = os.path.dirname(case)
    base = case[: -len(".tqs")]
    program_name, backend_args = BACKENDS[args.backend]
    program = getattr(args, program_name)
    if not program:
        print(f"no program given for back end {args.backend}", file=sys.stderr)
        return 2
    program = os.path.abspath(program)

    arg_text = read_optional(base + ".args")
    case_args = arg_text.splitlines() if arg_text is not None else ["{FILE}"]
    cmd = [program] + backend_args + [a.replace("{FILE}", case) for a in case_args]

    env = dict(os.environ)
    env.pop("NO_COLOR", None)
    env["LC_ALL"] = "C.UTF-8"
    env_text = read_optional(base + ".env")
    for line in (env_text or "").splitlines():
        if line.startswith("-"):
            env.pop(line[1:], None)
        elif "=" in line:
            key, value = line.split("=", 1)
            env[key] = value

    stdin_bytes = read_optional(base + ".stdin", binary=True) or b""
    try:
        if os.path.exists(base + ".tty"):
            code, out, err = run_with_pty(cmd, folder, env, stdin_bytes)
        else:
            proc = subprocess.run(cmd, cwd=folder, env=env, input=stdin_bytes,
                                  capture_output=True, timeout=TIMEOUT_SECONDS)
            code, out, err = proc.returncode, proc.stdout, proc.stderr
    except subprocess.TimeoutExpired:
        print(f"FAIL: no end within {TIMEOUT_SECONDS} s: {' '.join(cmd)}")
        return 1

    actual = {
        "out": out.decode("utf-8", errors="backslashreplace"),
        "err": err.decode("utf-8", errors="backslashreplace"),
        "code": f"{code}\n",
    }
    if args.show:
        for key in ("out", "err", "code"):
            print(f"----- {key}")
            sys.stdout.write(actual[key])
        return 0

    failed = False
    for key, default in (("out", ""), ("err", ""), ("code", "0\n")):
        expected = expectation(base, args.backend, key)
        got = actual[key]
        if expected is None and key != "code":
            tail = expectation(base, args.backend, key + "-tail")
            if tail is not None:
                expected = tail
                got = got[-len(tail):] if tail else ""
        expected = default if expected is None else expected.replace("{DIR}", folder)
        if key == "code":
            expected = expected.strip() + "\n"
        if expected != got:
            failed = True
            print(f"FAIL: {key} differs ({' '.join(cmd)})")
            diff = difflib.unified_diff(expected.splitlines(keepends=True),
                                        got.splitlines(keepends=True),
                                        "expected", "actual")
            sys.stdout.writelines(line if line.endswith("\n") else line + "\n" for line in diff)
    if failed:
        for candidate in (f"{base}.{args.backend}.skip", f"{base}.skip"):
            reason = read_optional(candidate)
            if reason is not None:
                print(f"(known fault, marked skip: {reason.strip()})")
                break
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
