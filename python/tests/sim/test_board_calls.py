"""Every board call through the module, our Linux provider and the simulator, read against the
simulated board's defaults and read back after each write."""
from ipaddress import IPv4Address

import pytest

import tarvik

DEFAULT_MAC = "02:54:52:56:4b:01"


def test_version_gives_the_library_and_the_driver_version(board: tarvik.Board) -> None:
    versions = board.version()
    assert versions.library_version == 0x00010300
    assert versions.library_version_text == "01.03.00"
    assert versions.driver_version_line.startswith("D2xx Dll Version = 0x")


def test_info_decodes_the_record_and_the_mac(board: tarvik.Board) -> None:
    # PC reset on, watchdog off, as the board starts.
    assert board.info() == tarvik.DeviceInfo(0x25, 5, 1234, -200, 0x62, DEFAULT_MAC)


def test_temp_reads_the_sensor(board: tarvik.Board) -> None:
    reading = board.temp()
    assert 28 <= reading.temperature_c <= 32
    assert isinstance(reading.tickle, bool)
    assert 0 <= reading.extra_ms <= 65535


def test_watchdog_times_are_set_and_read_back(board: tarvik.Board) -> None:
    before = board.watchdog_get()
    assert (before.timeout_s, before.rearm_s, before.countdown_s) == (60, 30, 0)
    board.watchdog_set(120, 45, flags=3)
    times = board.watchdog_get()
    assert (times.timeout_s, times.rearm_s, times.countdown_s) == (120, 45, 0)


def test_watchdog_enable_starts_the_countdown_and_disable_stops_it(board: tarvik.Board) -> None:
    board.watchdog_enable()
    assert board.watchdog_get().countdown_s > 0
    assert board.info().flags_b & 0x10
    board.watchdog_disable()
    assert board.watchdog_get().countdown_s == 0


def test_power_on_delays_are_set_confirmed_and_read_back(board: tarvik.Board) -> None:
    assert board.power_on_delay_get() == tarvik.PowerOnDelays(10, 5)
    assert board.power_on_delay_set(20, 7, flags=1) is True
    assert board.power_on_delay_set(21, 8) is False
    assert board.power_on_delay_get() == tarvik.PowerOnDelays(21, 8)


def test_pc_reset_answers_the_pulse_and_switches_the_flag(board: tarvik.Board) -> None:
    assert board.pc_reset_disable() == tarvik.PcReset(200)
    assert not board.info().flags_b & 0x40
    assert board.pc_reset_enable(500) == tarvik.PcReset(500)
    assert board.info().flags_b & 0x40


def test_reset_count_starts_at_zero(board: tarvik.Board) -> None:
    assert board.reset_count() == 0
    assert board.reset_count(option=1) == 0


@pytest.mark.parametrize("select, analog", [(0, 0x80), (1, 0x40), (2, 0xC8), (3, 0x10)])
def test_inputs_read_the_selected_analog_input(board: tarvik.Board, select: int, analog: int) -> None:
    assert board.inputs(select) == tarvik.Inputs(analog, 0xA4)


def test_relay_is_switched_and_shows_in_the_inputs(board: tarvik.Board) -> None:
    assert board.relay(1) == 1
    assert board.inputs().digital & 0x01
    assert board.relay(0) == 0


def test_buzzer_is_set_and_read_back(board: tarvik.Board) -> None:
    assert board.buzzer_get().mode == 2
    board.buzzer_set(3, on_time_10ms=25, off_time_10ms=50)
    assert board.buzzer_get() == tarvik.Buzzer(3, 25)


def test_temp_offset_is_stored(board: tarvik.Board) -> None:
    assert board.temp_offset() == 0
    assert board.temp_offset(3) == 3
    assert board.temp_offset() == 3


def test_relay_pulse_is_stored(board: tarvik.Board) -> None:
    assert board.relay_pulse() == tarvik.RelayPulse(5)
    assert board.relay_pulse(12) == tarvik.RelayPulse(12)
    assert board.relay_pulse() == tarvik.RelayPulse(12)


def test_user_code_is_stored(board: tarvik.Board) -> None:
    assert board.user_code() == b"TARVIK01"
    assert board.user_code(b"\x00\x01\x02\x03\x04\x05\x06\xff") == b"\x00\x01\x02\x03\x04\x05\x06\xff"
    assert board.user_code() == b"\x00\x01\x02\x03\x04\x05\x06\xff"


def test_usb_suspend_mode_is_stored_with_the_one_before(board: tarvik.Board) -> None:
    assert board.usb_suspend() == tarvik.UsbSuspend(0, 0)
    assert board.usb_suspend(2) == tarvik.UsbSuspend(2, 0)
    assert board.usb_suspend() == tarvik.UsbSuspend(2, 2)


def test_ether_allowed_comes_back_in_buffer_order(board: tarvik.Board) -> None:
    assert board.ether_allowed() == bytes(8)
    assert board.ether_allowed(bytes(range(1, 9))) == bytes(range(1, 9))
    assert board.ether_allowed() == bytes(range(1, 9))


def test_ip_addresses_of_both_sets(board: tarvik.Board) -> None:
    assert board.ip_get(1) == tarvik.IpAddresses(IPv4Address("192.168.1.10"), IPv4Address("0.0.0.0"),
                                                 IPv4Address("0.0.0.0"))
    assert board.ip_get(0).address2 == IPv4Address("255.255.255.0")
    board.ip_set("10.0.0.2", "255.0.0.0", IPv4Address("10.0.0.1"), selector=0)
    assert board.ip_get(0) == tarvik.IpAddresses(IPv4Address("10.0.0.2"), IPv4Address("255.0.0.0"),
                                                 IPv4Address("10.0.0.1"))
    assert board.ip_get(1).address1 == IPv4Address("192.168.1.10")


def test_udp_port_is_stored(board: tarvik.Board) -> None:
    assert board.udp_port() == 5050
    assert board.udp_port(65535) == 65535
    assert board.udp_port() == 65535


def test_ether_reset_is_accepted(board: tarvik.Board) -> None:
    board.ether_reset()
    board.ether_reset(action=2)


def test_status_gathers_every_reading(board: tarvik.Board) -> None:
    status = board.status()
    assert status.info.mac == DEFAULT_MAC
    assert status.power_on_delays == tarvik.PowerOnDelays(10, 5)
    assert status.ip_addresses_set0.address1 == IPv4Address("192.168.1.50")
    assert status.udp_port == 5050


@pytest.mark.parametrize("call", [
    lambda board: board.watchdog_set(65536, 0),
    lambda board: board.udp_port(-1),
    lambda board: board.temp_offset(32),
    lambda board: board.user_code(b"short"),
    lambda board: board.ip_set("1.2.3.4", "1.2.3.4", "1.2.3.400"),
])
def test_a_value_that_does_not_fit_its_field_is_refused(board: tarvik.Board, call: object) -> None:
    with pytest.raises(ValueError):
        call(board)  # type: ignore[operator]
