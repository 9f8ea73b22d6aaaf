"""What the board answers, one small record per reading. Units are in the field names: _s
seconds, _ms milliseconds, _100ms and _10ms tenths and hundredths of a second, _c degrees
Celsius; a field without a unit is a plain number or a byte of flags."""
from __future__ import annotations

from dataclasses import dataclass
from ipaddress import IPv4Address


@dataclass(frozen=True)
class Versions:
    """The library's version (0x00010300 is 01.03.00) and the D2XX library's version line."""

    library_version: int
    driver_version_line: str

    @property
    def library_version_text(self) -> str:
        """The library version as 01.03.00."""
        value = self.library_version
        return f"{value >> 16 & 0xFF:02X}.{value >> 8 & 0xFF:02X}.{value & 0xFF:02X}"


@dataclass(frozen=True)
class DeviceInfo:
    """Fields of the device info record, and the board's MAC address (02:54:52:56:4b:01)."""

    flags_a: int
    info_byte: int
    info_word: int
    info_signed_word: int
    flags_b: int
    mac: str


@dataclass(frozen=True)
class Temperature:
    """The temperature, whether the watchdog was tickled, and the extra value (ms)."""

    temperature_c: int
    tickle: bool
    extra_ms: int


@dataclass(frozen=True)
class WatchdogTimes:
    """The time-out and re-arm time, the seconds left on the countdown, and the uptime."""

    timeout_s: int
    rearm_s: int
    countdown_s: int
    uptime_s: int


@dataclass(frozen=True)
class PowerOnDelays:
    """The two power-on delay times."""

    delay1_s: int
    delay2_s: int


@dataclass(frozen=True)
class PcReset:
    """The reset pulse length the board answers with."""

    pulse_ms: int


@dataclass(frozen=True)
class Inputs:
    """The analog input's value and the digital inputs' bits."""

    analog: int
    digital: int


@dataclass(frozen=True)
class Buzzer:
    """The buzzer's mode (1 on, 2 off, 3 beeping) and its stored on-time."""

    mode: int
    on_time_10ms: int


@dataclass(frozen=True)
class RelayPulse:
    """The stored length of a relay pulse."""

    pulse_100ms: int


@dataclass(frozen=True)
class UsbSuspend:
    """The USB suspend mode, and the mode before this request."""

    mode: int
    previous_mode: int


@dataclass(frozen=True)
class IpAddresses:
    """The three IPv4 addresses of one set."""

    address1: IPv4Address
    address2: IPv4Address
    address3: IPv4Address


@dataclass(frozen=True)
class Status:
    """Everything that can be read without changing the board, as tarvikctl status shows it."""

    versions: Versions
    info: DeviceInfo
    temperature: Temperature
    watchdog: WatchdogTimes
    power_on_delays: PowerOnDelays
    reset_count: int
    inputs: Inputs
    buzzer: Buzzer
    temp_offset: int
    relay_pulse: RelayPulse
    user_code: bytes
    usb_suspend: UsbSuspend
    ip_addresses_set1: IpAddresses
    ip_addresses_set0: IpAddresses
    udp_port: int
    ether_allowed: bytes
