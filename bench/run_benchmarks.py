#!/usr/bin/python3
"""Runs every benchmark against a Release build and writes the results as JSON files.

    run_benchmarks.py BUILD_DIR RESULTS_DIR

BUILD_DIR holds the library, our Linux provider, the simulator and the bench programs (scripts/bench
builds them). Each measure goes to its own file in RESULTS_DIR, which write_report.py turns into
docs/performance.md. Servers (the simulator, line_peer) are started here, their terminal taken from
the one line they print, and stopped by their PID.
"""
import contextlib
import json
import os
import platform
import signal
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPRESENTATIVE = ["WD_GetTempTickle", "WD_GetDeviceInfo", "WD_GetWdogTimes", "WD_GetIpAddresses"]
ROUNDS = 5  # the fast end-to-end runs alternate between our stack and pyserial this many times
FAST_CALLS = 2000
PACED_CALLS = 20
PACED_WARMUP = 2
SILENT_CALLS = 8
TRICKLE_CALLS = 5


class Build:
    def __init__(self, root):
        self.root = os.path.abspath(root)
        self.bench = os.path.join(self.root, "bench")
        self.simulator = os.path.join(self.root, "sim", "tarvik-boardsim")
        self.linux_provider = os.path.join(self.root, "providers", "linux")

    def program(self, name):
        return os.path.join(self.bench, name)


@contextlib.contextmanager
def server(command):
    """Starts a program that prints its terminal's path on its first line; yields that path."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    try:
        port = process.stdout.readline().strip()
        if not port:
            raise RuntimeError(f"{command[0]} printed no terminal")
        yield port
    finally:
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=10)


def json_lines(text):
    return [json.loads(line) for line in text.splitlines() if line.strip()]


def end_to_end(build, port, commands, calls, warmup=10, expect=0, trace=None):
    env = dict(os.environ, TARVIK_D2XX_PORT=port, LD_LIBRARY_PATH=build.linux_provider)
    command = [build.program("end_to_end"), "--calls", str(calls), "--warmup", str(warmup), "--expect", str(expect)]
    if trace:
        command += ["--trace", trace]
    return json_lines(subprocess.run(command + commands, env=env, check=True, capture_output=True, text=True).stdout)


def pyserial(port, commands, calls, warmup=10):
    command = [sys.executable, os.path.join(HERE, "pyserial_exchange.py"), port, "--calls", str(calls), "--warmup",
               str(warmup)]
    return json_lines(subprocess.run(command + commands, check=True, capture_output=True, text=True).stdout)


def all_commands(build):
    listed = subprocess.run([build.program("call_driver"), "--list"], check=True, capture_output=True, text=True)
    return [line.split()[0] for line in listed.stdout.splitlines()]


def write(results, name, rows):
    with open(os.path.join(results, name), "w") as out:
        json.dump(rows, out, indent=1)
    print(f"  wrote {name}", flush=True)


def machine():
    model = "?"
    with contextlib.suppress(OSError), open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break

    def first_line(command):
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
        "commit": first_line(["git", "-C", HERE, "rev-parse", "--short", "HEAD"]),
        "load": os.getloadavg()[0],
    }


def library_cost(build, results):
    print("library cost per call (Google Benchmark, instant provider)", flush=True)
    out = subprocess.run([build.program("library_cost"), "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2"],
                         check=True, capture_output=True, text=True).stdout
    write(results, "library_cost.json", json.loads(out))


def instructions(build, results):
    print("instructions per call (callgrind)", flush=True)
    out = subprocess.run([sys.executable, os.path.join(HERE, "instructions_per_call.py"), build.program("call_driver")],
                         check=True, capture_output=True, text=True).stdout
    write(results, "instructions.json", json_lines(out))


def fast_end_to_end(build, results, commands):
    print("end to end, simulator answering at once, against pyserial", flush=True)
    ours, theirs = [], []
    with server([build.simulator]) as port:
        for round_number in range(ROUNDS):
            for row in end_to_end(build, port, REPRESENTATIVE, FAST_CALLS):
                ours.append(dict(row, round=round_number))
            for row in pyserial(port, REPRESENTATIVE, FAST_CALLS):
                theirs.append(dict(row, round=round_number))
        every = end_to_end(build, port, commands, FAST_CALLS // 2)
    write(results, "fast_library.json", ours)
    write(results, "fast_pyserial.json", theirs)
    write(results, "fast_all_commands.json", every)


def paced_end_to_end(build, results, commands):
    print("end to end, simulator paced at the line's speed", flush=True)
    with server([build.simulator, "--pace"]) as port:
        simulated = end_to_end(build, port, commands, PACED_CALLS, warmup=PACED_WARMUP)
        python = pyserial(port, REPRESENTATIVE, PACED_CALLS, warmup=PACED_WARMUP)
    write(results, "paced_simulator.json", simulated)
    write(results, "paced_pyserial.json", python)

    print("end to end, our own board pacing at the line's speed (the floor)", flush=True)
    host_trace = os.path.join(results, "paced_peer_host.trace")
    peer_trace = os.path.join(results, "paced_peer_board.trace")
    with server([build.program("line_peer"), "--line", "--trace", peer_trace]) as port:
        peer = end_to_end(build, port, commands, PACED_CALLS, warmup=PACED_WARMUP, trace=host_trace)
    write(results, "paced_peer.json", peer)
    with open(host_trace) as host, open(peer_trace) as board:
        calls = [dict(json.loads(h), **json.loads(b)) for h, b in zip(host, board)]
    # Each command ran warm-up calls and then the measured ones, in the order of `commands`.
    per_command = PACED_WARMUP + PACED_CALLS
    split = {name: calls[i * per_command + PACED_WARMUP:(i + 1) * per_command] for i, name in enumerate(commands)}
    write(results, "paced_peer_calls.json", split)


def time_outs(build, results):
    print("time-outs: a silent board and trickling boards", flush=True)
    rows = []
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


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    build = Build(sys.argv[1])
    results = sys.argv[2]
    os.makedirs(results, exist_ok=True)
    write(results, "machine.json", machine())
    commands = all_commands(build)
    library_cost(build, results)
    instructions(build, results)
    fast_end_to_end(build, results, commands)
    paced_end_to_end(build, results, commands)
    time_outs(build, results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
