"""The Board class: one method per board operation, named as tarvikctl names its subcommands."""
from __future__ import annotations

import ctypes
from ipaddress import IPv4Address
from types import TracebackType
from typing import Any, List, Optional, Sequence, Tuple, Type, Union

from . import _library
from .errors import COMM_INIT, OK, TarvikError, error_for
from .results import (Buzzer, DeviceInfo, Inputs, IpAddresses, PcReset, PowerOnDelays, RelayPulse, Status,
                      Temperature, UsbSuspend, Versions, WatchdogTimes)

MESSAGE_SIZE = 192
BYTE = 0xFF
WORD = 0xFFFF
# Only 5 bits of the temperature offset travel.
TEMP_OFFSET_MAX = 0x1F

Address = Union[str, IPv4Address]


def _field(name: str, value: int, maximum: int) -> int:
    """value, if it fits its field on the line; the library would silently keep the low bits."""
    if not 0 <= value <= maximum:
        raise ValueError(f"{name}: {value} is out of range; it takes a whole number from 0 to {maximum}")
    return value


def _eight_bytes(name: str, value: Optional[bytes]) -> Any:
    buffer = (ctypes.c_uint8 * 8)()
    if value is not None:
        if len(value) != 8:
            raise ValueError(f"{name}: {len(value)} bytes given; it takes exactly 8")
        buffer[:] = list(value)
    return buffer


def _address_buffer(address: Address) -> Any:
    buffer = (ctypes.c_uint8 * 4)()
    buffer[:] = list(IPv4Address(address).packed)
    return buffer


def _get_set(new_value: Optional[object]) -> int:
    """The board reads a getSet byte of 0 as a read and anything else as a write."""
    return 0 if new_value is None else 1


