#!/usr/bin/python3
"""Runs every benchmark against a build and writes the results as JSON files.

    run_benchmarks.py BUILD_DIR RESULTS_DIR

BUILD_DIR holds the library, our Linux provider, the simulator and the bench programs, built as
the package ships them (scripts/bench builds them). Each measure goes to its own file in
RESULTS_DIR, which write_report.py turns into docs/performance.md. Servers (the simulator,
line_peer) are started here, their terminal taken from the one line they print, and stopped by
their PID.
"""
import contextlib
import json
import os
import platform
import shlex
import signal
import subprocess
import sys
from collections.abc import Callable, Iterator
from typing import Any

from board_frames import COMMANDS as BASELINE_COMMANDS, reply_bytes, request_frame

Row = dict[str, Any]  # one JSON object of a measure
HERE = os.path.dirname(os.path.abspath(__file__))
# The commands the C and Python baselines also exchange.
REPRESENTATIVE = list(BASELINE_COMMANDS)
ROUNDS = 30  # the fast end-to-end runs alternate between our stack and the baselines this many times
FAST_CALLS = 1000
PACED_CALLS = 200  # enough for the 90th percentile to mean something
PACED_WARMUP = 2
SILENT_CALLS = 8
TRICKLE_CALLS = 5
# The bridge's latency timer: its default, and the shortest its own driver accepts.
LATENCY_TIMERS_MS = (16, 2)
LATENCY_TIMER_COMMANDS = ["WD_GetTempTickle", "WD_GetDeviceInfo"]


class Build:
    def __init__(self, root: str) -> None:
        self.root = os.path.abspath(root)
        self.bench = os.path.join(self.root, "bench")
        self.simulator = os.path.join(self.root, "sim", "tarvik-boardsim")
        self.linux_provider = os.path.join(self.root, "providers", "linux")

    def program(self, name: str) -> str:
        return os.path.join(self.bench, name)


@contextlib.contextmanager
def server(command: list[str]) -> Iterator[str]:
    """Starts a program that prints its terminal's path on its first line; yields that path."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    try:
        assert process.stdout is not None
        port = process.stdout.readline().strip()
        if not port:
            raise RuntimeError(f"{command[0]} printed no terminal")
        yield port
    finally:
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=10)


def json_lines(text: str) -> list[Row]:
    return [json.loads(line) for line in text.splitlines() if line.strip()]


def end_to_end(build: Build, port: str, commands: list[str], calls: int, warmup: int = 10, expect: int = 0,
               trace: str | None = None, gap_max_us: int = 0) -> list[Row]:
    env = dict(os.environ, TARVIK_D2XX_PORT=port, LD_LIBRARY_PATH=build.linux_provider)
    command = [build.program("end_to_end"), "--calls", str(calls), "--warmup", str(warmup), "--expect", str(expect),
               "--gap-max-us", str(gap_max_us)]
    if trace:
        command += ["--trace", trace]
    return json_lines(subprocess.run(command + commands, env=env, check=True, capture_output=True, text=True).stdout)


def traced_end_to_end(build: Build, port: str, commands: list[str], calls: int, trace: str,
                      **options: int) -> tuple[list[Row], dict[str, list[Row]]]:
    """end_to_end, and each command's measured calls as (start_ns, end_ns) from its trace."""
    rows = end_to_end(build, port, commands, calls, warmup=PACED_WARMUP, trace=trace, **options)
    return rows, split_trace(read_trace(trace), commands, calls)


def read_trace(path: str) -> list[Row]:
    with open(path) as trace:
        return [json.loads(line) for line in trace]


def split_trace(calls: list[Row], commands: list[str], measured: int) -> dict[str, list[Row]]:
    """Each command ran its warm-up calls and then the measured ones, in the order of `commands`."""
    per_command = PACED_WARMUP + measured
    return {name: calls[i * per_command + PACED_WARMUP:(i + 1) * per_command] for i, name in enumerate(commands)}


def termios_loop(build: Build, port: str, name: str, calls: int, warmup: int = 10, purge: bool = False) -> list[Row]:
    command = [build.program("termios_loop"), port, name, request_frame(name).hex(), str(reply_bytes(name)),
               "--calls", str(calls), "--warmup", str(warmup)] + (["--purge"] if purge else [])
    return json_lines(subprocess.run(command, check=True, capture_output=True, text=True).stdout)


def pyserial(port: str, commands: list[str], calls: int, warmup: int = 10) -> list[Row]:
    command = [sys.executable, os.path.join(HERE, "pyserial_exchange.py"), port, "--calls", str(calls), "--warmup",
               str(warmup)]
    return json_lines(subprocess.run(command + commands, check=True, capture_output=True, text=True).stdout)


