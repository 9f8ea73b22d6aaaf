"""The fake D2XX provider's control functions (fake_d2xx.h), and reply frames to script. The fake
must be the libftd2xx.so the library loaded: these tests run in a process started with the
fake's folder first in LD_LIBRARY_PATH."""
import ctypes
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import paths  # noqa: E402

import tarvik  # noqa: E402

# The calls as the fake numbers them (fake_d2xx.h).
GET_LIBRARY_VERSION, OPEN_EX, CLOSE, PURGE, SET_BAUD_RATE = 0, 1, 2, 3, 4
WRITE, READ = 10, 11
FT_IO_ERROR = 4


class Fake:
    """The fake's control functions, from the same libftd2xx.so the library uses."""

    def __init__(self) -> None:
        tarvik.Board(paths.LIBRARY)  # loads the library, and with it the provider
        self.lib = ctypes.CDLL("libftd2xx.so")
        if not hasattr(self.lib, "fake_d2xx_reset"):
            pytest.exit("the library did not load the fake provider: put its folder first in LD_LIBRARY_PATH", 2)
        self.lib.fake_d2xx_set_description.argtypes = [ctypes.c_char_p]
        self.lib.fake_d2xx_queue_reply.argtypes = [ctypes.c_char_p, ctypes.c_uint32]
        self.lib.fake_d2xx_open_handle.restype = ctypes.c_void_p

    def reset(self) -> None:
        self.lib.fake_d2xx_reset()

    def fail(self, call: int, status: int = FT_IO_ERROR) -> None:
        """Makes every later call of this kind return status."""
        self.lib.fake_d2xx_set_status(call, status)

    def fail_next(self, call: int, status: int = FT_IO_ERROR) -> None:
        self.lib.fake_d2xx_fail_next(call, status)

    def queue_reply(self, reply: bytes) -> None:
        self.lib.fake_d2xx_queue_reply(reply, len(reply))

    def open_handle(self) -> int:
        return int(self.lib.fake_d2xx_open_handle() or 0)

    def call_count(self) -> int:
        return int(self.lib.fake_d2xx_call_count())


def reply(data: bytes, status: int = 0) -> bytes:
    """A reply frame: 01 R status data checksum, the checksum over R to the last data byte."""
    frame = bytes([1, len(data) + 1, status]) + data
    checksum = 1
    for byte in frame[1:]:
        checksum = (checksum + (byte ^ 0x35)) & 0xFF
    return frame + bytes([checksum])