class Board:
    """A connection to the Tarvik board through the Tarvik-Int library.

    As a context manager it opens the board on entry and closes it on exit::

        with tarvik.Board() as board:
            print(board.temp())

    library is the path of the library, by default libtarvik-int.so.0 (Tarvik-Int.dll on
    Windows) found as the system finds libraries. The library keeps one connection per
    process: opening a second Board closes the first one's connection.
    """

    def __init__(self, library: Optional[str] = None) -> None:
        self._lib = _library.load(library)
        self._handle = ctypes.c_void_p()
        self._open = False
        self._driver_version_line = ""

    # Connection

    def open(self) -> Board:
        """Opens the board (WD_Open) and gives the Board back, so that
        tarvik.Board().open().temp() reads at once. Raises TarvikError when there is no board
        or it fails to open."""
        status = self._lib.WD_Open(ctypes.byref(self._handle))
        if status == COMM_INIT:
            # The bridge is open, with its handle out: close it, keeping the open's texts.
            error = self._error("WD_Open", status)
            self._lib.WD_Close(self._handle)
            raise error
        self._check("WD_Open", status)
        self._open = True
        self._driver_version_line = self._texts()[1]
        return self

    def close(self) -> None:
        """Closes the board (WD_Close); closing a closed board does nothing."""
        if self._open:
            self._open = False
            self._check("WD_Close", self._lib.WD_Close(self._handle))

    def __enter__(self) -> Board:
        return self.open()

    def __exit__(self, kind: Optional[Type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        if kind is None:
            self.close()
            return
        # The exception on its way out matters more than a failed close behind it.
        try:
            self.close()
        except TarvikError:
            pass

    # Identity and status

    def version(self) -> Versions:
        """The library's version and, from the open, the D2XX library's version line."""
        version = ctypes.c_uint32()
        self._check("WD_GetDllVersion", self._lib.WD_GetDllVersion(ctypes.byref(version)))
        return Versions(version.value, self._driver_version_line)

    def info(self) -> DeviceInfo:
        """The device info record's fields and the MAC address."""
        values = self._int32s(5)
        self._call("WD_GetDeviceInfo", *values)
        mac = (ctypes.c_uint8 * 6)()
        self._call("WD_GetMacAddress", mac)
        flags_a, info_byte, info_word, info_signed_word, flags_b = (value.value for value in values)
        return DeviceInfo(flags_a, info_byte, info_word, info_signed_word, flags_b,
                          ":".join(f"{byte:02x}" for byte in mac))

    def temp(self) -> Temperature:
        """The temperature and the tickle state."""
        temperature, tickle, extra = self._int32s(3)
        self._call("WD_GetTempTickle", temperature, tickle, extra)
        return Temperature(temperature.value, tickle.value != 0, extra.value)

    def status(self) -> Status:
        """Everything that can be read without changing the board."""
        return Status(self.version(), self.info(), self.temp(), self.watchdog_get(), self.power_on_delay_get(),
                      self.reset_count(), self.inputs(), self.buzzer_get(), self.temp_offset(), self.relay_pulse(),
                      self.user_code(), self.usb_suspend(), self.ip_get(1), self.ip_get(0), self.udp_port(),
                      self.ether_allowed())

    # Watchdog and reset

    def watchdog_get(self) -> WatchdogTimes:
        """The four watchdog times."""
        times = self._int32s(4)
        self._call("WD_GetWdogTimes", *times)
        timeout, rearm, countdown, uptime = (time.value for time in times)
        return WatchdogTimes(timeout, rearm, countdown, uptime)

    def watchdog_set(self, timeout_s: int, rearm_s: int, flags: int = 0) -> None:
        """Sets the time-out and the re-arm time; flags is a byte sent with them."""
        self._call("WD_SetWdogTimes", _field("watchdog time 1", timeout_s, WORD),
                   _field("watchdog time 2", rearm_s, WORD), _field("flags", flags, BYTE))

    def watchdog_enable(self) -> None:
        """Turns the watchdog on."""
        self._call("WD_EnableDisable", 1)

    def watchdog_disable(self) -> None:
        """Turns the watchdog off."""
        self._call("WD_EnableDisable", 0)

    def power_on_delay_get(self) -> PowerOnDelays:
        """The two power-on delay times."""
        delay1, delay2 = self._int32s(2)
        self._call("WD_GetPowerOnDlyTimes", delay1, delay2)
        return PowerOnDelays(delay1.value, delay2.value)

    def power_on_delay_set(self, delay1_s: int, delay2_s: int, flags: int = 0) -> bool:
        """Sets the two power-on delay times. True when flags bit 0 asked the board to confirm
        the write and it did."""
        confirmed = ctypes.c_int32(0)
        self._call("WD_SetPowerOnDlyTimes", _field("power-on delay 1", delay1_s, WORD),
                   _field("power-on delay 2", delay2_s, WORD), _field("flags", flags, BYTE), confirmed)
        return confirmed.value != 0

    def pc_reset_enable(self, pulse_ms: int = 0) -> PcReset:
        """Turns the board's reset of the PC on; a pulse_ms other than 0 replaces the pulse."""
        return self._pc_reset(1, pulse_ms)

    def pc_reset_disable(self, pulse_ms: int = 0) -> PcReset:
        """Turns the board's reset of the PC off; a pulse_ms other than 0 replaces the pulse."""
        return self._pc_reset(0, pulse_ms)

    def reset_count(self, option: int = 0) -> int:
        """How often the board has reset the PC; option 1 also clears the count."""
        count = ctypes.c_int32()
        self._call("WD_GetResetCount", _field("reset count option", option, BYTE), count)
        return count.value

    # Inputs and outputs

    def inputs(self, select: int = 0) -> Inputs:
        """The analog input chosen by select, and the digital inputs."""
        analog, digital = self._int32s(2)
        self._call("WD_GetAnalogDigitalIn", analog, digital, _field("input select", select, BYTE))
        return Inputs(analog.value, digital.value)

    def relay(self, request: int) -> int:
        """Sends a request byte to the auxiliary relay (0 off, 1 on, 2 pulse) and gives its
        answer (1 while the relay is energised)."""
        reply = ctypes.c_int32()
        self._call("WD_GetSetAuxRelay", _field("relay request", request, BYTE), reply)
        return reply.value

    def buzzer_get(self) -> Buzzer:
        """The buzzer's mode and stored on-time."""
        mode, on_time = self._int32s(2)
        self._call("WD_GetBuzzer", mode, on_time)
        return Buzzer(mode.value, on_time.value)

    def buzzer_set(self, mode: int, on_time_10ms: int = 0, off_time_10ms: int = 0) -> None:
        """Drives the buzzer: mode 1 on, 2 off, 3 beeping with the given on- and off-times."""
        self._call("WD_SetBuzzer", _field("buzzer byte 0", mode, BYTE), _field("buzzer byte 1", on_time_10ms, BYTE),
                   _field("buzzer byte 2", off_time_10ms, BYTE))

    # Stored settings: each is read without a new value and written with one.

    def temp_offset(self, new_offset: Optional[int] = None) -> int:
        """The stored temperature offset, a 5-bit field; writes new_offset first if given."""
        offset = ctypes.c_int32()
        self._call("WD_GetSetNvTempOffset", _get_set(new_offset),
                   _field("temperature offset", new_offset or 0, TEMP_OFFSET_MAX), offset)
        return offset.value

    def relay_pulse(self, new_pulse_100ms: Optional[int] = None) -> RelayPulse:
        """The stored relay pulse length; writes new_pulse_100ms first if given."""
        pulse = ctypes.c_int32()
        self._call("WD_GetSetNvRelayPulse", _get_set(new_pulse_100ms),
                   _field("relay pulse", new_pulse_100ms or 0, BYTE), pulse)
        return RelayPulse(pulse.value)

    def user_code(self, new_code: Optional[bytes] = None) -> bytes:
        """The stored 8-byte USB user code; writes new_code first if given."""
        code = _eight_bytes("user code", None)
        self._call("WD_GetSetNvUsbUserCode", _get_set(new_code), _eight_bytes("user code", new_code), code)
        return bytes(code)

    def usb_suspend(self, new_mode: Optional[int] = None) -> UsbSuspend:
        """The USB suspend mode; writes new_mode first if given."""
        mode, previous = self._int32s(2)
        self._call("WD_GetSetUsbSuspendMode", _get_set(new_mode), _field("USB suspend mode", new_mode or 0, BYTE),
                   mode, previous)
        return UsbSuspend(mode.value, previous.value)

    # Ethernet

    def ether_allowed(self, new_allowed: Optional[bytes] = None) -> bytes:
        """The 8 stored Ethernet-allowed bytes; writes new_allowed first if given."""
        allowed = _eight_bytes("Ethernet allowed", None)
        self._call("WD_GetSetEtherAllowed", _get_set(new_allowed), _eight_bytes("Ethernet allowed", new_allowed),
                   allowed)
        return bytes(allowed)

    def ip_get(self, selector: int = 1) -> IpAddresses:
        """The three IPv4 addresses; bit 0 of selector picks the set (1 or 0)."""
        buffers = [(ctypes.c_uint8 * 4)() for _ in range(3)]
        self._call("WD_GetIpAddresses", _field("IP selector", selector, BYTE), *buffers, 0)
        first, second, third = (IPv4Address(bytes(buffer)) for buffer in buffers)
        return IpAddresses(first, second, third)

    def ip_set(self, address1: Address, address2: Address, address3: Address, selector: int = 1) -> None:
        """Stores three IPv4 addresses in the set that bit 0 of selector picks."""
        self._call("WD_SetIpAddresses", _field("IP selector", selector, BYTE), _address_buffer(address1),
                   _address_buffer(address2), _address_buffer(address3), 0)

    def udp_port(self, new_port: Optional[int] = None) -> int:
        """The stored UDP port; writes new_port first if given."""
        port = ctypes.c_int32()
        self._call("WD_GetSetNvUdpPortNum", _get_set(new_port), _field("UDP port", new_port or 0, WORD), port)
        return port.value

    def ether_reset(self, action: int = 1) -> None:
        """Asks the board to reset or reboot its Ethernet side."""
        self._call("WD_ResetRebootEthernet", _field("Ethernet reset action", action, BYTE))

    # The calls themselves

    def _pc_reset(self, enable: int, pulse_ms: int) -> PcReset:
        reply = ctypes.c_int32()
        self._call("WD_EnableDisablePcReset", enable, _field("PC reset value", pulse_ms, WORD), reply)
        return PcReset(reply.value)

    @staticmethod
    def _int32s(count: int) -> List[ctypes.c_int32]:
        return [ctypes.c_int32() for _ in range(count)]

    def _call(self, function: str, *arguments: Any) -> None:
        """One board call on the open handle; ctypes passes each c_int32 by reference."""
        passed: Sequence[Any] = [ctypes.byref(argument) if isinstance(argument, ctypes.c_int32) else argument
                                 for argument in arguments]
        self._check(function, getattr(self._lib, function)(self._handle, *passed))

    def _check(self, function: str, status: int) -> None:
        if status != OK:
            raise self._error(function, status)

    def _error(self, function: str, status: int) -> TarvikError:
        error_text, info_text = self._texts()
        return error_for(function, status, error_text, info_text)

    def _texts(self) -> Tuple[str, str]:
        error = ctypes.create_string_buffer(MESSAGE_SIZE)
        info = ctypes.create_string_buffer(MESSAGE_SIZE)
        self._lib.WD_GetErrorInfoMsg(error, info)
        # One of the library's texts ends in a line feed of its own.
        return (error.value.decode(errors="replace").rstrip("\n"), info.value.decode(errors="replace").rstrip("\n"))
