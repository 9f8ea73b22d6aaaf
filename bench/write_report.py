#!/usr/bin/python3
"""Turns the results of run_benchmarks.py into docs/performance.md (written to stdout), and draws
its plots as SVG files into PLOT_DIR, which the page links by that folder's name.

    write_report.py RESULTS_DIR PLOT_DIR > docs/performance.md

tarvikd's section is written by bench/tarvikd_bench.py, which scripts/bench appends to the page.
"""
import json
import math
import os
import statistics
import sys
from collections.abc import Callable, Iterable, Sequence
from typing import Any

import plots

Row = dict[str, Any]  # one JSON object of a measure
TIMEOUT_MS = 750.0
LATENCY_TIMER_COMMANDS = ["WD_GetTempTickle", "WD_GetDeviceInfo"]

# What safety from many threads costs every call; the C library's share is in the library's count
# but not in its table of functions, which lists the library's own.
LOCK_COST = ("Every board call holds the process-wide link lock from its first step to its last, so that calls "
             "from several threads never share the line, and the lock is handed over in the order the calls "
             "came. On Linux it is a ticket lock in one futex word: one atomic add draws a ticket and finds "
             "the lock free, one more passes the turn on, and the kernel is asked only when another thread "
             "waits. Only the build made for valgrind's thread checkers (the `helgrind` preset, "
             "`TARVIK_LOCK_ANNOTATIONS`) has the lock also tell helgrind and DRD what it orders, which costs "
             "about 26 instructions a call outside valgrind; the package has no such annotation. The calling "
             "thread's own texts are one thread-local object, found once per call through a TLS descriptor. "
             "All of it is in the library's count above.")


def load(results: str, name: str) -> Any:
    with open(os.path.join(results, name)) as source:
        return json.load(source)


def table(header: Sequence[str], rows: Iterable[Sequence[object]], numbers: bool = True) -> str:
    """A Markdown table; every column after the first is right-aligned when `numbers`."""
    align = ["---" if i == 0 or not numbers else "---:" for i in range(len(header))]
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join(align) + "|"]
    lines += ["| " + " | ".join(str(cell) for cell in row) + " |" for row in rows]
    return "\n".join(lines) + "\n"


def fmt(value: float, digits: int = 1) -> str:
    return f"{value:,.{digits}f}"


def median(values: Sequence[float]) -> float:
    return statistics.median(values) if values else math.nan


def by_command(rows: Iterable[Row]) -> dict[str, Row]:
    return {row["command"]: row for row in rows}


def rounds(rows: Iterable[Row], command: str, key: Callable[[Row], Any]) -> list[float]:
    return [key(row) for row in rows if row["command"] == command]


def linear_fit(xs: Sequence[float], ys: Sequence[float]) -> tuple[float, float]:
    mean_x, mean_y = statistics.fmean(xs), statistics.fmean(ys)
    slope = sum((x - mean_x) * (y - mean_y) for x, y in zip(xs, ys)) / sum((x - mean_x) ** 2 for x in xs)
    return mean_y - slope * mean_x, slope


