"""The lateness of tarvikd's tickles on made-up series: a grid of 20 ms from 1000.0 s, each tickle
arriving a known time after its own point, and each figure checked against that time."""
import math

import tickle_lateness

INTERVAL_S = 0.02
START_S = 1000.0
QUICKEST_S = 40e-6  # every tickle's own way through the library and the terminal


def series(late_ms_by_point: dict[int, float]) -> list[float]:
    """Arrivals for the points given, each QUICKEST_S plus its lateness after its point."""
    return [START_S + point * INTERVAL_S + QUICKEST_S + late_ms / 1000 for point, late_ms in late_ms_by_point.items()]


def on_time(points: range, jitter_ms: float = 0.01) -> dict[int, float]:
    return {point: jitter_ms * (point % 3) for point in points}


def expected(late_ms_by_point: dict[int, float]) -> list[float]:
    kept = list(late_ms_by_point.values())[tickle_lateness.SETTLING_TICKLES:]
    return [value - min(kept) for value in kept]


def late_point(point: int, late_ms: float, skipped: int = 0) -> dict[int, float]:
    """On time from 0 to 59 but for `point`, late by late_ms, and the `skipped` points after it
    that tarvikd overran and so never tickled."""
    return {p: (late_ms if p == point else late) for p, late in on_time(range(60)).items()
            if not point < p <= point + skipped}


CASES = {
    "all on time": on_time(range(60)),
    "one 12 ms late, past half the interval": late_point(30, 12.0),
    "one 19.5 ms late, the next on its point just after": late_point(30, 19.5),
    "one 25 ms late, the point it overran skipped": late_point(30, 25.0, skipped=1),
    "one 47 ms late, two points skipped": late_point(30, 47.0, skipped=2),
    "the first kept tickle 8 ms late": {**on_time(range(60)), 3: 8.0},
    "a late tickle in every ten, 15 ms": {p: (15.0 if p % 10 == 7 else late) for p, late in on_time(range(80)).items()},
}


def test_each_tickle_is_measured_against_its_own_point() -> None:
    for name, late_ms_by_point in CASES.items():
        measured = tickle_lateness.lateness_ms(series(late_ms_by_point), INTERVAL_S)
        want = expected(late_ms_by_point)
        assert len(measured) == len(want), name
        for index, (got, wanted) in enumerate(zip(measured, want)):
            assert math.isclose(got, wanted, abs_tol=1e-6), f"{name}: tickle {index}: {got} ms, not {wanted} ms"


def test_a_late_tickle_does_not_move_the_median_of_the_others() -> None:
    late_ms_by_point = {p: (15.0 if p % 10 == 7 else 0.0) for p in range(200)}
    late = tickle_lateness.lateness_ms(series(late_ms_by_point), INTERVAL_S)
    assert math.isclose(tickle_lateness.percentile(late, 0.5), 0.0, abs_tol=1e-6)
    assert math.isclose(max(late), 15.0, abs_tol=1e-6)


def test_a_read_back_in_place_of_a_tickle_is_that_points_send() -> None:
    # Every tenth point is a read-back: WD_GetDeviceInfo, then WD_GetWdogTimes just after it.
    lines = []
    for point, arrival in zip(range(60), series(on_time(range(60)))):
        if point % 10 == 9:
            lines += [f"{arrival:.6f} request code=0x01", f"{arrival + 0.0003:.6f} request code=0x04"]
        else:
            lines.append(f"{arrival:.6f} request code=0x02")
    lines.insert(0, "999.990000 armed timeout=5s rearm=30s pc-reset=on")
    times = tickle_lateness.point_send_times(lines)
    assert len(times) == 60
    late = tickle_lateness.lateness_ms(times, INTERVAL_S)
    assert max(late) < 0.1, max(late)


def test_percentile_takes_the_nearest_rank() -> None:
    values = [float(v) for v in range(101)]
    for fraction, want in ((0.0, 0.0), (0.5, 50.0), (0.99, 99.0), (1.0, 100.0)):
        assert tickle_lateness.percentile(values, fraction) == want
