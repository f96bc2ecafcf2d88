#!/usr/bin/env python3
"""Runs every GoogleTest binary of a ctest preset once as a whole, in shuffled order.

ctest runs each case in a process of its own, so a case that only passes on a fresh
process (state left behind by another case, an order it relies on) goes unnoticed
there. This finds the binaries from ctest's own test list (the command of each
discovered case, with the runner in front of it, e.g. the sandbox), runs each whole
with --gtest_shuffle and a fixed seed, and reports per binary. Prints one line per
binary, the failing cases with their messages, and closes with
"shuffled: N passed, N failed" (one count per binary). Exit status 1 when any failed.

  usage: run-shuffled.py [--preset debug] [--jobs N] [--seed N] [--repeat N]
                         [--timeout S] [-LE REGEX] [-R REGEX] [--not-in PRESET]
-LE and -R select cases as ctest does; a binary runs whole when any of its cases is
selected. --not-in leaves out the binaries that another (configured) preset also has,
so that, say, only the Windows-only binaries of the mingw preset run under Wine when
the others already ran shuffled natively. The seed is fixed so that a failing order can
be repeated; another seed gives other orders.
"""
import argparse
import concurrent.futures
import json
import os
import re
import signal
import subprocess
import sys
import time
from dataclasses import dataclass, field

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FILTER_FLAG = "--gtest_filter="
NOT_BUILT = "_NOT_BUILT"
# Lines of one failing case's output shown in the log, and of all cases of a binary.
CASE_LINES = 25
BINARY_LINES = 150


@dataclass
class Binary:
    name: str
    command: list  # runner prefix and the binary itself
    workdir: str
    env: dict
    cases: int = 0
    labels: set = field(default_factory=set)


def stem_of(name):
    return os.path.splitext(name)[0]


def test_binaries_named_in(tests):
    """The stems of the GoogleTest binaries a test list names, built or not: ctest lists
    a binary it could not run for discovery as one entry "<name>_NOT_BUILT"."""
    names = {stem_of(b.name) for b in binaries_of(tests)}
    names.update(t["name"][:-len(NOT_BUILT)] for t in tests if t.get("name", "").endswith(NOT_BUILT))
    return names


def ctest_list(preset, exclude, include):
    cmd = ["ctest", "--preset", preset, "--show-only=json-v1"]
    if exclude:
        cmd += ["-LE", exclude]
    if include:
        cmd += ["-R", include]
    out = subprocess.run(cmd, cwd=ROOT, check=True, capture_output=True, text=True).stdout
    return json.loads(out)["tests"]


def property_of(test, name, default=None):
    for prop in test.get("properties", []):
        if prop["name"] == name:
            return prop["value"]
    return default


def binaries_of(tests):
    """Groups the discovered cases by the command that runs their binary: everything in
    front of the --gtest_filter argument. Entries without one are not GoogleTest cases."""
    found = {}
    for test in tests:
        command = test.get("command") or []
        at = next((i for i, arg in enumerate(command) if arg.startswith(FILTER_FLAG)), None)
        if at is None or at == 0:
            continue
        if property_of(test, "DISABLED", False):
            continue
        prefix = tuple(command[:at])
        if prefix not in found:
            env = {}
            for item in property_of(test, "ENVIRONMENT", []) or []:
                key, _, value = item.partition("=")
                env[key] = value
            found[prefix] = Binary(
                name=os.path.basename(prefix[-1]),
                command=list(prefix),
                workdir=property_of(test, "WORKING_DIRECTORY", ROOT),
                env=env,
            )
        found[prefix].cases += 1
        found[prefix].labels.update(property_of(test, "LABELS", []) or [])
    return sorted(found.values(), key=lambda b: b.name)


@dataclass
class Result:
    binary: Binary
    code: int
    seconds: float
    output: str
    timed_out: bool


def run_one(binary, seed, repeat, timeout, logdir):
    args = binary.command + ["--gtest_shuffle", f"--gtest_random_seed={seed}", "--gtest_color=no"]
    if repeat > 1:
        args.append(f"--gtest_repeat={repeat}")
    env = {k: v for k, v in os.environ.items() if not k.startswith("GTEST_")}
    env.update(binary.env)
    start = time.monotonic()
    timed_out = False
    with subprocess.Popen(args, cwd=binary.workdir, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          process_group=0) as proc:
        try:
            raw, _ = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            timed_out = True
            os.killpg(proc.pid, signal.SIGKILL)
            raw, _ = proc.communicate()
    # Programs run under Wine end their lines with CR LF.
    output = raw.decode("utf-8", errors="replace").replace("\r\n", "\n")
    with open(os.path.join(logdir, binary.name + ".log"), "w", encoding="utf-8") as log:
        log.write("$ cd " + binary.workdir + " && " + " ".join(args) + "\n" + output)
    return Result(binary, proc.returncode, time.monotonic() - start, output, timed_out)


