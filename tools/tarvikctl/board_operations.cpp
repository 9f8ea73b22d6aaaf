#include "board_operations.h"

namespace tarvikctl {
namespace {

using nlohmann::json;

// The parsers have already held every value to its field, so it fits an int32_t as it is.
std::int32_t arg(std::uint32_t value) {
  return static_cast<std::int32_t>(value);
}

std::int32_t get_set(bool write) {
  return write ? WD_GETSET_WRITE : WD_GETSET_READ;
}

// Outputs have the kinds of the call's table entry, checked by whichever backend gave them.
std::int32_t integer(const json& outputs, std::size_t index) {
  return outputs.at(index).get<std::int32_t>();
}

template <std::size_t N>
std::array<std::uint8_t, N> bytes(const json& outputs, std::size_t index) {
  std::array<std::uint8_t, N> buffer{};
  for (std::size_t i = 0; i < N; ++i) buffer[i] = outputs.at(index).at(i).get<std::uint8_t>();
  return buffer;
}

template <std::size_t N>
json bytes_value(const std::array<std::uint8_t, N>& buffer) {
  return json(std::vector<int>(buffer.begin(), buffer.end()));
}

}  // namespace

DeviceInfo read_device_info(BoardSession& board) {
  const json fields = board.call("WD_GetDeviceInfo", json::array());
  const json mac = board.call("WD_GetMacAddress", json::array());
  return {integer(fields, 0), integer(fields, 1), integer(fields, 2),
          integer(fields, 3), integer(fields, 4), bytes<6>(mac, 0)};
}

TempTickle read_temp_tickle(BoardSession& board) {
  const json outputs = board.call("WD_GetTempTickle", json::array());
  return {integer(outputs, 0), integer(outputs, 1) != 0, integer(outputs, 2)};
}

WatchdogTimes read_watchdog_times(BoardSession& board) {
  const json outputs = board.call("WD_GetWdogTimes", json::array());
  return {integer(outputs, 0), integer(outputs, 1), integer(outputs, 2), integer(outputs, 3)};
}

void write_watchdog_times(BoardSession& board, std::uint32_t time1, std::uint32_t time2, std::uint32_t flags) {
  board.call("WD_SetWdogTimes", json::array({arg(time1), arg(time2), arg(flags)}));
}

void enable_watchdog(BoardSession& board, bool enable) {
  board.call("WD_EnableDisable", json::array({enable ? WD_ENABLE : WD_DISABLE}));
}

PowerOnDelays read_power_on_delays(BoardSession& board) {
  const json outputs = board.call("WD_GetPowerOnDlyTimes", json::array());
  return {integer(outputs, 0), integer(outputs, 1)};
}

bool write_power_on_delays(BoardSession& board, std::uint32_t delay1, std::uint32_t delay2, std::uint32_t flags) {
  return integer(board.call("WD_SetPowerOnDlyTimes", json::array({arg(delay1), arg(delay2), arg(flags)})), 0) != 0;
}

std::int32_t read_reset_count(BoardSession& board, std::uint32_t option) {
  return integer(board.call("WD_GetResetCount", json::array({arg(option)})), 0);
}

std::int32_t set_pc_reset(BoardSession& board, bool enable, std::uint32_t value) {
  return integer(board.call("WD_EnableDisablePcReset", json::array({enable ? WD_ENABLE : WD_DISABLE, arg(value)})), 0);
}

Inputs read_inputs(BoardSession& board, std::uint32_t select) {
  const json outputs = board.call("WD_GetAnalogDigitalIn", json::array({arg(select)}));
  return {integer(outputs, 0), integer(outputs, 1)};
}

std::int32_t drive_relay(BoardSession& board, std::uint32_t request) {
  return integer(board.call("WD_GetSetAuxRelay", json::array({arg(request)})), 0);
}

BuzzerState read_buzzer(BoardSession& board) {
  const json outputs = board.call("WD_GetBuzzer", json::array());
  return {integer(outputs, 0), integer(outputs, 1)};
}

void write_buzzer(BoardSession& board, std::uint32_t byte0, std::uint32_t byte1, std::uint32_t byte2) {
  board.call("WD_SetBuzzer", json::array({arg(byte0), arg(byte1), arg(byte2)}));
}

std::int32_t temp_offset(BoardSession& board, std::optional<std::uint32_t> new_offset) {
  return integer(
      board.call("WD_GetSetNvTempOffset", json::array({get_set(new_offset.has_value()), arg(new_offset.value_or(0))})),
      0);
}

std::int32_t relay_pulse(BoardSession& board, std::optional<std::uint32_t> new_pulse) {
  return integer(
      board.call("WD_GetSetNvRelayPulse", json::array({get_set(new_pulse.has_value()), arg(new_pulse.value_or(0))})),
      0);
}

EightBytes user_code(BoardSession& board, const std::optional<EightBytes>& new_code) {
  const json sent = bytes_value(new_code.value_or(EightBytes{}));
  return bytes<8>(board.call("WD_GetSetNvUsbUserCode", json::array({get_set(new_code.has_value()), sent})), 0);
}

UsbSuspendState usb_suspend(BoardSession& board, std::optional<std::uint32_t> new_mode) {
  const json outputs =
      board.call("WD_GetSetUsbSuspendMode", json::array({get_set(new_mode.has_value()), arg(new_mode.value_or(0))}));
  return {integer(outputs, 0), integer(outputs, 1)};
}

EightBytes ether_allowed(BoardSession& board, const std::optional<EightBytes>& new_allowed) {
  const json sent = bytes_value(new_allowed.value_or(EightBytes{}));
  return bytes<8>(board.call("WD_GetSetEtherAllowed", json::array({get_set(new_allowed.has_value()), sent})), 0);
}

IpAddresses read_ip_addresses(BoardSession& board, std::uint32_t selector) {
  // The last argument is reserved: the library never reads it.
  const json outputs = board.call("WD_GetIpAddresses", json::array({arg(selector), 0}));
  return {bytes<4>(outputs, 0), bytes<4>(outputs, 1), bytes<4>(outputs, 2)};
}

void write_ip_addresses(BoardSession& board, std::uint32_t selector, const IpAddresses& addresses) {
  board.call("WD_SetIpAddresses", json::array({arg(selector), bytes_value(addresses[0]), bytes_value(addresses[1]),
                                               bytes_value(addresses[2]), 0}));
}

std::int32_t udp_port(BoardSession& board, std::optional<std::uint32_t> new_port) {
  return integer(
      board.call("WD_GetSetNvUdpPortNum", json::array({get_set(new_port.has_value()), arg(new_port.value_or(0))})), 0);
}

void reset_ethernet(BoardSession& board, std::uint32_t action) {
  board.call("WD_ResetRebootEthernet", json::array({arg(action)}));
}

}  // namespace tarvikctl
