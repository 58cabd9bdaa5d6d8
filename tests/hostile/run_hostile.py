#!/usr/bin/env python3
"""Runs one hostile case on one back end: the program must end by itself
within its time bound with an accepted exit code, without a signal, without a
sanitizer report and without growing past its memory bound; a case may also
fix a text that standard error or standard output must contain.

  run_hostile.py --list [--reduced]     one line per case: name, time bound in
                                        seconds, 1 when it needs much memory,
                                        the back ends it is for (or *), the
                                        back ends it fails on today (or -)
  run_hostile.py --case NAME --backend B --work DIR --tesvoi PATH [--tesvoc PATH]
                 [--reduced]            one run; --reduced picks the smaller
                                        size (sanitizer builds)

The cases are the table in cases.py; generated programs are written into the
work folder at each run, hand-written ones live in programs/.
"""
import argparse
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The imports below would otherwise leave caches in the source tree.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "golden"))
import cases as case_table  # noqa: E402
# Back end name -> (program, arguments put before the case's own).
from run_golden import BACKENDS  # noqa: E402

# What a sanitizer or the C++ runtime prints when it stops a program.
REPORT_PATTERNS = [
    re.compile(rb"ERROR: AddressSanitizer"),
    re.compile(rb"ERROR: LeakSanitizer"),
    re.compile(rb"runtime error: "),  # UndefinedBehaviorSanitizer
    re.compile(rb"SUMMARY: \w+Sanitizer"),
    re.compile(rb"terminate called"),
    re.compile(rb"std::bad_alloc"),
]

POLL_SECONDS = 0.02
PAGE = os.sysconf("SC_PAGE_SIZE")


def resident_bytes(pid):
    try:
        with open(f"/proc/{pid}/statm") as f:
            return int(f.read().split()[1]) * PAGE
    except (OSError, ValueError, IndexError):
        return 0


def open_stdout(stdout_to, captured):
    """The standard output for the program: the capture file, a device, or
    the writing end of a pipe nobody reads."""
    if stdout_to is None:
        return captured
    if stdout_to == "closed-pipe":
        reading, writing = os.pipe()
        os.close(reading)
        return writing
    return os.open(stdout_to, os.O_WRONLY)


def run_watched(cmd, cwd, env, stdin_bytes, timeout, memory_limit, stdout_to=None):
    """Runs cmd with stdout and stderr in files (stdout elsewhere when
    stdout_to says so); kills it when it outlives timeout seconds or holds
    more than memory_limit bytes (None: no bound). Returns (status, exit
    code or None, signal or None, stdout, stderr, seconds, peak bytes)."""
    with tempfile.TemporaryFile() as fin, tempfile.TemporaryFile() as fout, \
            tempfile.TemporaryFile() as ferr:
        fin.write(stdin_bytes)
        fin.seek(0)
        start = time.monotonic()
        target = open_stdout(stdout_to, fout)
        try:
            proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdin=fin, stdout=target, stderr=ferr,
                                    start_new_session=True)
        finally:
            if target is not fout:
                os.close(target)
        status = "ended"
        peak = 0
        while True:
            pid, wait_status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid == proc.pid:
                break
            elapsed = time.monotonic() - start
            rss = resident_bytes(proc.pid)
            peak = max(peak, rss)
            if elapsed > timeout:
                status = "timeout"
            elif memory_limit is not None and rss > memory_limit:
                status = "memory"
            if status != "ended":
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                pid, wait_status, usage = os.wait4(proc.pid, 0)
                break
            time.sleep(POLL_SECONDS)
        proc.returncode = 0  # reaped above; keeps Popen from waiting again
        seconds = time.monotonic() - start
        peak = max(peak, usage.ru_maxrss * 1024)
        fout.seek(0)
        ferr.seek(0)
        out, err = fout.read(), ferr.read()
    code = os.WEXITSTATUS(wait_status) if os.WIFEXITED(wait_status) else None
    sig = os.WTERMSIG(wait_status) if os.WIFSIGNALED(wait_status) else None
    return status, code, sig, out, err, seconds, peak