def failing_cases(output):
    """The cases gtest reports failed, and a case that was running when the process
    ended without finishing it (a crash, a sanitizer report, a time-out)."""
    failed = []
    for match in re.finditer(r"^\[  FAILED  \] (\S+?)(?:, where| \(|$)", output, re.M):
        if match.group(1) not in failed:
            failed.append(match.group(1))
    running = None
    for match in re.finditer(r"^\[( RUN      |       OK |  FAILED  |  SKIPPED )\] (\S+)", output, re.M):
        running = match.group(2) if match.group(1) == " RUN      " else None
    return failed, running


def case_block(output, case):
    """The output of one case: from its RUN line to its FAILED line (or the end)."""
    start = output.find("[ RUN      ] " + case + "\n")
    if start < 0:
        return []
    end = output.find("[  FAILED  ] " + case, start)
    block = output[start:end if end >= 0 else len(output)].splitlines()
    return block[:CASE_LINES] + (["    ..."] if len(block) > CASE_LINES else [])


def report(result, seed, repeat):
    b = result.binary
    where = " in the sandbox" if "sandbox" in b.labels else ""
    if result.code == 0 and not result.timed_out:
        print(f"PASS {b.name}{where} ({b.cases} cases, {result.seconds:.1f} s)")
        return True
    failed, running = failing_cases(result.output)
    if result.timed_out:
        how = "timed out"
    elif result.code < 0:
        how = f"killed by signal {-result.code}"
    else:
        how = f"exit code {result.code}"
    print(f"FAIL {b.name}{where} ({b.cases} cases, {result.seconds:.1f} s, {how})")
    cases = failed + ([running] if running and running not in failed else [])
    print("  failing cases: " + (", ".join(cases) if cases else "(none reported)"))
    if running:
        print(f"  the process ended inside {running}")
    lines = []
    for case in cases:
        lines += case_block(result.output, case)
    if not lines:
        lines = result.output.splitlines()[-CASE_LINES:]
    for line in lines[:BINARY_LINES]:
        print("  | " + line)
    repeat_arg = f" --gtest_repeat={repeat}" if repeat > 1 else ""
    print(f"  repeat: (cd {b.workdir} && {' '.join(b.command)} --gtest_shuffle "
          f"--gtest_random_seed={seed}{repeat_arg})")
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preset", default="debug")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--seed", type=int, default=17)
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=1200.0,
                        help="seconds one whole binary may take")
    parser.add_argument("-LE", dest="exclude", default="bench|rig|fuzz")
    parser.add_argument("-R", dest="include", default="")
    parser.add_argument("--not-in", dest="not_in", default="",
                        help="leave out the binaries this preset also has")
    args = parser.parse_args()
    # gtest takes seeds 1 to 99999; 0 would pick one from the clock.
    seed = (args.seed - 1) % 99999 + 1

    try:
        binaries = binaries_of(ctest_list(args.preset, args.exclude, args.include))
        if args.not_in:
            # Cross builds name their binaries with the target's suffix (".exe").
            others = test_binaries_named_in(ctest_list(args.not_in, "", ""))
            binaries = [b for b in binaries if stem_of(b.name) not in others]
    except (subprocess.CalledProcessError, json.JSONDecodeError, KeyError) as error:
        print(f"cannot read the test list of preset {args.preset}: {error}")
        print("shuffled: 0 passed, 1 failed")
        return 1
    if not binaries:
        also = f" that preset {args.not_in} does not have" if args.not_in else ""
        print(f"no GoogleTest binaries in the test list of preset {args.preset}{also}")
        print("shuffled: 0 passed, 1 failed")
        return 1
    logdir = os.path.join(ROOT, "build", args.preset, "shuffled")
    os.makedirs(logdir, exist_ok=True)
    print(f"{len(binaries)} GoogleTest binaries, seed {seed}, logs in {logdir}")

    passed = failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        # The longest binaries first, so they do not start last.
        order = sorted(binaries, key=lambda b: -b.cases)
        futures = [pool.submit(run_one, b, seed, args.repeat, args.timeout, logdir) for b in order]
        results = [f.result() for f in futures]
    for result in sorted(results, key=lambda r: r.binary.name):
        if report(result, seed, args.repeat):
            passed += 1
        else:
            failed += 1
    print(f"shuffled: {passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
