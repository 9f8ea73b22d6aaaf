/*
 * Runs the board commands as calls of WD_ exports on the session's handle. Unsigned arguments
 * become the int32_t the exports take, outputs land in locals that start at zero, and the status
 * goes to check(), which throws before anything is returned, so a caller gets a complete result or
 * a BoardError. No state is kept between calls here. Where one export both reads and writes a
 * setting, an empty optional reads, a value writes, and either way the export's output is
 * returned.
 */
#include "board_operations.h"

namespace tarvikctl {
namespace {

// The parsers have already held every value to its field, so it fits an int32_t as it is.
std::int32_t arg(std::uint32_t value) {
  return static_cast<std::int32_t>(value);
}

// The direction depends on whether a new value was given, not on the number, so a new value of 0
// is still written.
std::int32_t get_set(bool write) {
  return write ? WD_GETSET_WRITE : WD_GETSET_READ;
}

}  // namespace

DeviceInfo read_device_info(BoardSession& board) {
  DeviceInfo info;
  check(WD_GetDeviceInfo(board.handle(), &info.flags_a, &info.info_byte, &info.info_word, &info.info_signed_word,
                         &info.flags_b),
        "WD_GetDeviceInfo");
  // Reached only when the first export returned WD_OK; if either call fails, the partly filled
  // info is dropped with the exception.
  check(WD_GetMacAddress(board.handle(), info.mac.data()), "WD_GetMacAddress");
  return info;
}

TempTickle read_temp_tickle(BoardSession& board) {
  TempTickle reading;
  std::int32_t tickle = 0;
  check(WD_GetTempTickle(board.handle(), &reading.temperature, &tickle, &reading.extra), "WD_GetTempTickle");
  // The export fills an integer while the struct holds a bool, hence the local; any nonzero value
  // counts as true.
  reading.tickle = tickle != 0;
  return reading;
}

WatchdogTimes read_watchdog_times(BoardSession& board) {
  WatchdogTimes times{};
  // The export wants four separate pointers, and data() is the address of element 0, so the array
  // keeps the export's output order.
  check(WD_GetWdogTimes(board.handle(), times.data(), &times[1], &times[2], &times[3]), "WD_GetWdogTimes");
  return times;
}

// With all three values 0 the request carries the same bytes as a read, as times_write_reads() in
// board_model.h tells, so zeros are not stored this way.
void write_watchdog_times(BoardSession& board, std::uint32_t time1, std::uint32_t time2, std::uint32_t flags) {
  check(WD_SetWdogTimes(board.handle(), arg(time1), arg(time2), arg(flags)), "WD_SetWdogTimes");
}

void enable_watchdog(BoardSession& board, bool enable) {
  check(WD_EnableDisable(board.handle(), enable ? WD_ENABLE : WD_DISABLE), "WD_EnableDisable");
}

PowerOnDelays read_power_on_delays(BoardSession& board) {
  PowerOnDelays delays{};
  check(WD_GetPowerOnDlyTimes(board.handle(), delays.data(), &delays[1]), "WD_GetPowerOnDlyTimes");
  return delays;
}

bool write_power_on_delays(BoardSession& board, std::uint32_t delay1, std::uint32_t delay2, std::uint32_t flags) {
  // The library only ever sets this flag, so it starts at 0 for a definite answer.
  std::int32_t confirmed = 0;
  check(WD_SetPowerOnDlyTimes(board.handle(), arg(delay1), arg(delay2), arg(flags), &confirmed),
        "WD_SetPowerOnDlyTimes");
  // False means that the call succeeded without a confirmation; a failed call has already thrown.
  return confirmed != 0;
}

std::int32_t read_reset_count(BoardSession& board, std::uint32_t option) {
  std::int32_t count = 0;
  check(WD_GetResetCount(board.handle(), arg(option), &count), "WD_GetResetCount");
  return count;
}

// The value is sent when disabling as well as when enabling.
std::int32_t set_pc_reset(BoardSession& board, bool enable, std::uint32_t value) {
  std::int32_t reply = 0;
  check(WD_EnableDisablePcReset(board.handle(), enable ? WD_ENABLE : WD_DISABLE, arg(value), &reply),
        "WD_EnableDisablePcReset");
  return reply;
}

Inputs read_inputs(BoardSession& board, std::uint32_t select) {
  Inputs inputs;
  // Here the input comes last, after the output pointers, unlike in the reset count and IP address
  // reads.
  check(WD_GetAnalogDigitalIn(board.handle(), &inputs.analog, &inputs.digital, arg(select)), "WD_GetAnalogDigitalIn");
  return inputs;
}

std::int32_t drive_relay(BoardSession& board, std::uint32_t request) {
  std::int32_t reply = 0;
  check(WD_GetSetAuxRelay(board.handle(), arg(request), &reply), "WD_GetSetAuxRelay");
  return reply;
}

BuzzerState read_buzzer(BoardSession& board) {
  BuzzerState state{};
  check(WD_GetBuzzer(board.handle(), state.data(), &state[1]), "WD_GetBuzzer");
  return state;
}

// A byte0 that is not the on, off or beep mode is taken as a read by the board, see
// buzzer_write_reads().
void write_buzzer(BoardSession& board, std::uint32_t byte0, std::uint32_t byte1, std::uint32_t byte2) {
  check(WD_SetBuzzer(board.handle(), arg(byte0), arg(byte1), arg(byte2)), "WD_SetBuzzer");
}

// Takes and returns the stored bits, not degrees: -3 degrees goes in as 0x1D (29), and
// temp_offset_degrees() turns 29 back into 29 - 32 = -3.
std::int32_t temp_offset(BoardSession& board, std::optional<std::uint32_t> new_offset) {
  std::int32_t offset = 0;
  check(WD_GetSetNvTempOffset(board.handle(), get_set(new_offset.has_value()), arg(new_offset.value_or(0)), &offset),
        "WD_GetSetNvTempOffset");
  return offset;
}

std::int32_t relay_pulse(BoardSession& board, std::optional<std::uint32_t> new_pulse) {
  std::int32_t pulse = 0;
  check(WD_GetSetNvRelayPulse(board.handle(), get_set(new_pulse.has_value()), arg(new_pulse.value_or(0)), &pulse),
        "WD_GetSetNvRelayPulse");
  return pulse;
}

EightBytes user_code(BoardSession& board, const std::optional<EightBytes>& new_code) {
  // The export takes an input pointer for reads too, so a read passes eight zero bytes; the result
  // goes to a separate buffer, which leaves the caller's value as it was.
  const EightBytes sent = new_code.value_or(EightBytes{});
  EightBytes code{};
  check(WD_GetSetNvUsbUserCode(board.handle(), get_set(new_code.has_value()), sent.data(), code.data()),
        "WD_GetSetNvUsbUserCode");
  return code;
}

UsbSuspendState usb_suspend(BoardSession& board, std::optional<std::uint32_t> new_mode) {
  UsbSuspendState state{};
  check(WD_GetSetUsbSuspendMode(board.handle(), get_set(new_mode.has_value()), arg(new_mode.value_or(0)), state.data(),
                                &state[1]),
        "WD_GetSetUsbSuspendMode");
  return state;
}

// Works as user_code() does: eight zero bytes given as a new value are written, while an empty
// optional reads.
EightBytes ether_allowed(BoardSession& board, const std::optional<EightBytes>& new_allowed) {
  const EightBytes sent = new_allowed.value_or(EightBytes{});
  EightBytes allowed{};
  check(WD_GetSetEtherAllowed(board.handle(), get_set(new_allowed.has_value()), sent.data(), allowed.data()),
        "WD_GetSetEtherAllowed");
  return allowed;
}

IpAddresses read_ip_addresses(BoardSession& board, std::uint32_t selector) {
  IpAddresses addresses{};
  check(WD_GetIpAddresses(board.handle(), arg(selector), addresses[0].data(), addresses[1].data(), addresses[2].data(),
                          0),
        "WD_GetIpAddresses");
  return addresses;
}

// To store addresses the selector must have the WD_IP_SELECTOR_READ bit clear; with it set the
// board is asked for its addresses, and this function returns none.
void write_ip_addresses(BoardSession& board, std::uint32_t selector, const IpAddresses& addresses) {
  check(WD_SetIpAddresses(board.handle(), arg(selector), addresses[0].data(), addresses[1].data(), addresses[2].data(),
                          0),
        "WD_SetIpAddresses");
}

std::int32_t udp_port(BoardSession& board, std::optional<std::uint32_t> new_port) {
  std::int32_t port = 0;
  check(WD_GetSetNvUdpPortNum(board.handle(), get_set(new_port.has_value()), arg(new_port.value_or(0)), &port),
        "WD_GetSetNvUdpPortNum");
  return port;
}

void reset_ethernet(BoardSession& board, std::uint32_t action) {
  check(WD_ResetRebootEthernet(board.handle(), arg(action)), "WD_ResetRebootEthernet");
}

}  // namespace tarvikctl
