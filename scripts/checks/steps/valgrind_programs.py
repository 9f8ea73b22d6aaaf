#!/usr/bin/env python3
"""Runs each test program of a build once under a valgrind tool, with every case CTest has for it.

    valgrind_programs.py BUILD LOGS JOBS EXCLUDED_LABEL -- VALGRIND [OPTION...]

CTest starts one process per test case; under valgrind each start costs a second or more, which
for some 1200 cases was most of the check's time. Here the cases CTest lists (with their
environment and working folder, and without those labelled EXCLUDED_LABEL) are grouped by program
and run in one process a program, under `VALGRIND OPTION... --log-file=LOGS/PROGRAM.%p.log`, JOBS
programs at a time. A program fails if it exits non-zero (valgrind's --error-exitcode turns any
finding into that) or if its log reports an error or a definite or indirect leak. Only the test
process itself is checked, not the programs it starts. Prints one line a program and, for a
failure, the head of its log; exits 1 if any program failed.
"""

import concurrent.futures
import json
import os
import pathlib
import re
import subprocess
import sys
import time
from typing import Dict, List, NamedTuple, Tuple

FINDING = re.compile(r"ERROR SUMMARY: [1-9]|definitely lost: [1-9]|indirectly lost: [1-9]")


class Program(NamedTuple):
    """One process to run: a test program with the cases it runs and where and how it runs them."""

    command: Tuple[str, ...]
    environment: Tuple[str, ...]
    folder: str
    cases: Tuple[str, ...]


def programs_of(build: str, excluded_label: str) -> List[Program]:
    """The build's test programs, each with the gtest cases CTest runs it for."""
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                             capture_output=True, text=True).stdout
    grouped: Dict[Tuple[Tuple[str, ...], Tuple[str, ...], str], List[str]] = {}
    for test in json.loads(listing)["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        if excluded_label in properties.get("LABELS", []):
            continue
        filters = [a for a in test["command"] if a.startswith("--gtest_filter=")]
        others = tuple(a for a in test["command"] if not a.startswith("--gtest_filter="))
        key = (others, tuple(properties.get("ENVIRONMENT", [])), properties.get("WORKING_DIRECTORY", build))
        grouped.setdefault(key, []).extend(f.split("=", 1)[1] for f in filters)
    return [Program(command, environment, folder, tuple(cases))
            for (command, environment, folder), cases in grouped.items()]


def run(program: Program, logs: pathlib.Path, tool: List[str], index: int) -> Tuple[Program, bool, str, float]:
    """Runs one program under the tool; whether it was clean, what to show if not, and its time."""
    name = f"{index:02d}-{os.path.basename(program.command[0])}"
    environment = dict(os.environ)
    for entry in program.environment:
        key, _, value = entry.partition("=")
        environment[key] = value
    command = [*tool, f"--log-file={logs / name}.%p.log", *program.command]
    if program.cases:
        command.append("--gtest_filter=" + ":".join(program.cases))
    start = time.monotonic()
    with open(logs / f"{name}.out", "w") as out:
        status = subprocess.run(command, cwd=program.folder, env=environment, stdout=out, stderr=subprocess.STDOUT,
                                check=False).returncode
    seconds = time.monotonic() - start
    found = [log for log in sorted(logs.glob(f"{name}.*.log")) if FINDING.search(log.read_text(errors="replace"))]
    if status == 0 and not found:
        return program, True, "", seconds
    shown = [f"exit status {status}, output in {logs / name}.out"]
    for log in found or sorted(logs.glob(f"{name}.*.log"))[:1]:
        shown.append(f"== {log}")
        shown.extend(log.read_text(errors="replace").splitlines()[:80])
    return program, False, "\n".join(shown), seconds


def main() -> int:
    build, logs_folder, jobs, excluded_label, separator, *tool = sys.argv[1:]
    if separator != "--" or not tool:
        print(__doc__, file=sys.stderr)
        return 2
    # Absolute, as each program runs in its own working folder.
    logs = pathlib.Path(logs_folder).resolve()
    logs.mkdir(parents=True, exist_ok=True)
    for old in logs.glob("*"):
        old.unlink()
    programs = programs_of(build, excluded_label)
    if not programs:
        print(f"no test programs in {build}")
        return 1
    clean = True
    # The longest first, so that the last to finish is a short one.
    programs.sort(key=lambda p: -len(p.cases))
    with concurrent.futures.ThreadPoolExecutor(max_workers=int(jobs)) as pool:
        runs = [pool.submit(run, program, logs, tool, index) for index, program in enumerate(programs)]
        for done in concurrent.futures.as_completed(runs):
            program, ok, shown, seconds = done.result()
            cases = f"{len(program.cases)} cases" if program.cases else "the whole program"
            print(f"{os.path.basename(program.command[0])} ({cases}): {'clean' if ok else 'FAILED'}, {seconds:.0f} s",
                  flush=True)
            if not ok:
                print(shown, flush=True)
                clean = False
    return 0 if clean else 1


if __name__ == "__main__":
    sys.exit(main())
