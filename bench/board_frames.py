"""The request frames of the commands the Python and C baselines exchange, as the library sends them."""
from collections.abc import Iterable

# The frames of read commands the library sends for these calls: code, parameter bytes, R.
COMMANDS: dict[str, tuple[int, list[int], int]] = {
    "WD_GetDeviceInfo": (0x01, [], 61),
    "WD_GetTempTickle": (0x02, [], 5),
    "WD_GetWdogTimes": (0x04, [0] * 5, 9),
    "WD_GetIpAddresses": (0x81, [0x81] + [0] * 16, 33),
}


def checksum(covered: Iterable[int]) -> int:
    total = 1
    for byte in covered:
        total = (total + (byte ^ 0x35)) & 0xFF
    return total


def request_frame(name: str) -> bytes:
    code, parameters, _ = COMMANDS[name]
    body = [len(parameters) + 1, code] + parameters
    return bytes([0x01] + body + [checksum(body)])


def reply_bytes(name: str) -> int:
    return COMMANDS[name][2] + 3
