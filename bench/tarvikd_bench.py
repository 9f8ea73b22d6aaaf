#!/usr/bin/python3
"""Measures tarvikd: how late its tickles come against their schedule, the CPU it takes and the
memory it keeps, against the simulator on a pseudo-terminal.

    tarvikd_bench.py BUILD_DIR RESULTS_DIR REPORT.md PLOT_DIR

The report links its plot (PLOT_DIR/tarvikd-lateness.svg) relative to the page beside PLOT_DIR.

The tickles are timed where the board sees them: the simulator's --events lines carry the
monotonic time each request arrived. Each tickle's lateness is its arrival less its own point of
tarvikd's fixed grid (start + n * interval), beyond the quickest tickle of the run: see
tickle_lateness.py for how a tickle is matched to its point, however late it came. Every so many
points tarvikd reads the board's settings back in place of the tickle; that read-back counts as
the point's tickle, so that every point tarvikd served has its one send in the series.
"Loaded" runs one busy loop per CPU beside it. The simulator stands in for the board, which no
load on the PC slows down, so it runs at a real-time priority above tarvikd's where that is
permitted: the figures are tarvikd's lateness, not the simulator's. Nothing here passes or fails.
"""
import contextlib
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from collections.abc import Iterator, Sequence
from typing import IO, Any

import plots
from tickle_lateness import lateness_ms, percentile, point_send_times

TICKLE_INTERVAL_S = 0.02  # short, for many samples in a short run
LATENESS_RUN_S = 10
COST_RUN_S = 30  # at interval = 1, the interval the goal is set for
GOAL_P99_MS = 5  # loaded, with realtime


class Build:
    def __init__(self, root: str) -> None:
        self.root = os.path.abspath(root)
        self.tarvikd = os.path.join(self.root, "tools", "tarvikd")
        self.simulator = os.path.join(self.root, "sim", "tarvik-boardsim")
        self.environment = dict(os.environ, LD_LIBRARY_PATH=os.path.join(self.root, "providers", "linux"))


SIMULATOR_PRIORITY = 20  # above tarvikd's 10 with realtime = yes


def board_priority() -> None:
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(SIMULATOR_PRIORITY))
    except PermissionError:
        pass


@contextlib.contextmanager
def simulator(build: Build, folder: str) -> Iterator[tuple[str, str]]:
    link = os.path.join(folder, "board")
    events = os.path.join(folder, "events")
    process = subprocess.Popen([build.simulator, "--link", link, "--events", events], stdout=subprocess.PIPE,
                               preexec_fn=board_priority)
    assert process.stdout is not None
    process.stdout.readline()
    try:
        yield link, events
    finally:
        process.send_signal(signal.SIGTERM)
        process.wait()


@contextlib.contextmanager
def tarvikd(build: Build, folder: str, link: str, interval_s: float, realtime: bool,
            extra: Sequence[str] = ()) -> Iterator[subprocess.Popen[bytes]]:
    log: IO[str] = open(os.path.join(folder, "tarvikd.log"), "w")
    # An empty configuration: the command line sets all there is. tarvikd reads only a regular file.
    config = os.path.join(folder, "tarvikd.conf")
    open(config, "w").close()
    args = [build.tarvikd, "--config", config, "--port", link, "--interval", str(interval_s),
            "--watchdog-timeout", "5", "--socket", "none", "--realtime", "yes" if realtime else "no", *extra]
    process = subprocess.Popen(args, stderr=log, env=build.environment)
    try:
        yield process
    finally:
        process.send_signal(signal.SIGTERM)
        process.wait()
        log.close()


@contextlib.contextmanager
def busy_cpus(count: int) -> Iterator[None]:
    loops = [subprocess.Popen(["/bin/sh", "-c", "while :; do :; done"]) for _ in range(count)]
    try:
        yield
    finally:
        for loop in loops:
            loop.kill()
            loop.wait()


def measure_lateness(build: Build, realtime: bool, loaded: bool) -> dict[str, Any]:
    with tempfile.TemporaryDirectory(prefix="tarvikd-bench-") as folder:
        with simulator(build, folder) as (link, events):
            load: contextlib.AbstractContextManager[None] = (
                busy_cpus(os.cpu_count() or 1) if loaded else contextlib.nullcontext())
            with load, tarvikd(build, folder, link, TICKLE_INTERVAL_S, realtime):
                time.sleep(LATENESS_RUN_S)
            with open(events) as lines:
                late = lateness_ms(point_send_times(lines), TICKLE_INTERVAL_S)
            with open(os.path.join(folder, "tarvikd.log")) as log:
                refused = "realtime:" in log.read()
    return {"realtime": realtime, "loaded": loaded, "tickles": len(late), "median_ms": statistics.median(late),
            "p99_ms": percentile(late, 0.99), "max_ms": max(late), "realtime_refused": refused, "late_ms": late}


