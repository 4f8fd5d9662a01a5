#!/usr/bin/env python3
"""One-line mutants of C++ sources, each built and tested in a private copy.

Copies the source tree once per job into a scratch folder, configures and
builds it there, then, per mutant: patches one line, rebuilds only the named
targets, runs the test command, restores the line. A mutant the tests reject
(or that hangs past the timeout) is caught; one they pass is a survivor.
A mutant that does not compile counts in neither. See README.md.
"""

import argparse
import concurrent.futures
import filecmp
import os
import queue
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

SKIPPED_DIRS = {"build", ".git", "node_modules"}

# Binary operators, only with a space on each side (so that templates,
# includes, streams and unary signs are left alone).
SWAPS = [(" < ", " <= "), (" <= ", " < "), (" > ", " >= "), (" >= ", " > "),
         (" == ", " != "), (" != ", " == "), (" && ", " || "), (" || ", " && "),
         (" + ", " - "), (" - ", " + ")]
INT_LITERAL = re.compile(r"(?<![\w.'])(\d+)(?![\w.'])")
CONDITION = re.compile(r"\b(if|while) \(")
DECLARATION = re.compile(r"^\s*(const\s+|static\s+|constexpr\s+)*[\w:]+(<[^;]*>)?[\s*&]+\w+\s*([=;({\[]|$)")


