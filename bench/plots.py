"""The SVG plots of docs/performance.md: distributions where a median alone says too little.

Each function draws one figure from the raw figures of run_benchmarks.py and writes it to the path
given. The files come out the same for the same figures (no date, fixed element ids), so a rerun
changes them only where the figures changed.
"""
from collections.abc import Sequence
from typing import Any

import matplotlib

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402  (the backend must be chosen first)

matplotlib.rcParams.update({"svg.hashsalt": "tarvik-bench", "svg.fonttype": "none", "font.size": 9})


def save(figure: Any, path: str) -> None:
    figure.tight_layout()
    figure.savefig(path, format="svg", metadata={"Date": None})
    plt.close(figure)


def paced_ratios(calls_ms: dict[str, list[float]], line_limits_ms: dict[str, float], path: str) -> None:
    """One box per command: each paced call's time over its line limit."""
    names = list(calls_ms)
    ratios = [[ms / line_limits_ms[name] for ms in calls_ms[name]] for name in names]
    figure, axes = plt.subplots(figsize=(9, 4.2))
    # A loaded machine's stragglers would squash the boxes; the tables give the longest calls.
    axes.boxplot(ratios, whis=(5, 95), showfliers=False)
    axes.set_xticks(range(1, len(names) + 1), [name.removeprefix("WD_") for name in names], rotation=60,
                    ha="right")
    axes.axhline(1.0, color="grey", linewidth=0.8)
    axes.set_ylabel("call time / line limit")
    axes.set_title("Paced at the line's speed: each call (box 25-75 %, whiskers 5-95 %, the slowest 5 % not drawn)")
    save(figure, path)


def latency_timer(calls_ms: dict[str, list[float]], line_limits_ms: dict[str, float], timers_ms: Sequence[int],
                  spacings: Sequence[str], path: str) -> None:
    """Per command, the share of calls done by a given time over the line limit, for each timer and spacing."""
    commands = list(line_limits_ms)
    figure, axes = plt.subplots(1, len(commands), figsize=(9, 3.6), squeeze=False)
    styles = {spacing: style for spacing, style in zip(spacings, ("-", "--"))}
    for axis, name in zip(axes[0], commands):
        for timer_ms in timers_ms:
            for spacing in spacings:
                ratios = sorted(ms / line_limits_ms[name] for ms in calls_ms[f"{name} {timer_ms} {spacing}"])
                shares = [(i + 1) / len(ratios) for i in range(len(ratios))]
                axis.step(ratios, shares, styles[spacing], where="post", label=f"{timer_ms} ms, {spacing}")
        axis.set_title(name)
        axis.set_xlabel("call time / line limit")
        axis.set_ylabel("share of calls done")
        axis.grid(True, linewidth=0.3)
    axes[0][0].legend(fontsize=7)
    save(figure, path)


def tickle_lateness(runs: Sequence[tuple[str, list[float]]], goal_p99_ms: float, path: str) -> None:
    """tarvikd's tickles: the share of them done by a given lateness, one line per run (realtime, load)."""
    figure, axes = plt.subplots(figsize=(9, 3.6))
    axes.axvline(goal_p99_ms, color="grey", linestyle=":", linewidth=0.8)
    axes.axhline(0.99, color="grey", linestyle=":", linewidth=0.8)
    for label, late_ms in runs:
        ordered = sorted(late_ms)
        shares = [(i + 1) / len(ordered) for i in range(len(ordered))]
        axes.step(ordered, shares, where="post", label=label)
    # The lateness spans from microseconds to, loaded, tens of milliseconds (a tickle is never
    # folded onto a later point): a log scale shows both ends.
    axes.set_xscale("symlog", linthresh=0.01)
    axes.set_xlabel("lateness against the tickle's own point of the grid, beyond the quickest tickle, ms")
    axes.set_ylabel("share of tickles")
    axes.grid(True, linewidth=0.3)
    axes.legend(fontsize=7)
    axes.set_title("tarvikd's tickles against their schedule")
    save(figure, path)