def cpu_seconds(pid: int) -> float:
    # The first field of schedstat is the time on a CPU in nanoseconds, finer than utime's ticks.
    with open(f"/proc/{pid}/schedstat") as schedstat:
        return int(schedstat.read().split()[0]) / 1e9


def memory_kib(pid: int) -> dict[str, int]:
    # Rss counts the shared C and C++ libraries' pages in full; Private is what tarvikd alone holds.
    fields: dict[str, int] = {}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                fields[parts[0][:-1]] = int(parts[1])
    return {"rss_kib": fields.get("Rss", 0), "pss_kib": fields.get("Pss", 0),
            "private_kib": fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0)}


def measure_cost(build: Build, realtime: bool, extra: Sequence[str], label: str) -> dict[str, Any]:
    with tempfile.TemporaryDirectory(prefix="tarvikd-bench-") as folder:
        with simulator(build, folder) as (link, _):
            with tarvikd(build, folder, link, 1, realtime, extra) as process:
                time.sleep(3)  # past start-up and arming
                before = cpu_seconds(process.pid)
                time.sleep(COST_RUN_S)
                used = cpu_seconds(process.pid) - before
                memory = memory_kib(process.pid)
    return {"label": label, "realtime": realtime, "seconds": COST_RUN_S, "cpu_percent": used / COST_RUN_S * 100,
            **memory}


def run_label(run: dict[str, Any]) -> str:
    realtime = "realtime" + (" (refused)" if run["realtime_refused"] else "") if run["realtime"] else "not realtime"
    return f"{realtime}, {'every CPU busy' if run['loaded'] else 'idle'}"


def report(lateness: list[dict[str, Any]], costs: list[dict[str, Any]], plot_link: str) -> str:
    lines = ["## tarvikd", "",
             f"Tickles against their schedule at interval = {TICKLE_INTERVAL_S} s, {LATENESS_RUN_S} s a run, timed "
             "where the simulator receives them. Each tickle's lateness is its arrival less its own point of "
             "tarvikd's grid, however late it came (a tickle an interval or more late is not counted against a "
             "later point; the points it overran are skipped, as tarvikd skips them), given beyond the quickest "
             "tickle of the run (`bench/tickle_lateness.py`); the read-back of the board's settings that takes "
             "the tickle's place every so many points counts as that point's tickle. Loaded: one busy "
             f"loop on each of the {os.cpu_count()} CPUs. Goal: 99th percentile under "
             f"{GOAL_P99_MS} ms loaded with realtime (the dotted lines in the plot).", "",
             "| realtime | load | tickles | median | 99th percentile | worst |", "|---|---|---|---|---|---|"]
    for r in lateness:
        note = " (refused)" if r["realtime_refused"] else ""
        lines.append(f"| {'yes' if r['realtime'] else 'no'}{note} | {'every CPU busy' if r['loaded'] else 'idle'} | "
                     f"{r['tickles']} | {r['median_ms']:.3f} ms | {r['p99_ms']:.3f} ms | {r['max_ms']:.3f} ms |")
    lines += ["", plot_link]
    lines += ["", f"CPU and memory at interval = 1, measured over {COST_RUN_S} s after start-up (CPU from "
              "/proc/PID/schedstat, tarvikd alone, not its check commands). Goals: under 0.1 % of a core, under 4 MiB "
              "resident. Resident counts the pages of the shared C and C++ libraries in full; private is tarvikd's "
              "own, proportional shares those pages among the processes that map them.", "",
              "| run | CPU of one core | resident (Rss) | private | proportional (Pss) |", "|---|---|---|---|---|"]
    for c in costs:
        lines.append(f"| {c['label']} | {c['cpu_percent']:.4f} % | {c['rss_kib'] / 1024:.2f} MiB | "
                     f"{c['private_kib'] / 1024:.2f} MiB | {c['pss_kib'] / 1024:.2f} MiB |")
    return "\n".join(lines) + "\n"


def main() -> None:
    build = Build(sys.argv[1])
    results = sys.argv[2]
    os.makedirs(results, exist_ok=True)
    costs = [measure_cost(build, False, [], "no checks"),
             measure_cost(build, False, ["--check-command", "true"], "check-command = true"),
             measure_cost(build, True, [], "realtime = yes (mlockall)")]
    lateness = [measure_lateness(build, realtime, loaded) for loaded in (False, True) for realtime in (False, True)]
    with open(os.path.join(results, "tarvikd.json"), "w") as out:
        json.dump({"lateness": lateness, "costs": costs}, out, indent=2)
    plot_dir = sys.argv[4]
    os.makedirs(plot_dir, exist_ok=True)
    plot_name = "tarvikd-lateness.svg"
    plots.tickle_lateness([(run_label(r), r["late_ms"]) for r in lateness], GOAL_P99_MS,
                          os.path.join(plot_dir, plot_name))
    plot_link = f"![{plot_name}]({os.path.basename(os.path.normpath(plot_dir))}/{plot_name})"
    with open(sys.argv[3], "w") as out:
        out.write(report(lateness, costs, plot_link))


if __name__ == "__main__":
    main()