def all_commands(build: Build) -> list[str]:
    listed = subprocess.run([build.program("call_driver"), "--list"], check=True, capture_output=True, text=True)
    return [line.split()[0] for line in listed.stdout.splitlines()]


def write(results: str, name: str, rows: Any) -> None:
    with open(os.path.join(results, name), "w") as out:
        json.dump(rows, out, indent=1)
    print(f"  wrote {name}", flush=True)


def build_description(build: Build) -> dict[str, str]:
    """The build type, the compiler and the flags the library was compiled with, from the build tree."""
    cache: dict[str, str] = {}
    with open(os.path.join(build.root, "CMakeCache.txt")) as lines:
        for line in lines:
            if "=" in line and ":" in line.split("=", 1)[0] and not line.startswith(("//", "#")):
                key, value = line.rstrip("\n").split("=", 1)
                cache[key.split(":", 1)[0]] = value
    flags = "?"
    with contextlib.suppress(OSError, ValueError), open(os.path.join(build.root, "compile_commands.json")) as source:
        for entry in json.load(source):
            if "/src/" in entry["file"]:
                words = shlex.split(entry["command"])[1:]
                # What changes the code, not where its headers are or which file it is.
                kept: list[str] = []
                skip = False
                for word in words:
                    if skip:
                        skip = False
                    elif word in ("-o", "-c", "-I", "-isystem"):
                        skip = True
                    elif not word.startswith(("-I", "-D", "-o")) and not word.endswith((".cpp", ".c")):
                        kept.append(word)
                flags = " ".join(kept)
                break
    return {
        "build_type": cache.get("CMAKE_BUILD_TYPE", "?"),
        "compiler": cache.get("CMAKE_CXX_COMPILER", "?"),
        "library_flags": flags,
        "lto": cache.get("CMAKE_INTERPROCEDURAL_OPTIMIZATION", ""),
    }


def machine() -> Row:
    model = "?"
    with contextlib.suppress(OSError), open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break

    def first_line(command: list[str]) -> str:
        try:
            return subprocess.run(command, capture_output=True, text=True).stdout.splitlines()[0]
        except (OSError, IndexError):
            return "?"

    return {
        "cpu": model,
        "cores": os.cpu_count(),
        "kernel": platform.release(),
        "system": first_line(["sh", "-c", ". /etc/os-release && echo $PRETTY_NAME"]),
        "compiler": first_line(["c++", "--version"]),
        "libc": platform.libc_ver()[1],
        "python": platform.python_version(),
        "valgrind": first_line(["valgrind", "--version"]),
        "commit": first_line(["git", "-C", HERE, "describe", "--always", "--dirty", "--abbrev=7"]),
        "load": os.getloadavg()[0],
    }


def library_cost(build: Build, results: str) -> None:
    print("library cost per call (Google Benchmark, instant provider)", flush=True)
    out = subprocess.run([build.program("library_cost"), "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2"],
                         check=True, capture_output=True, text=True).stdout
    write(results, "library_cost.json", json.loads(out))


def instructions(build: Build, results: str) -> None:
    print("instructions per call (callgrind)", flush=True)
    out = subprocess.run([sys.executable, os.path.join(HERE, "instructions_per_call.py"), build.program("call_driver")],
                         check=True, capture_output=True, text=True).stdout
    write(results, "instructions.json", json_lines(out))


