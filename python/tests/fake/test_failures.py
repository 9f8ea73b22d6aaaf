"""Each failure path of the module: the exception's class by culprit, the status number and
name, both library texts, and what happens to the connection."""
import pytest

import tarvik

from fake_provider import CLOSE, GET_LIBRARY_VERSION, OPEN_EX, READ, SET_BAUD_RATE, WRITE, Fake, reply

TEMPERATURE = reply(bytes([30, 1, 0, 10]))


@pytest.fixture(autouse=True)
def fresh(fake: Fake) -> None:
    fake.reset()


def open_error(fake: Fake) -> tarvik.TarvikError:
    with pytest.raises(tarvik.TarvikError) as caught:
        tarvik.Board().open()
    return caught.value


def test_no_board_is_the_device_s_fault(fake: Fake) -> None:
    fake.lib.fake_d2xx_set_description(None)
    error = open_error(fake)
    assert isinstance(error, tarvik.DeviceError)
    assert (error.function, error.status, error.name) == ("WD_Open", 3, "WD_ERR_NOT_FOUND")
    assert 'No board with description "TarvikDevice"' in error.error_text
    assert error.info_text.startswith("D2xx Dll Version = 0x")
    assert "WD_ERR_NOT_FOUND (3)" in str(error)


@pytest.mark.parametrize("setup, status, name", [
    (lambda fake: fake.fail(GET_LIBRARY_VERSION), 1, "WD_ERR_NO_DRIVER"),
    (lambda fake: fake.lib.fake_d2xx_set_library_version(0x00030111), 2, "WD_ERR_DRIVER_TOO_OLD"),
    (lambda fake: fake.fail(OPEN_EX), 4, "WD_ERR_OPEN_FAILED"),
])
def test_a_driver_failure_at_open_is_the_driver_s_fault(fake: Fake, setup: object, status: int, name: str) -> None:
    setup(fake)  # type: ignore[operator]
    error = open_error(fake)
    assert isinstance(error, tarvik.DriverError)
    assert (error.status, error.name, error.culprit) == (status, name, "driver")
    assert error.error_text


def test_a_failed_line_setup_closes_the_bridge_it_opened(fake: Fake) -> None:
    fake.fail(SET_BAUD_RATE)
    error = open_error(fake)
    assert isinstance(error, tarvik.DriverError)
    assert (error.status, error.error_text) == (6, "FATAL - failed on Comm Parameter Init")
    assert fake.open_handle() == 0


@pytest.mark.parametrize("scripted, status, culprit, error_text", [
    (None, 8, tarvik.DeviceError, "WD Read Count Fail - RxCount = 0"),
    (TEMPERATURE[:-1] + bytes([TEMPERATURE[-1] ^ 0xFF]), 10, tarvik.DeviceError,
     "** ERROR ** in TarvikBuffTxRX() - CheckSum Error"),
    (bytes([1, 1, 0xF0, 0xFA]), 11, tarvik.DeviceError, "WD board says our CSum was Invalid"),
    (bytes([1, 1, 0xF1, 0xF9]), 12, tarvik.DeviceError, "Invalid command - WD may need newer firmware"),
])
def test_a_bad_answer_is_the_device_s_fault(fake: Fake, board: tarvik.Board, scripted: bytes, status: int,
                                            culprit: "type[tarvik.TarvikError]", error_text: str) -> None:
    if scripted is not None:
        fake.queue_reply(scripted)
    with pytest.raises(culprit) as caught:
        board.temp()
    assert (caught.value.function, caught.value.status) == ("WD_GetTempTickle", status)
    assert caught.value.error_text == error_text


def test_a_failed_read_call_is_the_driver_s_fault(fake: Fake, board: tarvik.Board) -> None:
    fake.queue_reply(TEMPERATURE)
    fake.fail_next(READ)
    with pytest.raises(tarvik.DriverError) as caught:
        board.temp()
    assert caught.value.name == "WD_ERR_READ"
    assert caught.value.error_text == "WD Read Fail - Extended FT Code = 4"


def test_a_failed_write_is_the_driver_s_fault(fake: Fake, board: tarvik.Board) -> None:
    fake.fail_next(WRITE)
    with pytest.raises(tarvik.DriverError) as caught:
        board.watchdog_enable()
    assert (caught.value.status, caught.value.error_text) == (9, "WD Write Fail - Extended FT Code = 4")


def test_an_info_record_of_another_format_is_the_device_s_fault(fake: Fake, board: tarvik.Board) -> None:
    fake.queue_reply(reply(bytes([2]) + bytes(59)))
    with pytest.raises(tarvik.DeviceError) as caught:
        board.info()
    assert (caught.value.status, caught.value.error_text, caught.value.info_text) == (13, "", "")


def test_a_call_after_close_is_the_caller_s_fault(fake: Fake) -> None:
    board = tarvik.Board().open()
    board.close()
    with pytest.raises(tarvik.CallerError) as caught:
        board.temp()
    assert (caught.value.status, caught.value.name) == (5, "WD_ERR_BAD_HANDLE")


def test_a_failed_close_at_the_end_of_with_is_raised(fake: Fake) -> None:
    with pytest.raises(tarvik.DriverError) as caught:
        with tarvik.Board():
            fake.fail(CLOSE)
    assert (caught.value.function, caught.value.status, caught.value.name) == ("WD_Close", -1, "WD_CLOSE_FAILED")


def test_the_exception_inside_with_wins_over_a_failed_close(fake: Fake) -> None:
    with pytest.raises(tarvik.DeviceError):
        with tarvik.Board() as board:
            fake.fail(CLOSE)
            board.temp()


def test_a_refused_value_sends_nothing(fake: Fake, board: tarvik.Board) -> None:
    before = fake.call_count()
    with pytest.raises(ValueError, match="UDP port: 65536 is out of range"):
        board.udp_port(65536)
    assert fake.call_count() == before


def test_a_scripted_reply_is_decoded(fake: Fake, board: tarvik.Board) -> None:
    fake.queue_reply(TEMPERATURE)
    assert board.temp() == tarvik.Temperature(30, True, 10)