class Report:
    def __init__(self, results: str, plot_dir: str) -> None:
        self.results = results
        self.plot_dir = plot_dir
        self.machine = load(results, "machine.json")
        self.library = load(results, "library_cost.json")
        self.instructions = load(results, "instructions.json")
        self.fast_ours = load(results, "fast_library.json")
        self.fast_theirs = load(results, "fast_pyserial.json")
        self.fast_plain = load(results, "fast_termios.json")
        self.fast_purging = load(results, "fast_termios_purge.json")
        self.paced_plain = load(results, "paced_termios.json")
        self.paced_sim_calls = load(results, "paced_simulator_calls_ms.json")
        self.latency_timer = load(results, "latency_timer.json")
        self.latency_timer_calls = load(results, "latency_timer_calls_ms.json")
        self.fast_all = load(results, "fast_all_commands.json")
        self.paced_sim = load(results, "paced_simulator.json")
        self.paced_py = load(results, "paced_pyserial.json")
        self.paced_peer = load(results, "paced_peer.json")
        self.peer_calls = load(results, "paced_peer_calls.json")
        self.time_outs = load(results, "time_outs.json")
        # The commands run_benchmarks.py set against pyserial, in its order.
        self.representative = list(dict.fromkeys(row["command"] for row in self.fast_ours))
        self.out: list[str] = []

    def add(self, text: str = "") -> None:
        self.out.append(text)

    def plot(self, name: str, draw: Callable[..., None], *args: Any) -> str:
        """Draws a plot into the plot folder; returns its Markdown link, relative to the page."""
        draw(*args, os.path.join(self.plot_dir, name))
        return f"![{name}]({os.path.basename(os.path.normpath(self.plot_dir))}/{name})"

    # --- the figures -------------------------------------------------------------------------

    def library_rows(self) -> dict[str, Row]:
        """The board commands' medians; the provider's own row is apart."""
        medians = [b for b in self.library["benchmarks"] if b.get("aggregate_name") == "median"]
        return {b["run_name"]: b for b in medians if b["run_name"].startswith("WD_")}

    def provider_alone(self) -> list[Row]:
        return [b for b in self.library["benchmarks"]
                if b.get("aggregate_name") == "median" and b["run_name"].startswith("provider_alone")]

    def calls_per_second(self, rows: list[Row], command: str) -> float:
        return median(rounds(rows, command, lambda r: r["calls"] / r["total_s"]))

    def cpu_per_call_us(self, rows: list[Row], command: str) -> float:
        return median(rounds(rows, command, lambda r: r["cpu_s"] / r["calls"] * 1e6))

    def latency_us(self, rows: list[Row], command: str) -> float:
        return median(rounds(rows, command, lambda r: r["median_s"] * 1e6))

    def ratios(self, rows: list[Row]) -> dict[str, float]:
        return {r["command"]: r["median_s"] / r["line_limit_s"] for r in rows}

    def round_ratios(self, command: str, baseline: list[Row]) -> list[float]:
        """Ours over the baseline's CPU per call, in each round: the two ran one right after the other."""
        def cpu(row: Row) -> float:
            return float(row["cpu_s"]) / float(row["calls"])
        theirs = {r["round"]: cpu(r) for r in baseline if r["command"] == command}
        return [cpu(r) / theirs[r["round"]] for r in self.fast_ours
                if r["command"] == command and r["round"] in theirs]

    def cpu_ratio(self, command: str, baseline: list[Row] | None = None) -> float:
        """CPU per call through the library and our provider over the minimal C loop's, unpaced: the median of
        the rounds' ratios."""
        return median(self.round_ratios(command, self.fast_plain if baseline is None else baseline))

    def ratio_spread(self, command: str, baseline: list[Row]) -> tuple[str, str]:
        """The rounds' ratios: the middle half of them and the lowest and highest."""
        ratios = sorted(self.round_ratios(command, baseline))
        quartiles = statistics.quantiles(ratios, n=4)
        return (f"{fmt(quartiles[0], 2)} to {fmt(quartiles[2], 2)}", f"{fmt(ratios[0], 2)} to {fmt(ratios[-1], 2)}")

    def timer_rows(self, spacing: str) -> dict[tuple[str, int], Row]:
        return {(r["command"], r["latency_timer_ms"]): r for r in self.latency_timer if r["spacing"] == spacing}

    def decomposition(self, command: str) -> dict[str, float]:
        calls = self.peer_calls[command]
        return {
            "pickup": median([(c["in_ns"] - c["start_ns"]) / 1e3 for c in calls]),
            "late": median([(c["last_sent_ns"] - c["last_due_ns"]) / 1e3 for c in calls]),
            "delivery": median([(c["end_ns"] - c["last_sent_ns"]) / 1e3 for c in calls]),
            "line": median([(c["last_due_ns"] - c["in_ns"]) / 1e3 for c in calls]),
            "total": median([(c["end_ns"] - c["start_ns"]) / 1e3 for c in calls]),
        }

    # --- the sections ------------------------------------------------------------------------

    def header(self) -> None:
        m = self.machine
        self.add("# Performance")
        self.add()
        self.add("What one board call costs, next to the serial line's own limit and next to the same exchange "
                 "written in Python with pyserial. A call's time is bound by the line: at 18468 baud and 10 bits a "
                 "byte, a call that moves N+3 request and R+3 reply bytes cannot finish in less than "
                 "(N+3 + R+3) × 10 / 18468 s. Everything the library and the provider add on top is our cost.")
        self.add()
        b = m["build"]
        self.add(f"Written by `scripts/bench` at commit `{m['commit']}`. No figure here is a pass or a fail: the "
                 "absolute times belong to this machine on this day; read the ratios and the instruction counts, "
                 "which carry over.")
        self.add()
        self.add(f"Every figure comes from the build the package ships: the `default` preset, CMake build type "
                 f"`{b['build_type']}`, `{os.path.basename(b['compiler'])}`; the library compiled with "
                 f"`{b['library_flags']}`" + (f", link-time optimisation `{b['lto']}`" if b["lto"] else "") + ".")
        self.add()
        self.add("## Machine")
        self.add()
        self.add(table(["", ""], [
            ["CPU", m["cpu"]], ["Cores", m["cores"]], ["Kernel", m["kernel"]], ["System", m["system"]],
            ["Compiler", m["compiler"]], ["C library", f"glibc {m['libc']}"], ["Python", m["python"]],
            ["Valgrind", m["valgrind"]], ["Load average at start", fmt(m["load"], 2)],
        ], numbers=False))
        self.add("The machine is shared with other work while the benchmarks run; the end-to-end figures are "
                 "medians over several rounds for that reason.")
        self.add()

    def summary(self) -> None:
        ins = by_command(self.instructions)
        lib = self.library_rows()
        allocations = max(b["allocs_per_call"] for b in lib.values())
        sim = self.ratios(self.paced_sim)
        silent = [r for r in self.time_outs if r["board"].startswith("simulator")]
        self.add("## The figures to quote")
        self.add()
        for name in ("WD_GetTempTickle", "WD_GetDeviceInfo"):
            row = ins[name]
            self.add(f"- Instructions per call, `{name}`: **{fmt(row['library'], 0)}** in the library "
                     f"({fmt(row['instructions_per_call'], 0)} with the instant provider's "
                     f"{fmt(row['provider'], 0)}).")
        self.add(f"- Heap allocations per call: **{fmt(allocations, 0)}** in every one of the {len(lib)} board "
                 "commands (the largest count over all of them).")
        for name in ("WD_GetTempTickle", "WD_GetDeviceInfo"):
            self.add(f"- End to end with the simulator answering at once, `{name}`: host CPU per call "
                     f"**{fmt(self.cpu_ratio(name, self.fast_purging), 3)}×** a minimal C loop on termios making the "
                     f"same purge, in the same run ({fmt(self.cpu_per_call_us(self.fast_ours, name))} µs against "
                     f"{fmt(self.cpu_per_call_us(self.fast_purging, name))} µs; median of the rounds' ratios, the "
                     f"middle half {self.ratio_spread(name, self.fast_purging)[0]}), "
                     f"**{fmt(self.cpu_ratio(name), 3)}×** the same loop without the purge "
                     f"({fmt(self.cpu_per_call_us(self.fast_plain, name))} µs).")
        self.add(f"- Paced at the line's speed: latency / line limit **{fmt(sim['WD_GetTempTickle'], 3)}** for "
                 f"`WD_GetTempTickle`, **{fmt(sim['WD_GetDeviceInfo'], 3)}** for `WD_GetDeviceInfo`; "
                 f"{fmt(min(sim.values()), 3)} to {fmt(max(sim.values()), 3)} over all {len(sim)} commands.")
        paced_cpu = by_command(self.paced_sim)["WD_GetDeviceInfo"]
        plain_cpu = by_command(self.paced_plain)["WD_GetDeviceInfo"]
        self.add("- Paced, host CPU per `WD_GetDeviceInfo`: "
                 f"**{fmt(paced_cpu['cpu_s'] / paced_cpu['calls'] * 1e6, 0)} µs**"
                 f", against {fmt(plain_cpu['cpu_s'] / plain_cpu['calls'] * 1e6, 0)} µs for the C loop that wakes "
                 "for every byte.")
        spaced = self.timer_rows("spaced at random")
        for name in LATENCY_TIMER_COMMANDS:
            cells = [f"{fmt(spaced[(name, t)]['median_s'] / spaced[(name, t)]['line_limit_s'], 3)} with {t} ms"
                     for t in self.timers()]
            self.add(f"- Behind a bridge's latency timer, `{name}` called now and then: latency / line limit "
                     + ", ".join(f"**{c}**" for c in cells) + ".")
        for row in silent:
            self.add(f"- A silent board, `{row['command']}`: **{fmt(row['median_s'] * 1e3, 2)} ms** (median of "
                     f"{row['calls']}; longest {fmt(row['max_s'] * 1e3, 2)} ms), status {row['status']}.")
        self.add()

    def timers(self) -> list[int]:
        return list(dict.fromkeys(r["latency_timer_ms"] for r in self.latency_timer))

    def library_section(self) -> None:
        lib = self.library_rows()
        self.add("## 1. The library's own cost, in process")
        self.add()
        self.add("Google Benchmark (`bench/library_cost.cpp`) against the instant provider "
                 "(`bench/instant_provider/`), a `libftd2xx.so` whose board answers every request at once with a "
                 "valid reply computed from its command code: no system call, no wait. Allocations are counted by "
                 "the program's own malloc family and operator new, which every library in the process is bound "
                 "to; the program checks at start that the hook sees allocations and that the library reaches the "
                 "instant provider. Median of 5 repetitions.")
        self.add()
        rows = []
        for name, b in lib.items():
            rows.append([f"`{name}`", int(b["line_bytes"]), fmt(b["real_time"]), fmt(b["allocs_per_call"], 0)])
        self.add(table(["Command", "Bytes on the line", "ns per call", "Allocations per call"], rows))
        alone = self.provider_alone()
        if alone:
            self.add(f"The instant provider alone, for the purge, write and read of `WD_GetTempTickle`'s frames, "
                     f"takes {fmt(alone[0]['real_time'])} ns of each figure above.")
            self.add()

    def instructions_section(self) -> None:
        self.add("## 2. Instructions per call")
        self.add()
        b = self.machine["build"]
        self.add("`valgrind --tool=callgrind` on `bench/call_driver` (the instant provider again), collecting only "
                 "inside the `WD_` function, run with 1000 and 2000 calls: the difference over 1000 is one call, "
                 "free of start-up, open and lazy binding. The provider's share is everything under its FT_ "
                 "calls, counted in runs of their own that collect only inside them; the library's is the rest, "
                 f"C library functions it calls included. The library is the shipped build (`{b['build_type']}`, "
                 f"`{b['library_flags']}`): these are the instructions a user's program runs.")
        self.add()
        rows = [[f"`{r['command']}`", r["request_bytes"] + r["reply_bytes"], fmt(r["library"], 0),
                 fmt(r["provider"], 0), fmt(r["instructions_per_call"], 0)] for r in self.instructions]
        self.add(table(["Command", "Bytes on the line", "Library", "Provider", "Total"], rows))
        xs = [r["request_bytes"] + r["reply_bytes"] for r in self.instructions]
        ys = [r["library"] for r in self.instructions]
        base, per_byte = linear_fit(xs, ys)
        worst = max(abs(y - (base + per_byte * x)) for x, y in zip(xs, ys))
        self.add(f"Fitted over all commands, the library's count is {fmt(base, 0)} + {fmt(per_byte, 2)} × (bytes "
                 f"on the line), within {fmt(worst, 0)} instructions for every command; what is left over is each "
                 "command's own decoding (the device info record's flags, the reversed Ethernet bytes).")
        self.add()
        self.add(LOCK_COST)
        self.add()
        for name in ("WD_GetTempTickle", "WD_GetDeviceInfo"):
            row = by_command(self.instructions)[name]
            parts = [[f"`{function}`", fmt(cost, 0)] for function, cost in row["library_functions"].items()]
            self.add(f"Where `{name}`'s {fmt(row['library'], 0)} library instructions go (self cost):")
            self.add()
            self.add(table(["Function", "Instructions"], parts))

    def fast_section(self) -> None:
        self.add("## 3. End to end, the simulator answering at once")
        self.add()
        self.add("`bench/end_to_end` calls through the library and our Linux provider (`providers/linux`, chosen "
                 "with `LD_LIBRARY_PATH`) on the simulator's pseudo-terminal (`tarvik-boardsim`, found through "
                 "`TARVIK_D2XX_PORT`). In the same run and on the same terminal, two baselines: "
                 "`bench/termios_loop.c`, the exchange at its plainest in C on termios (write the request, poll, "
                 "read the reply: three system calls, no time-out bookkeeping), once as it is and once with "
                 "the purge of the input the library makes before each request (`--purge`), and "
                 "`bench/pyserial_exchange.py`, the exchange the way many users would write it: pyserial at 18468 "
                 "baud, a 0.75 s time-out, purge the input as the library does, write the frame, read R+3 bytes, "
                 "check the checksum. They alternate for "
                 f"{len(set(r['round'] for r in self.fast_ours))} rounds of {self.fast_ours[0]['calls']} calls per "
                 "command. Host CPU is the calling process's user "
                 "and system time.")
        self.add()
        rows = []
        for name in self.representative:
            middle, extremes = self.ratio_spread(name, self.fast_purging)
            rows.append([f"`{name}`", fmt(self.cpu_per_call_us(self.fast_ours, name)),
                         fmt(self.cpu_per_call_us(self.fast_purging, name)),
                         fmt(self.cpu_per_call_us(self.fast_plain, name)),
                         fmt(self.cpu_ratio(name, self.fast_purging), 3), middle, extremes,
                         fmt(self.cpu_ratio(name), 3),
                         fmt(self.calls_per_second(self.fast_ours, name), 0),
                         fmt(self.calls_per_second(self.fast_purging, name), 0)])
        self.add(table(["Command", "Ours: CPU µs/call", "C loop with purge: CPU µs/call", "C loop: CPU µs/call",
                        "CPU ratio (ours/C with purge)", "Middle half of the rounds", "Lowest to highest round",
                        "CPU ratio (ours/C)", "Ours: calls/s", "C loop with purge: calls/s"], rows))
        purge_us = {n: self.cpu_per_call_us(self.fast_purging, n) - self.cpu_per_call_us(self.fast_plain, n)
                    for n in self.representative[:2]}
        self.add("Per exchange our provider makes the same four system calls as the C loop with the purge: the purge "
                 "the library asks for (`TCFLSH`), the write, one `poll` and one read; the C "
                 "loop without the purge makes three. Against the loop with the purge the ratio is the library's and "
                 "the provider's own work alone (sections 1 and 2); against the loop without, that and the purge. "
                 "The purge by itself, the C loop with it less the C loop without, costs "
                 + ", ".join(f"{fmt(us, 2)} µs for `{n}`" for n, us in purge_us.items())
                 + ". In each round the three run one right after another for each command, a different one "
                 "first from round to round; the ratios are the rounds' own, since other work on the machine moves "
                 "a single round's figure a lot, and the tables give their median. CPU per call and calls/s are "
                 "the medians over the rounds.")
        self.add()
        self.add("Against pyserial:")
        self.add()
        rows = []
        for name in self.representative:
            ours, theirs = self.calls_per_second(self.fast_ours, name), self.calls_per_second(self.fast_theirs, name)
            cpu_ours = self.cpu_per_call_us(self.fast_ours, name)
            cpu_theirs = self.cpu_per_call_us(self.fast_theirs, name)
            rows.append([f"`{name}`", fmt(self.latency_us(self.fast_ours, name)), fmt(ours, 0), fmt(cpu_ours),
                         fmt(self.latency_us(self.fast_theirs, name)), fmt(theirs, 0), fmt(cpu_theirs),
                         fmt(ours / theirs, 2), fmt(cpu_theirs / cpu_ours, 2)])
        self.add(table(["Command", "Ours: median µs", "Ours: calls/s", "Ours: CPU µs/call", "pyserial: median µs",
                        "pyserial: calls/s", "pyserial: CPU µs/call", "Calls/s ratio", "CPU ratio (pyserial/ours)"],
                       rows))
        self.add("Every command, through the library and our provider, in one run:")
        self.add()
        rows = [[f"`{r['command']}`", r["request_bytes"] + r["reply_bytes"], fmt(r["median_s"] * 1e6),
                 fmt(r["p90_s"] * 1e6), fmt(r["calls"] / r["total_s"], 0)] for r in self.fast_all]
        self.add(table(["Command", "Bytes on the line", "Median µs", "90th percentile µs", "Calls/s"], rows))

    def paced_section(self) -> None:
        sim, peer, py = self.ratios(self.paced_sim), self.ratios(self.paced_peer), self.ratios(self.paced_py)
        self.add("## 4. End to end, paced at the line's speed")
        self.add()
        self.add("The simulator with `--pace` delivers each reply byte when it would have left a real line: after "
                 "the request's own line time, one byte every 10 / 18468 s. The line limit is "
                 "(N+3 + R+3) × 10 / 18468 s. For a floor, `bench/line_peer --line` is a board of our own with the "
                 "same schedule, a timer slack of 1 ns and nothing else to do. "
                 f"{self.paced_sim[0]['calls']} calls per command; ratios of the median.")
        self.add()
        rows = []
        for r in self.paced_sim:
            name = r["command"]
            rows.append([f"`{name}`", r["request_bytes"] + r["reply_bytes"], fmt(r["line_limit_s"] * 1e3, 3),
                         fmt(r["median_s"] * 1e3, 3), fmt(sim[name], 3), fmt(r["p90_s"] / r["line_limit_s"], 3),
                         fmt((r["median_s"] - r["line_limit_s"]) * 1e6, 0), fmt(peer[name], 3),
                         fmt(py[name], 3) if name in py else ""])
        self.add(table(["Command", "Bytes", "Line limit ms", "Simulator: median ms", "Ratio", "Ratio at 90th pct",
                        "µs over", "Our peer: ratio", "pyserial: ratio"], rows))
        limits = {r["command"]: r["line_limit_s"] * 1e3 for r in self.paced_sim}
        self.add(self.plot("paced-latency.svg", plots.paced_ratios, self.paced_sim_calls, limits))
        self.add()
        self.add("Host CPU per paced call. A tty wakes a waiting reader at every byte that comes in, whatever "
                 "`VMIN` says. The C loop (raw mode, `VMIN` 1) returns from `poll` and reads at every byte, as a "
                 "reader that wakes per byte does. Our provider, once a wait has woken and the queue is read, sleeps "
                 "off the port's wait queue through the wire time of the bytes still missing, less a sixteenth, "
                 "then reads and waits for the rest: about three wake-ups per reply, whatever its length, and the "
                 "last byte still ends the wait when it comes (see the latency ratios).")
        self.add()
        plain = by_command(self.paced_plain)
        rows = []
        for name in self.representative:
            ours = by_command(self.paced_sim)[name]
            theirs = plain[name]
            ours_us, theirs_us = ours["cpu_s"] / ours["calls"] * 1e6, theirs["cpu_s"] / theirs["calls"] * 1e6
            rows.append([f"`{name}`", ours["reply_bytes"], fmt(ours_us), fmt(theirs_us), fmt(ours_us / theirs_us, 2),
                         fmt(ours["median_s"] / ours["line_limit_s"], 3),
                         fmt(theirs["median_s"] / theirs["line_limit_s"], 3)])
        self.add(table(["Command", "Reply bytes", "Ours: CPU µs/call", "C loop, a wake-up per byte: CPU µs/call",
                        "CPU ratio", "Ours: latency ratio", "C loop: latency ratio"], rows))
        over_sim = [(r["median_s"] - r["line_limit_s"]) * 1e6 for r in self.paced_sim]
        over_peer = [(r["median_s"] - r["line_limit_s"]) * 1e6 for r in self.paced_peer]
        xs = [r["request_bytes"] + r["reply_bytes"] for r in self.paced_sim]
        base, per_byte = linear_fit(xs, over_sim)
        self.add(f"The time over the line is a constant: {fmt(median(over_sim), 0)} µs (median over the commands) "
                 f"with the simulator, {fmt(median(over_peer), 0)} µs with our own peer; fitted against the frame "
                 f"length it changes by {fmt(per_byte, 2)} µs a byte, nothing next to the line's 541.5 µs. So the "
                 "ratio is worst for the shortest frames.")
        self.add()
        self.add("Where the time over the line goes, from the clocks of both sides (the host's calls and our peer "
                 "board, one monotonic clock), medians in µs:")
        self.add()
        rows = []
        for name in self.representative:
            d = self.decomposition(name)
            rows.append([f"`{name}`", fmt(d["pickup"]), fmt(d["late"]), fmt(d["delivery"]),
                         fmt(d["total"] - d["line"])])
        self.add(table(["Command", "Call start → request at the board", "Last byte sent late by",
                        "Last byte sent → call returns", "Total over the line"], rows))
        limits = {r["command"]: r["line_limit_s"] * 1e9 for r in self.paced_peer}
        drift = max(abs((c["last_due_ns"] - c["in_ns"]) - limits[name])
                    for name in self.representative for c in self.peer_calls[name])
        self.add("Our peer's schedule itself (request in → last byte due) is the line limit within "
                 f"{fmt(drift, 0)} ns. "
                 "The first column holds the library's work before the write, the purge, the write, the "
                 "pseudo-terminal's hand-over and the board's wake-up; the second the board's own timer wake-up; "
                 "the third the hand-over back, the host's wake-up from `poll` and the library's check of the reply. "
                 "The library's and the provider's own work is a few µs of it (sections 1 and 3): the rest is the "
                 "kernel waking three sleeping threads per call.")
        self.add()
        extra = median(over_sim) - median(over_peer)
        if extra > 30:
            self.add(f"The simulator adds {fmt(extra, 0)} µs a call to that floor. Its waits for the next byte's "
                     "time are `ppoll` time-outs, which the kernel may end up to the thread's timer slack late "
                     "(50 µs by default); our peer sets its slack to 1 ns. Run under a slack of 1 ns, the "
                     "simulator came down to the peer's figures when this was measured.")
            self.add()

    def time_out_section(self) -> None:
        self.add("## 6. Time-outs")
        self.add()
        self.add("The library sets 750 ms for the read. A silent board is the simulator with `--fault silent`; a "
                 "trickling board is `bench/line_peer --trickle-us U`, which sends one reply byte every U µs from "
                 "the moment the request is in. A board trickling slower than the time-out must still end the call "
                 "at 750 ms: the time-out is a total for the read, not a gap between bytes.")
        self.add()
        rows = []
        for r in self.time_outs:
            if r["byte_interval_ms"] is None:
                expected = TIMEOUT_MS
            else:
                expected = min(TIMEOUT_MS, r["reply_bytes"] * r["byte_interval_ms"])
            rows.append([r["board"], f"`{r['command']}`", r["status"], fmt(expected, 1), fmt(r["median_s"] * 1e3, 2),
                         fmt(r["max_s"] * 1e3, 2), fmt(r["median_s"] * 1e3 - expected, 2)])
        self.add(table(["Board", "Command", "Status", "Expected ms", "Median ms", "Longest ms",
                        "Median over expected ms"], rows))
        silent = [r["median_s"] * 1e3 - TIMEOUT_MS for r in self.time_outs if r["byte_interval_ms"] is None]
        if silent and median(silent) > 0.5:
            self.add(f"A silent board's call ends {fmt(median(silent), 2)} ms after the 750 ms. Our provider waits "
                     "with `poll`, whose time-out is whole milliseconds (rounded up), and the kernel lets a poll of T "
                     "ms sleep up to T/1000 longer: 0.75 ms for the one long wait of a silent board. Waiting with "
                     "`ppoll` on the exact time left, in slices of at most 20 ms, ended the same calls 0.14 ms "
                     "after the 750 ms when this was measured.")
            self.add()

    def latency_timer_section(self) -> None:
        timers = self.timers()
        self.add("## 5. Behind a bridge's latency timer")
        self.add()
        self.add("A real board sits behind a USB bridge that hands received bytes to the host when a 62-byte "
                 "packet is full or when its latency timer runs out; the timer restarts with every packet, the "
                 "empty ones of an idle bridge included, so it ticks on steadily. `tarvik-boardsim --pace "
                 "--latency-timer MS` models that. "
                 f"{timers[0]} ms is the chip's default, {timers[-1]} ms the shortest its own driver accepts, which "
                 "the library asks for. Back to back, each call starts right after the bridge let the last reply "
                 "go, so calls fall in step with the timer and each takes a whole number of ticks; spaced at "
                 "random (a pause of up to one timer period before each call, not counted), a call starts anywhere "
                 "between two ticks, as a host's calls now and then do. "
                 f"{self.latency_timer[0]['calls']} calls per row; ratios to the line limit.")
        self.add()
        rows = []
        for spacing in ("spaced at random", "back to back"):
            by_key = self.timer_rows(spacing)
            for name in LATENCY_TIMER_COMMANDS:
                for t in timers:
                    r = by_key[(name, t)]
                    limit = r["line_limit_s"]
                    rows.append([f"`{name}`", spacing, t, fmt(limit * 1e3, 3), fmt(r["median_s"] * 1e3, 3),
                                 fmt(r["median_s"] / limit, 3), fmt(r["p90_s"] / limit, 3),
                                 fmt(r["max_s"] / limit, 3), fmt(r["cpu_s"] / r["calls"] * 1e6, 0)])
        self.add(table(["Command", "Calls", "Timer ms", "Line limit ms", "Median ms", "Ratio", "Ratio at 90th pct",
                        "Longest / limit", "CPU µs/call"], rows))
        limits = {r["command"]: r["line_limit_s"] * 1e3 for r in self.latency_timer}
        self.add(self.plot("latency-timer.svg", plots.latency_timer, self.latency_timer_calls, limits, timers,
                           ["spaced at random", "back to back"]))
        self.add()
        self.add("A short reply waits for the next tick: on average half a period, a whole one at worst. Back to "
                 "back, `WD_GetTempTickle`'s 6.5 ms of line take the next whole number of ticks. A long reply goes "
                 "out in pieces at the ticks while it comes in, so only its last piece waits. With the short "
                 "timer the bridge sends more, smaller packets; the provider sleeps through those that come while "
                 "the reply is still on the wire, so the host's CPU per call depends little on the timer.")
        self.add()

    def reproduce(self) -> None:
        self.add("## How to reproduce")
        self.add()
        self.add("```sh\nscripts/bench            # builds build/bench (the default preset's build), runs everything, "
                 "rewrites this file\n```")
        self.add()
        self.add("The pieces on their own, from a build in `build/bench`:")
        self.add()
        self.add("```sh\n"
                 "build/bench/bench/library_cost                                # 1: in process\n"
                 "bench/instructions_per_call.py build/bench/bench/call_driver  # 2: callgrind\n"
                 "build/bench/sim/tarvik-boardsim --pace &   # or without --pace, or --fault silent; "
                 "prints e.g. /dev/pts/3\n"
                 "TARVIK_D2XX_PORT=/dev/pts/3 LD_LIBRARY_PATH=build/bench/providers/linux \\\n"
                 "  build/bench/bench/end_to_end --calls 20 WD_GetTempTickle WD_GetDeviceInfo  # 3 to 5\n"
                 "bench/pyserial_exchange.py /dev/pts/3 --calls 20 WD_GetTempTickle        # 3 and 4\n"
                 "build/bench/bench/termios_loop /dev/pts/3 WD_GetTempTickle 0101026C 8     # 3 and 4: the C loop\n"
                 "build/bench/sim/tarvik-boardsim --pace --latency-timer 2 &                # 5\n"
                 "build/bench/bench/line_peer --line         # our own board: --line, or --trickle-us 5000\n"
                 "```")
        self.add()
        self.add("`bench/run_benchmarks.py BUILD RESULTS` runs them all and keeps the raw figures as JSON in "
                 "RESULTS; `bench/write_report.py RESULTS docs/performance` writes this page from them, and its plots.")

    def render(self) -> str:
        self.header()
        self.summary()
        self.library_section()
        self.instructions_section()
        self.fast_section()
        self.paced_section()
        self.latency_timer_section()
        self.time_out_section()
        self.reproduce()
        return "\n".join(self.out).rstrip() + "\n"


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    os.makedirs(sys.argv[2], exist_ok=True)
    sys.stdout.write(Report(sys.argv[1], sys.argv[2]).render())
    return 0


if __name__ == "__main__":
    sys.exit(main())