def fast_end_to_end(build: Build, results: str, commands: list[str]) -> None:
    """Each round runs, per command, our stack and the two C loops one right after another, the one that goes
    first turning from round to round: a round's ratio compares runs that met the same load on the machine."""
    print("end to end, simulator answering at once, against the C loop and pyserial", flush=True)
    ours: list[Row] = []
    plain: list[Row] = []
    purging: list[Row] = []
    python: list[Row] = []
    with server([build.simulator]) as port:
        runs: list[tuple[list[Row], Callable[[str], list[Row]]]] = [
            (ours, lambda name: end_to_end(build, port, [name], FAST_CALLS)),
            (plain, lambda name: termios_loop(build, port, name, FAST_CALLS)),
            (purging, lambda name: termios_loop(build, port, name, FAST_CALLS, purge=True)),
        ]
        for round_number in range(ROUNDS):
            for name in REPRESENTATIVE:
                turn = round_number % len(runs)
                for rows, run in runs[turn:] + runs[:turn]:
                    rows.extend(dict(row, round=round_number) for row in run(name))
            for row in pyserial(port, REPRESENTATIVE, FAST_CALLS):
                python.append(dict(row, round=round_number))
        every = end_to_end(build, port, commands, FAST_CALLS // 2)
    write(results, "fast_library.json", ours)
    write(results, "fast_termios.json", plain)
    write(results, "fast_termios_purge.json", purging)
    write(results, "fast_pyserial.json", python)
    write(results, "fast_all_commands.json", every)


def durations_ms(calls: list[Row]) -> list[float]:
    return [(call["end_ns"] - call["start_ns"]) / 1e6 for call in calls]


def paced_end_to_end(build: Build, results: str, commands: list[str]) -> None:
    print("end to end, simulator paced at the line's speed", flush=True)
    with server([build.simulator, "--pace"]) as port:
        simulated, calls = traced_end_to_end(build, port, commands, PACED_CALLS,
                                             os.path.join(results, "paced_simulator.trace"))
        plain = [row for name in REPRESENTATIVE for row in termios_loop(build, port, name, PACED_CALLS, PACED_WARMUP)]
        python = pyserial(port, REPRESENTATIVE, PACED_CALLS, warmup=PACED_WARMUP)
    write(results, "paced_simulator.json", simulated)
    write(results, "paced_simulator_calls_ms.json", {name: durations_ms(c) for name, c in calls.items()})
    write(results, "paced_termios.json", plain)
    write(results, "paced_pyserial.json", python)

    print("end to end, our own board pacing at the line's speed (the floor)", flush=True)
    host_trace = os.path.join(results, "paced_peer_host.trace")
    peer_trace = os.path.join(results, "paced_peer_board.trace")
    with server([build.program("line_peer"), "--line", "--trace", peer_trace]) as port:
        peer = end_to_end(build, port, commands, PACED_CALLS, warmup=PACED_WARMUP, trace=host_trace)
    write(results, "paced_peer.json", peer)
    peer_calls = [dict(h, **b) for h, b in zip(read_trace(host_trace), read_trace(peer_trace))]
    write(results, "paced_peer_calls.json", split_trace(peer_calls, commands, PACED_CALLS))


def latency_timer(build: Build, results: str) -> None:
    """A board behind a bridge with its latency timer at 16 and at 2 ms. Back to back, each call starts
    right after the bridge let the last reply go, in step with its timer; spaced out at random, as a
    host that calls now and then, it starts anywhere between two ticks."""
    print("end to end, paced, behind a bridge's latency timer", flush=True)
    rows: list[Row] = []
    calls_ms: dict[str, list[float]] = {}
    for timer_ms in LATENCY_TIMERS_MS:
        with server([build.simulator, "--pace", "--latency-timer", str(timer_ms)]) as port:
            for spacing, gap_max_us in (("back to back", 0), ("spaced at random", timer_ms * 1000)):
                trace = os.path.join(results, f"latency_timer_{timer_ms}.trace")
                measured, calls = traced_end_to_end(build, port, LATENCY_TIMER_COMMANDS, PACED_CALLS, trace,
                                                    gap_max_us=gap_max_us)
                for row in measured:
                    rows.append(dict(row, latency_timer_ms=timer_ms, spacing=spacing))
                    calls_ms[f"{row['command']} {timer_ms} {spacing}"] = durations_ms(calls[row["command"]])
    write(results, "latency_timer.json", rows)
    write(results, "latency_timer_calls_ms.json", calls_ms)


def time_outs(build: Build, results: str) -> None:
    print("time-outs: a silent board and trickling boards", flush=True)
    rows: list[Row] = []
    with server([build.simulator, "--fault", "silent"]) as port:
        for row in end_to_end(build, port, ["WD_GetTempTickle", "WD_GetDeviceInfo"], SILENT_CALLS, warmup=1, expect=8):
            rows.append(dict(row, board="simulator --fault silent", byte_interval_ms=None))
    for interval_us, expect in ((5000, 0), (100000, 8)):
        with server([build.program("line_peer"), "--trickle-us", str(interval_us)]) as port:
            for row in end_to_end(build, port, ["WD_GetTempTickle", "WD_GetDeviceInfo"], TRICKLE_CALLS, warmup=1,
                                  expect=expect):
                rows.append(dict(row, board=f"line_peer --trickle-us {interval_us}",
                                 byte_interval_ms=interval_us / 1000))
    write(results, "time_outs.json", rows)


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    build = Build(sys.argv[1])
    results = sys.argv[2]
    os.makedirs(results, exist_ok=True)
    write(results, "machine.json", dict(machine(), build=build_description(build)))
    commands = all_commands(build)
    library_cost(build, results)
    instructions(build, results)
    fast_end_to_end(build, results, commands)
    paced_end_to_end(build, results, commands)
    latency_timer(build, results)
    time_outs(build, results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
