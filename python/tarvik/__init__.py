"""The Tarvik watchdog board from Python, through the Tarvik-Int library (ctypes).

    import tarvik
    with tarvik.Board() as board:
        print(board.status())

Every method of Board is one board operation, named as the tarvikctl subcommand that does the
same (watchdog get is watchdog_get). A failed call raises TarvikError, as CallerError,
DriverError or DeviceError by whose fault it was.
"""
from .board import Board
from .errors import CallerError, DeviceError, DriverError, TarvikError
from .results import (Buzzer, DeviceInfo, Inputs, IpAddresses, PcReset, PowerOnDelays, RelayPulse, Status,
                      Temperature, UsbSuspend, Versions, WatchdogTimes)

__all__ = [
    "Board", "TarvikError", "CallerError", "DriverError", "DeviceError", "Buzzer", "DeviceInfo", "Inputs",
    "IpAddresses", "PcReset", "PowerOnDelays", "RelayPulse", "Status", "Temperature", "UsbSuspend", "Versions",
    "WatchdogTimes",
]
__version__ = "0.1.1"
