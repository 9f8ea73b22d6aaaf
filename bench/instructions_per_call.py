#!/usr/bin/python3
"""Instructions per board call under callgrind, split into the library and the provider.

Runs call_driver (the instant provider, so no system call and no wait) for each command with
COUNT and 2 * COUNT calls; the difference of the two runs divided by COUNT is one call, free of
start-up, open and first-call (lazy binding) costs. Each count is run twice: collecting only
inside the WD_ function (the whole call) and only inside the FT_ calls it makes (the provider's
share, with everything they call). The rest is the library's own, including any C library
function it calls. The provider's share is counted by callgrind itself, not read from
callgrind_annotate's inclusive figures, which come out wrong for code built with debug info: there
a function's code that was inlined from another file is listed apart, without its object.

    instructions_per_call.py CALL_DRIVER [--calls COUNT] [WD_COMMAND...]

Prints one JSON line per command.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile
from collections.abc import Sequence
from typing import Any

TOTAL = re.compile(r"^\s*([\d,]+)\s+\(100\.0%\)\s+PROGRAM TOTALS")
# "1,234 (12.3%)  file:function [object]"; the object is missing on the lines of inlined code.
FUNCTION = re.compile(r"^\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+[^:\s]*:(.*?)(?: \[(.*)\])?\s*$")
PROVIDER_CALLS = ("FT_Purge", "FT_Write", "FT_Read")
PARALLEL_RUNS = 4
# A profile: the program total, and each function's self cost by (function, object file).
Costs = tuple[int, dict[tuple[str, str], int]]


def number(text: str) -> int:
    return int(text.replace(",", ""))


def self_costs(profile: str) -> Costs:
    """The program total and each function's self cost by (function, object file)."""
    out = subprocess.run(["callgrind_annotate", "--threshold=100", "--inclusive=no", "--auto=no", profile],
                         check=True, capture_output=True, text=True).stdout
    total = 0
    lines: list[tuple[str, str | None, int]] = []
    objects: dict[str, str] = {}
    for line in out.splitlines():
        if match := TOTAL.match(line):
            total = number(match.group(1))
        elif match := FUNCTION.match(line):
            name, obj = match.group(2), match.group(3)
            lines.append((name, obj, number(match.group(1))))
            if obj:
                objects[name] = os.path.basename(obj)
    functions: dict[tuple[str, str], int] = {}
    for name, obj, cost in lines:
        key = (name, os.path.basename(obj) if obj else objects.get(name, "?"))
        functions[key] = functions.get(key, 0) + cost
    return total, functions


def profile(driver: str, command: str, calls: int, collect: Sequence[str], folder: str) -> Costs:
    path = os.path.join(folder, f"{command}.{calls}.{collect[0]}.out")
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={path}"] +
                   [f"--toggle-collect={name}" for name in collect] + [driver, command, str(calls)],
                   check=True, capture_output=True)
    return self_costs(path)


def per_call(driver: str, command: str, calls: int, folder: str,
             pool: concurrent.futures.Executor) -> dict[str, Any]:
    runs = {(count, part): pool.submit(profile, driver, command, count, collect, folder)
            for count in (calls, 2 * calls)
            for part, collect in (("call", (command,)), ("provider", PROVIDER_CALLS))}
    (total1, functions1), (total2, functions2) = runs[(calls, "call")].result(), runs[(2 * calls, "call")].result()
    provider1, provider2 = runs[(calls, "provider")].result()[0], runs[(2 * calls, "provider")].result()[0]
    total = (total2 - total1) / calls
    provider = (provider2 - provider1) / calls
    library_functions: dict[str, float] = {}
    for (name, obj), cost in functions2.items():
        if obj.startswith("libtarvik-int"):
            library_functions[name] = library_functions.get(name, 0) + (cost - functions1.get((name, obj), 0)) / calls
    return {
        "instructions_per_call": round(total, 1),
        "library": round(total - provider, 1),
        "provider": round(provider, 1),
        "library_functions": {name: round(cost, 1) for name, cost in
                              sorted(library_functions.items(), key=lambda item: -item[1]) if cost > 0},
    }


def main() -> int:
    parser = argparse.ArgumentParser(description=(__doc__ or "").splitlines()[0])
    parser.add_argument("driver")
    parser.add_argument("--calls", type=int, default=1000)
    parser.add_argument("commands", nargs="*")
    args = parser.parse_args()
    listed = subprocess.run([args.driver, "--list"], check=True, capture_output=True, text=True).stdout
    frames = {name: (int(n), int(r)) for name, n, r in (line.split() for line in listed.splitlines())}
    commands = args.commands or list(frames)
    with tempfile.TemporaryDirectory(prefix="tarvik-callgrind-") as folder, \
            concurrent.futures.ThreadPoolExecutor(PARALLEL_RUNS) as pool:
        for command in commands:
            n, r = frames[command]
            row: dict[str, Any] = {"command": command, "request_bytes": n + 3, "reply_bytes": r + 3}
            row.update(per_call(args.driver, command, args.calls, folder, pool))
            print(json.dumps(row), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
