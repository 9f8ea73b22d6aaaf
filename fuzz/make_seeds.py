#!/usr/bin/env python3
"""Writes the seed corpus of the simulator, state file and provider fuzzers (the library fuzzer's seeds come
from its own generator, make_library_seeds). Usage: make_seeds.py CORPUS_DIR"""
import json
import os
import sys
from collections.abc import Iterable
from typing import Any

# Code, N, R of every command the board knows.
COMMANDS = [(0x01, 1, 61), (0x02, 1, 5), (0x03, 6, 6), (0x04, 6, 9), (0x05, 2, 3), (0x06, 2, 2),
            (0x07, 2, 1), (0x08, 2, 2), (0x09, 3, 2), (0x0A, 4, 3), (0x0B, 3, 2), (0x0C, 10, 9),
            (0x0D, 4, 3), (0x80, 10, 9), (0x81, 18, 33), (0x82, 4, 3), (0x83, 4, 1), (0x84, 3, 3)]


def checksum(data: Iterable[int]) -> int:
    total = 1
    for b in data:
        total = (total + (b ^ 0x35)) & 0xFF
    return total


def frame(code: int, n: int, params: list[int]) -> bytes:
    body = [n, code] + params
    return bytes([0x01] + body + [checksum(body)])


def write(directory: str, name: str, data: Iterable[int]) -> None:
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as out:
        out.write(bytes(data))


def sim_seeds(directory: str) -> None:
    for index, (code, n, _) in enumerate(COMMANDS):
        params = [(index + k) & 0xFF for k in range(n - 1)]
        # Step 1: a request of table entry `index` with its checksum made right, fed whole.
        write(directory, "request-%02x" % code, [1, index] + params + [24])
        # Step 0: the same frame as raw bytes, two bytes at a time, after some garbage.
        raw = bytes([0xFF, 0x01, 0x00]) + frame(code, n, params)
        write(directory, "raw-%02x" % code, [0, len(raw)] + list(raw) + [1, 2])
    # A bad checksum, an unknown code, a quiet line, a day passing with the watchdog on.
    write(directory, "bad-checksum", [1, 0x20 | 1, 0x07, 24])
    write(directory, "unknown-code", [1, 0x40 | 1, 0x55, 24])
    write(directory, "quiet-line", [0, 3, 0x01, 0x05, 0x03, 1, 2])
    write(directory, "watchdog-day", [1, 6, 1, 0, 24, 3, 255, 255, 0, 1, 1, 24])


def provider_seeds(directory: str) -> None:
    def text(s: str) -> list[int]:
        data = s.encode()
        return [len(data)] + list(data)

    def port(name_number: int, product: str, serial: str, interfaces: str, number: str, shape: int = 0) -> list[int]:
        return [0, name_number] + text(product) + text(serial) + text(interfaces) + text(number) + [shape]

    one = [1] + port(0, "TarvikDevice", "TK000001", " 1\n", "00\n") + [0] + text("TarvikDevice")
    write(directory, "one-board", one)
    dual = [2] + port(0, "Dual RS232-HS", "FT1234", " 2\n", "00\n") + port(1, "Dual RS232-HS", "FT1234", " 2\n",
                                                                           "01\n")
    write(directory, "dual-channel", dual + [0] + text("Dual RS232-HS B"))
    by_serial = [1] + port(0, "TarvikDevice", "TK000001", " 1\n", "00\n") + [1 << 3] + text("TK000001")
    write(directory, "by-serial", by_serial)
    write(directory, "port-override", [0, 1] + text("ttyUSB0") + text(""))


def state_file_seeds(directory: str) -> None:
    default: dict[str, Any] = {
        "format": 1, "temperatureOffset": 0, "relayPulse": 5,
        "usbUserCode": [84, 65, 82, 86, 73, 75, 48, 49], "udpPort": 5050,
        "etherAllowed": [0, 0, 0, 0, 0, 0, 0, 0],
        "ipAddressSets": [["192.168.1.50", "255.255.255.0", "192.168.1.1"],
                          ["192.168.1.10", "0.0.0.0", "0.0.0.0"]],
    }
    write(directory, "default", json.dumps(default, indent=2).encode())
    changed = dict(default, temperatureOffset=31, relayPulse=255, udpPort=65535,
                   etherAllowed=[255, 1, 2, 3, 4, 5, 6, 7])
    write(directory, "changed", json.dumps(changed).encode())
    write(directory, "out-of-range", json.dumps(dict(default, udpPort=65536)).encode())
    write(directory, "not-an-object", b"[1, 2, 3]")


def control_request_seeds(directory: str) -> None:
    requests: dict[str, dict[str, Any]] = {
        "service": {"op": "service"},
        "read-times": {"call": "WD_GetWdogTimes", "args": []},
        "set-times": {"call": "WD_SetWdogTimes", "args": [30, 60, 0]},
        "no-args": {"call": "WD_GetTempTickle"},
        "user-code": {"call": "WD_GetSetNvUsbUserCode", "args": [1, [0, 17, 34, 51, 68, 85, 102, 255]]},
        "set-ip": {"call": "WD_SetIpAddresses", "args": [1, [192, 168, 1, 20], [255, 255, 255, 0], [0, 0, 0, 0], 0]},
        "reset-count": {"call": "WD_GetResetCount", "args": [1]},
        "extremes": {"call": "WD_EnableDisablePcReset", "args": [-2147483648, 2147483647]},
        "unknown-call": {"call": "WD_Open", "args": []},
        "bad-byte": {"call": "WD_GetSetEtherAllowed", "args": [0, [0, 0, 0, 0, 0, 0, 0, 256]]},
    }
    for name, request in requests.items():
        write(directory, name, json.dumps(request).encode())
    write(directory, "not-json", b'{"op": "service"')
    write(directory, "escapes", b'{"call": "WD_Get\\u0054empTickle", "args": []}')


if __name__ == "__main__":
    corpus = sys.argv[1]
    sim_seeds(os.path.join(corpus, "sim"))
    provider_seeds(os.path.join(corpus, "provider_sysfs"))
    state_file_seeds(os.path.join(corpus, "sim_state_file"))
    control_request_seeds(os.path.join(corpus, "control_request"))
