#!/usr/bin/env python3
"""Runs every ```tesvo block of the language guide and compares its output.

A block's info string is "tesvo" followed by optional words:
  fails            the program must exit non-zero; the ```output block under
                   it holds the expected standard error instead of standard
                   output
  tesvoi, tesvoi-bytecode, tesvoc
                   run only on the back ends named (by default: all three)
An ```output block right after a ```tesvo block (blank lines between are
allowed) is compared exactly with what the program wrote.
"""
import argparse
import os
import subprocess
import sys
import tempfile

BACKENDS = ("tesvoi", "tesvoi-bytecode", "tesvoc")


def blocks(text):
    """Yields (line number, info words, code, expected output or None)."""
    lines = text.split("\n")
    i = 0
    found = []
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            info = line[3:].split()
            start = i
            i += 1
            body = []
            while i < len(lines) and not lines[i].startswith("```"):
                body.append(lines[i])
                i += 1
            found.append((start + 1, info, "\n".join(body) + "\n"))
        i += 1
    result = []
    for n, (line_no, info, body) in enumerate(found):
        if not info or info[0] != "tesvo":
            continue
        expected = None
        if n + 1 < len(found) and found[n + 1][1][:1] == ["output"]:
            expected = found[n + 1][2]
        result.append((line_no, info[1:], body, expected))
    return result


def command(backend, programs, path):
    if backend == "tesvoi":
        return [programs["tesvoi"], path]
    if backend == "tesvoi-bytecode":
        return [programs["tesvoi"], "--bytecode", path]
    return [programs["tesvoc"], path]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("guide")
    parser.add_argument("--tesvoi", required=True)
    parser.add_argument("--tesvoc")
    args = parser.parse_args()
    programs = {"tesvoi": os.path.abspath(args.tesvoi),
                "tesvoc": os.path.abspath(args.tesvoc) if args.tesvoc else None}
    with open(args.guide, encoding="utf-8") as f:
        found = blocks(f.read())
    if not found:
        print("check_guide: no ```tesvo blocks in " + args.guide)
        return 1
    failures = 0
    runs = 0
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "ejemplo.tqs")
        for line_no, words, code, expected in found:
            fails = "fails" in words
            unknown = [w for w in words if w != "fails" and w not in BACKENDS]
            if unknown:
                print(f"guide line {line_no}: unknown block word(s) {unknown}")
                failures += 1
                continue
            chosen = [w for w in words if w in BACKENDS] or list(BACKENDS)
            with open(path, "w", encoding="utf-8") as f:
                f.write(code)
            for backend in chosen:
                if backend == "tesvoc" and not programs["tesvoc"]:
                    continue
                runs += 1
                try:
                    done = subprocess.run(command(backend, programs, "ejemplo.tqs"), cwd=work,
                                          stdin=subprocess.DEVNULL, capture_output=True,
                                          timeout=30)
                except subprocess.TimeoutExpired:
                    print(f"guide line {line_no} [{backend}]: timed out")
                    failures += 1
                    continue
                out = done.stdout.decode("utf-8", "replace")
                err = done.stderr.decode("utf-8", "replace")
                problem = None
                if fails and done.returncode == 0:
                    problem = "expected a failing exit, got 0"
                elif not fails and done.returncode != 0:
                    problem = f"exit {done.returncode}, stderr:\n{err}"
                elif expected is not None and (err if fails else out) != expected:
                    got = err if fails else out
                    problem = f"output differs\n--- expected\n{expected}--- got\n{got}"
                if problem:
                    print(f"guide line {line_no} [{backend}]: {problem}")
                    failures += 1
    print(f"check_guide: {len(found)} blocks, {runs} runs, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