def code_part(line):
    """The line without a trailing // comment and without string literals'
    contents (blanked, so that nothing inside a string is mutated)."""
    out, i, n = [], 0, len(line)
    while i < n:
        c = line[i]
        if c in "\"'":
            j = i + 1
            while j < n and line[j] != c:
                j += 2 if line[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
            continue
        if line.startswith("//", i):
            break
        out.append(c)
        i += 1
    return "".join(out)


def matching_paren(text, open_at):
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return -1


def mutants_of_line(line):
    """(description, mutated line) for one source line."""
    code = code_part(line)
    stripped = code.strip()
    if not stripped or stripped.startswith(("#", "*", "/*")):
        return []
    out = []
    for a, b in SWAPS:
        start = 0
        while (at := code.find(a, start)) >= 0:
            if a.strip() in "+-" and '"' in (code[at - 1:at] + code[at + len(a):at + len(a) + 1]):
                start = at + 1
                continue  # text joined to text: it would not build
            out.append((f"'{a.strip()}' -> '{b.strip()}' at column {at + 2}", line[:at] + b + line[at + len(a):]))
            start = at + 1
    for m in INT_LITERAL.finditer(code):
        v = int(m.group(1))
        for w in (v + 1, v - 1):
            if w >= 0:
                out.append((f"{v} -> {w} at column {m.start() + 1}", line[:m.start()] + str(w) + line[m.end():]))
    for m in CONDITION.finditer(code):
        open_at = m.end() - 1
        close = matching_paren(code, open_at)
        if close < 0:
            continue
        cond = line[open_at + 1:close]
        for desc, new in (("negated", f"!({cond})"), ("always true", "true"), ("always false", "false")):
            out.append((f"{m.group(1)} condition {desc}", line[:open_at + 1] + new + line[close:]))
    return out


def statement_removals(lines, i):
    code = code_part(lines[i]).strip()
    if not code.endswith(";") or code.startswith(("return", "}", "case", "default")) or "{" in code:
        return []
    if DECLARATION.match(code) and not code.startswith(("throw", "break", "continue")):
        return []
    prev = next((code_part(lines[j]).strip() for j in range(i - 1, -1, -1) if code_part(lines[j]).strip()), "")
    if prev and prev[-1] not in ";{}:" and not prev.startswith("#"):
        return []  # a continuation line, or the body of an unbraced if/for
    indent = lines[i][:len(lines[i]) - len(lines[i].lstrip())]
    return [("statement removed", indent + ";  // removed\n")]


def all_mutants(path, rel):
    with open(path) as f:
        lines = f.readlines()
    found, in_comment = [], False
    for i, line in enumerate(lines):
        s = line.strip()
        if in_comment:
            in_comment = "*/" not in s
            continue
        if s.startswith("/*"):
            in_comment = "*/" not in s
            continue
        for desc, new in mutants_of_line(line.rstrip("\n")):
            found.append((rel, i, desc, line, new + "\n"))
        for desc, new in statement_removals(lines, i):
            found.append((rel, i, desc, line, new))
    return found


def sync_tree(src, dst):
    """Makes dst's sources the same as src's, copying only what differs
    (so that a rerun rebuilds only what changed)."""
    for root, dirs, files in os.walk(src):
        dirs[:] = [d for d in dirs if d not in SKIPPED_DIRS]
        rel = os.path.relpath(root, src)
        os.makedirs(os.path.join(dst, rel), exist_ok=True)
        for name in files:
            s, d = os.path.join(root, name), os.path.join(dst, rel, name)
            if os.path.islink(s):
                continue
            if not os.path.exists(d) or not filecmp.cmp(s, d, shallow=False):
                shutil.copy2(s, d)
                os.utime(d)  # newer than anything built from an older copy
    modules = os.path.join(dst, "node_modules")
    if not os.path.exists(modules) and os.path.isdir(os.path.join(src, "node_modules")):
        os.symlink(os.path.join(src, "node_modules"), modules)


RUNNING = set()  # the commands under way, each in its own process group


def run(cmd, cwd, timeout, log):
    proc = subprocess.Popen(cmd, cwd=cwd, shell=True, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    RUNNING.add(proc)
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)  # the command's whole process group
        proc.wait()
        return None
    finally:
        RUNNING.discard(proc)


def stop(signum, frame):
    for proc in list(RUNNING):
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    os._exit(128 + signum)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--tree", required=True, help="source tree root (a worktree)")
    p.add_argument("--scratch", default="/tmp/qv_mutation", help="folder for the private copies (outside the tree)")
    p.add_argument("--preset", default="release")
    p.add_argument("--targets", default="qvsim qvsim_module_tests qvsim_language_tests qvsim_engine_tests qvsim_outputs_tests qvsim_dap_tests qvsim_cli_tests", help="targets rebuilt per mutant")
    p.add_argument("--test", default="ctest -R '^qvsim' -E 'chromium|chart_renders|real_modbus|dap_' -j 2 --timeout 120",
                   help="test command, run in the copy's build folder; non-zero exit = caught")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--sample", type=int, default=25, help="mutants per file (0: all)")
    p.add_argument("--jobs", type=int, default=3)
    p.add_argument("--build-jobs", type=int, default=2)
    p.add_argument("--timeout", type=int, default=600, help="seconds per mutant's test run; a hang counts as caught")
    p.add_argument("--lines", help="only lines A-B of each file (to look closely at one function)")
    p.add_argument("--list", action="store_true", help="only list the sampled mutants")
    p.add_argument("--out", help="also write the report to this file")
    p.add_argument("files", nargs="+", help="sources, relative to the tree")
    a = p.parse_args()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    tree = os.path.abspath(a.tree)
    scratch = os.path.abspath(a.scratch)
    if scratch == tree or scratch.startswith(tree + os.sep):
        sys.exit("mutate: the scratch folder must be outside the tree")
    sampled = []
    for rel in a.files:
        every = all_mutants(os.path.join(tree, rel), rel)
        if a.lines:
            first, last = (int(n) for n in a.lines.split("-"))
            every = [m for m in every if first <= m[1] + 1 <= last]
        rng = random.Random(f"{a.seed}:{rel}")
        pick = every if a.sample == 0 or a.sample >= len(every) else rng.sample(every, a.sample)
        pick.sort(key=lambda m: (m[1], m[2]))
        print(f"{rel}: {len(pick)} of {len(every)} mutants", flush=True)
        sampled += pick
    if a.list:
        for rel, i, desc, old, new in sampled:
            print(f"{rel}:{i + 1}: {desc}\n  - {old.strip()}\n  + {new.strip()}")
        return

    build_dir = f"build/{a.preset}"
    copies = queue.Queue()
    os.makedirs(scratch, exist_ok=True)

    def prepare(k):
        copy = os.path.join(scratch, f"copy{k}")
        sync_tree(tree, copy)
        log = open(os.path.join(scratch, f"copy{k}.log"), "w")
        if run(f"cmake --preset {a.preset}", copy, None, log) != 0:
            sys.exit(f"mutate: configuring {copy} failed, see {log.name}")
        if run(f"cmake --build {build_dir} --target {a.targets} -j {a.build_jobs}", copy, None, log) != 0:
            sys.exit(f"mutate: building {copy} failed, see {log.name}")
        if run(a.test, os.path.join(copy, build_dir), a.timeout, log) != 0:
            sys.exit(f"mutate: the tests do not pass on the unchanged tree in {copy}, see {log.name}")
        return copy

    print(f"preparing {a.jobs} copies in {scratch}", flush=True)
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as ex:
        for copy in ex.map(prepare, range(a.jobs)):
            copies.put(copy)

    results, lock = [], threading.Lock()
    started = time.time()

    def try_mutant(m):
        rel, i, desc, old, new = m
        copy = copies.get()
        try:
            path = os.path.join(copy, rel)
            with open(path) as f:
                original = f.read()
            lines = original.splitlines(keepends=True)
            lines[i] = new
            with open(path, "w") as f:
                f.write("".join(lines))
            try:
                with open(os.path.join(copy, "mutant.log"), "w") as log:
                    built = run(f"cmake --build {build_dir} --target {a.targets} -j {a.build_jobs}", copy, None, log) == 0
                    rc = run(a.test, os.path.join(copy, build_dir), a.timeout, log) if built else -1
            finally:
                with open(path, "w") as f:
                    f.write(original)
            verdict = "unbuilt" if not built else "hang" if rc is None else "caught" if rc != 0 else "SURVIVED"
            with lock:
                results.append((m, verdict))
                print(f"[{len(results)}/{len(sampled)} {time.time() - started:.0f} s] {verdict:8} {rel}:{i + 1}: {desc}", flush=True)
        finally:
            copies.put(copy)

    with concurrent.futures.ThreadPoolExecutor(a.jobs) as ex:
        list(ex.map(try_mutant, sampled))
    # Leave each copy built from the restored sources.
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as ex:
        list(ex.map(lambda k: run(f"cmake --build {build_dir} --target {a.targets} -j {a.build_jobs}",
                                  os.path.join(scratch, f"copy{k}"), None, subprocess.DEVNULL), range(a.jobs)))

    report = []
    results.sort(key=lambda r: (r[0][0], r[0][1], r[0][2]))
    report.append("survivors:")
    for (rel, i, desc, old, new), verdict in results:
        if verdict == "SURVIVED":
            report.append(f"  {rel}:{i + 1}: {desc}\n    - {old.strip()}\n    + {new.strip()}")
    report.append("caught/total per file (a hang counts as caught; a mutant that does not build counts in neither):")
    for rel in a.files:
        mine = [v for (m, v) in results if m[0] == rel]
        built = [v for v in mine if v != "unbuilt"]
        caught = sum(v in ("caught", "hang") for v in built)
        report.append(f"  {rel}: {caught}/{len(built)} caught"
                      f" ({sum(v == 'hang' for v in built)} by a hang, {len(mine) - len(built)} did not build)")
    text = "\n".join(report)
    print(text)
    if a.out:
        with open(a.out, "w") as f:
            f.write(f"seed {a.seed}, sample {a.sample} per file, test: {a.test}\n{text}\n")


if __name__ == "__main__":
    main()
