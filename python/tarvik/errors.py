"""The library's statuses, and the exceptions a failed call raises."""
from __future__ import annotations

from typing import Dict, Tuple, Type

CALLER = "caller"
DRIVER = "driver"
DEVICE = "device"

# code: (name, culprit). WD_ERR_READ is the driver's fault when its read call failed and the
# device's when the reply came short; its error text tells which (see culprit_of).
STATUSES: Dict[int, Tuple[str, str]] = {
    1: ("WD_ERR_NO_DRIVER", DRIVER),
    2: ("WD_ERR_DRIVER_TOO_OLD", DRIVER),
    3: ("WD_ERR_NOT_FOUND", DEVICE),
    4: ("WD_ERR_OPEN_FAILED", DRIVER),
    5: ("WD_ERR_BAD_HANDLE", CALLER),
    6: ("WD_ERR_COMM_INIT", DRIVER),
    8: ("WD_ERR_READ", DEVICE),
    9: ("WD_ERR_WRITE", DRIVER),
    10: ("WD_ERR_REPLY_CHECKSUM", DEVICE),
    11: ("WD_ERR_REQUEST_CHECKSUM", DEVICE),
    12: ("WD_ERR_BAD_COMMAND", DEVICE),
    13: ("WD_ERR_INFO_FORMAT", DEVICE),
    14: ("WD_ERR_NULL_POINTER", CALLER),
    -1: ("WD_CLOSE_FAILED", DRIVER),
}
OK = 0
COMM_INIT = 6
READ = 8
# The error text of a WD_ERR_READ whose read call itself failed.
DRIVER_READ_TEXT = "WD Read Fail - Extended FT Code"


class TarvikError(Exception):
    """A library call that did not return WD_OK.

    status is the library's number, name its name (WD_ERR_READ), function the call that
    failed, and error_text and info_text the two texts WD_GetErrorInfoMsg gave after it.
    """

    culprit = "unknown"

    def __init__(self, function: str, status: int, error_text: str, info_text: str) -> None:
        self.function = function
        self.status = status
        self.name = STATUSES.get(status, (f"status {status}", ""))[0]
        self.error_text = error_text
        self.info_text = info_text
        texts = "; ".join(text for text in (error_text, info_text) if text)
        super().__init__(f"{function} failed: {self.name} ({status})" + (f": {texts}" if texts else ""))


class CallerError(TarvikError):
    """The call itself was wrong: no open connection, or another handle."""

    culprit = CALLER


class DriverError(TarvikError):
    """The D2XX driver library is missing, too old, or failed a call."""

    culprit = DRIVER


class DeviceError(TarvikError):
    """The board is missing, did not answer, or answered wrongly."""

    culprit = DEVICE


CLASSES: Dict[str, Type[TarvikError]] = {CALLER: CallerError, DRIVER: DriverError, DEVICE: DeviceError}


def culprit_of(status: int, error_text: str) -> str:
    """Whose fault a status is: caller, driver or device."""
    if status == READ and error_text.startswith(DRIVER_READ_TEXT):
        return DRIVER
    return STATUSES.get(status, ("", DEVICE))[1]


def error_for(function: str, status: int, error_text: str, info_text: str) -> TarvikError:
    """The exception of the right class for a failed call."""
    return CLASSES[culprit_of(status, error_text)](function, status, error_text, info_text)
