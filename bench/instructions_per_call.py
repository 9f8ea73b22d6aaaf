#!/usr/bin/python3
"""Instructions per board call under callgrind, split into the library and the provider.

Runs call_driver (the instant provider, so no system call and no wait) for each command with
COUNT and 2 * COUNT calls, collecting only inside the WD_ function itself; the difference of
the two runs divided by COUNT is one call, free of start-up, open and first-call (lazy binding)
costs. What the FT_ calls cost, with everything they call, is the provider's share; the rest
is the library's own, including any C library function it calls.

    instructions_per_call.py CALL_DRIVER [--calls COUNT] [WD_COMMAND...]

Prints one JSON line per command.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

TOTAL = re.compile(r"^\s*([\d,]+)\s+\(100\.0%\)\s+PROGRAM TOTALS")
FUNCTION = re.compile(r"^\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+[^:]*:(.*) \[(.*)\]\s*$")
PROVIDER_CALLS = ("FT_Purge", "FT_Write", "FT_Read")


def number(text):
    return int(text.replace(",", ""))


def annotate(profile, inclusive):
    out = subprocess.run(
        ["callgrind_annotate", "--threshold=100", f"--inclusive={'yes' if inclusive else 'no'}", profile],
        check=True, capture_output=True, text=True).stdout
    total = 0
    functions = {}
    for line in out.splitlines():
        if match := TOTAL.match(line):
            total = number(match.group(1))
        elif match := FUNCTION.match(line):
            functions[(match.group(2), os.path.basename(match.group(3)))] = number(match.group(1))
    return total, functions


def profile(driver, command, calls, folder):
    path = os.path.join(folder, f"{command}.{calls}.out")
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={path}", f"--toggle-collect={command}",
                    driver, command, str(calls)], check=True, capture_output=True)
    total, inclusive = annotate(path, True)
    _, exclusive = annotate(path, False)
    provider = sum(cost for (name, _), cost in inclusive.items() if name in PROVIDER_CALLS)
    library_functions = {name: cost for (name, obj), cost in exclusive.items() if obj.startswith("libtarvik-int")}
    return total, provider, library_functions


def per_call(driver, command, calls, folder):
    total1, provider1, functions1 = profile(driver, command, calls, folder)
    total2, provider2, functions2 = profile(driver, command, 2 * calls, folder)
    total = (total2 - total1) / calls
    provider = (provider2 - provider1) / calls
    functions = {name: (functions2.get(name, 0) - functions1.get(name, 0)) / calls for name in functions2}
    return {
        "instructions_per_call": round(total, 1),
        "library": round(total - provider, 1),
        "provider": round(provider, 1),
        "library_functions": {name: round(cost, 1) for name, cost in
                              sorted(functions.items(), key=lambda item: -item[1]) if cost > 0},
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("driver")
    parser.add_argument("--calls", type=int, default=1000)
    parser.add_argument("commands", nargs="*")
    args = parser.parse_args()
    listed = subprocess.run([args.driver, "--list"], check=True, capture_output=True, text=True).stdout
    frames = {name: (int(n), int(r)) for name, n, r in (line.split() for line in listed.splitlines())}
    commands = args.commands or list(frames)
    with tempfile.TemporaryDirectory(prefix="tarvik-callgrind-") as folder:
        for command in commands:
            n, r = frames[command]
            row = {"command": command, "request_bytes": n + 3, "reply_bytes": r + 3}
            row.update(per_call(args.driver, command, args.calls, folder))
            print(json.dumps(row), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
