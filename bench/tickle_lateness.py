"""How late each of tarvikd's tickles came against its own point of the schedule.

tarvikd's schedule is a fixed grid (start + n * interval). When its loop wakes at or after the next
point it tickles, and the point after that is the first one later than the moment it woke: a tickle
more than an interval late stands for its own point, and the points it overran are skipped, not
made up for. So each tickle's point is the one after the previous tickle's point, or, after a
tickle that came an interval or more late, the first one after that tickle. The series must
therefore hold one time for every point tarvikd served, whatever it sent there.

The grid's start is not in the simulator's events; its phase is taken from the run itself. The
median tickle is on time to within a small fraction of the interval, so the median of the times
modulo the interval, each folded to the nearest point of a grid through the first time, gives the
phase; a late tickle, however late, moves a median only by one place. Lateness is then given
beyond the quickest tickle of the run: the time every tickle takes through the library, the
provider and the pseudo-terminal is not the schedule's to answer for.
"""
import math
import statistics
from collections.abc import Iterable, Sequence

# What tarvikd sends at a point of its grid: the tickle (WD_GetTempTickle), or, every so many
# points, the read-back of the board's settings in its place, which starts with WD_GetDeviceInfo.
POINT_SENDS = ("code=0x02", "code=0x01")

# The first tickles are not on the grid's terms: the one right after arming and the first few.
SETTLING_TICKLES = 3


def point_send_times(events: Iterable[str]) -> list[float]:
    """From the simulator's events lines, the arrival of each point's send, in order: one for
    every point tarvikd served."""
    times = []
    for line in events:
        fields = line.split()
        if len(fields) >= 3 and fields[1] == "request" and fields[2] in POINT_SENDS:
            times.append(float(fields[0]))
    return times


def grid_phase(times: Sequence[float], interval_s: float) -> float:
    """A point of the grid: the first time moved by the median of the times' offsets from the
    nearest point of a grid through it."""
    first = times[0]
    offsets = [(t - first) - round((t - first) / interval_s) * interval_s for t in times]
    return first + statistics.median(offsets)


def scheduled_times(times: Sequence[float], interval_s: float) -> list[float]:
    """Each tickle's own point of the grid. The first is the point nearest to it."""
    phase = grid_phase(times, interval_s)
    point = phase + round((times[0] - phase) / interval_s) * interval_s
    points = [point]
    for previous in times[:-1]:
        # At least the next point; after a tickle an interval or more late, the first point after it.
        steps = max(1, math.floor((previous - point) / interval_s) + 1)
        point += steps * interval_s
        points.append(point)
    return points


def lateness_ms(times: Sequence[float], interval_s: float) -> list[float]:
    """Each tickle's arrival less its own point of the grid, beyond the quickest tickle, in ms."""
    times = list(times[SETTLING_TICKLES:])
    late = [t - point for t, point in zip(times, scheduled_times(times, interval_s))]
    quickest = min(late)
    return [(value - quickest) * 1000 for value in late]


def percentile(values: Sequence[float], fraction: float) -> float:
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]