def case_timeout(case, reduced):
    return case.timeout * (case_table.SANITIZER_SLOWDOWN if reduced else 1)


def excerpt(data, limit=2000):
    text = data.decode("utf-8", errors="backslashreplace")
    if len(text) > limit:
        text = text[: limit // 2] + f"\n[... {len(text) - limit} characters ...]\n" + text[-limit // 2:]
    return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--case")
    parser.add_argument("--backend", choices=sorted(BACKENDS))
    parser.add_argument("--work", help="folder for generated programs and the run's files")
    parser.add_argument("--tesvoi")
    parser.add_argument("--tesvoc")
    parser.add_argument("--reduced", action="store_true")
    parser.add_argument("--keep", action="store_true", help="keep the generated program")
    parser.add_argument("--show", action="store_true", help="print what the run wrote")
    args = parser.parse_args()

    if args.list:
        for case in case_table.CASES:
            known = ",".join(sorted(case.known(args.reduced))) or "-"
            backends = ",".join(case.backends) if case.backends else "*"
            print(case.name, case_timeout(case, args.reduced), int(case.heavy), backends, known)
        return 0
    if not (args.case and args.backend and args.work):
        parser.error("--case, --backend and --work are needed")

    case = case_table.find(args.case)
    program_name, backend_args = BACKENDS[args.backend]
    program = getattr(args, program_name)
    if not program:
        print(f"no program given for back end {args.backend}")
        return 2
    program = os.path.abspath(program)

    # Each run gets a folder of its own: the program may write files, and
    # two back ends of one case run at the same time.
    os.makedirs(args.work, exist_ok=True)
    folder = tempfile.mkdtemp(prefix=f"{case.name}.{args.backend}.", dir=args.work)
    try:
        source = case.materialize(folder, args.reduced)
        cmd = [program] + backend_args + [a.replace("{FILE}", source).replace("{DIR}", folder)
                                          for a in case.args]
        env = dict(os.environ)
        env["LC_ALL"] = "C.UTF-8"
        env.pop("NO_COLOR", None)
        timeout = case_timeout(case, args.reduced)
        # Under the sanitizers the shadow memory makes the resident size
        # meaningless; the time bound stays.
        memory_limit = None if args.reduced else case.memory_mb * 1024 * 1024
        status, code, sig, out, err, seconds, peak = run_watched(
            cmd, folder, env, case.stdin, timeout, memory_limit, case.stdout_to)
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)

    problems = []
    if status == "timeout":
        problems.append(f"no end within {timeout} s")
    elif status == "memory":
        problems.append(f"more than {case.memory_mb} MB resident")
    elif sig is not None:
        problems.append(f"ended by signal {sig} ({signal.Signals(sig).name})")
    elif code not in case.codes:
        problems.append(f"exit code {code}, expected one of {sorted(case.codes)}")
    for pattern in REPORT_PATTERNS:
        if pattern.search(err):
            problems.append(f"standard error has a failure report ({pattern.pattern.decode()})")
            break
    for text in case.expected(case.stderr_has, args.reduced):
        if text.encode() not in err:
            problems.append(f"standard error lacks {text!r}")
    for text in case.expected(case.stdout_has, args.reduced):
        if text.encode() not in out:
            problems.append(f"standard output lacks {text!r}")

    print(f"{case.name} on {args.backend}: {seconds:.2f} s, peak {peak / 1048576:.0f} MB, "
          f"exit {code if sig is None else 'signal ' + str(sig)}")
    if args.show:
        print("----- stdout\n" + excerpt(out) + "\n----- stderr\n" + excerpt(err))
    if problems:
        for p in problems:
            print(f"FAIL: {p}")
        print("----- stdout\n" + excerpt(out))
        print("----- stderr\n" + excerpt(err))
        known = case.known(args.reduced).get(args.backend) or case.known(args.reduced).get("*")
        if known:
            print(f"(known fault: {known})")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
