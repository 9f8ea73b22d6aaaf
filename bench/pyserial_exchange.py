#!/usr/bin/python3
"""The board exchange written the way many users would write it: Python and pyserial.

Opens the port at 18468 baud with a 0.75 s read time-out, and per call purges the input as the
library does, writes the request frame, reads the R + 3 reply bytes and checks the count and the
checksum. Prints one JSON line per command with the same fields as end_to_end, so the two can be
set side by side.

    pyserial_exchange.py PORT [--calls N] [--warmup N] WD_COMMAND...
"""
import argparse
import json
import sys
import time
from typing import Any

import serial

from board_frames import COMMANDS, checksum, reply_bytes, request_frame

LINE_BAUD = 18468


def call(port: serial.Serial, frame: bytes, expected: int) -> None:
    # The library purges what arrived since the last exchange before each request; so does this.
    port.reset_input_buffer()
    port.write(frame)
    reply = port.read(expected)
    if len(reply) != expected:
        raise RuntimeError(f"read {len(reply)} bytes, wanted {expected}")
    if reply[2] in (0xF0, 0xF1) or checksum(reply[1:-1]) != reply[-1]:
        raise RuntimeError("bad reply " + reply.hex(" "))


def measure(port: serial.Serial, name: str, calls: int, warmup: int) -> dict[str, Any]:
    frame = request_frame(name)
    expected = reply_bytes(name)
    for _ in range(warmup):
        call(port, frame, expected)
    seconds: list[float] = []
    cpu_start = time.process_time()
    run_start = time.monotonic()
    for _ in range(calls):
        start = time.monotonic()
        call(port, frame, expected)
        seconds.append(time.monotonic() - start)
    total = time.monotonic() - run_start
    cpu = time.process_time() - cpu_start
    seconds.sort()

    def quantile(q: float) -> float:
        return seconds[int(q * (len(seconds) - 1) + 0.5)]

    return {
        "command": name,
        "status": 0,
        "request_bytes": len(frame),
        "reply_bytes": expected,
        "line_limit_s": (len(frame) + expected) * 10 / LINE_BAUD,
        "calls": calls,
        "total_s": total,
        "min_s": seconds[0],
        "p10_s": quantile(0.1),
        "median_s": quantile(0.5),
        "p90_s": quantile(0.9),
        "max_s": seconds[-1],
        "cpu_s": cpu,
        "provider": f"pyserial {serial.__version__}",
    }


def main() -> int:
    parser = argparse.ArgumentParser(description=(__doc__ or "").splitlines()[0])
    parser.add_argument("port")
    parser.add_argument("--calls", type=int, default=200)
    parser.add_argument("--warmup", type=int, default=10)
    parser.add_argument("commands", nargs="+", choices=sorted(COMMANDS))
    args = parser.parse_args()
    with serial.Serial(args.port, LINE_BAUD, timeout=0.75) as port:
        for name in args.commands:
            print(json.dumps(measure(port, name, args.calls, args.warmup)), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
