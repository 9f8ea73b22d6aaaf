/*
 * Carries a board call given as a name and JSON arguments to the library export, and its outputs
 * back as a JSON array. A table row ties the name to the kinds of its inputs and outputs, a test
 * for whether given arguments only read, and a function that calls the export. The order needed is
 * find_board_call, then check_values on the arguments, then the row's two functions, because those
 * index and convert the arguments without checking them. The table is the one thing shared between
 * calls, and it is const.
 */
#include "board_calls.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace tarvik::control {
namespace {

using nlohmann::json;
using K = ValueKind;

// The index must exist and the number must fit: operator[] on a const json does not check bounds,
// and get() would cut a larger number down silently.
std::int32_t integer(const json& args, std::size_t index) {
  return args[index].get<std::int32_t>();
}

// N has to match the kind in the call's table row, as bytes<8> does EightBytes: a longer N would
// index past the end of the array.
template <std::size_t N>
std::array<std::uint8_t, N> bytes(const json& args, std::size_t index) {
  std::array<std::uint8_t, N> buffer{};
  for (std::size_t i = 0; i < N; ++i) buffer[i] = args[index][i].get<std::uint8_t>();
  return buffer;
}

// The bytes become JSON numbers, so {10, 255} gives [10, 255].
template <std::size_t N>
json bytes_value(const std::array<std::uint8_t, N>& buffer) {
  return json(std::vector<int>(buffer.begin(), buffer.end()));
}

// Which requests leave the board as it was, as the board's firmware takes each request byte
// (include/tarvik_int.h); every argument is in its field's range here.
bool always_reads(const json&) {
  return true;
}
// For calls where no argument value counts as a read, so an earlier answer may not stand in for
// sending the request.
bool never_only_reads(const json&) {
  return false;
}
// A getSet of 0 reads; the new value sent beside it is ignored.
bool get_set_reads(const json& args) {
  return integer(args, 0) == WD_GETSET_READ;
}
// Both times and the flags 0 are the read's request.
bool all_zero_reads(const json& args) {
  // Delays of [0, 0, 0] read; [0, 30, 0] stores, since one value that is not 0 is enough.
  return std::all_of(args.begin(), args.end(), [](const json& value) { return value.get<std::int32_t>() == 0; });
}
// Option 1 reads the reset count and then clears it.
bool reset_count_reads(const json& args) {
  return integer(args, 0) != WD_RESET_COUNT_CLEAR;
}
// Only 0 and 1 switch the PC reset (and may set its pulse); any other byte only reads.
bool pc_reset_reads(const json& args) {
  return integer(args, 0) != WD_DISABLE && integer(args, 0) != WD_ENABLE;
}
// Off, on and pulse drive the relay; any other byte only reads.
bool aux_relay_reads(const json& args) {
  return integer(args, 0) != WD_RELAY_OFF && integer(args, 0) != WD_RELAY_ON && integer(args, 0) != WD_RELAY_PULSE;
}
// On, off and beep set the mode and both times; any other mode byte only reads.
bool buzzer_reads(const json& args) {
  return integer(args, 0) != WD_BUZZER_ON && integer(args, 0) != WD_BUZZER_OFF && integer(args, 0) != WD_BUZZER_BEEP;
}
// A selector with bit 7 set is the read's request.
bool ip_selector_reads(const json& args) {
  // Selector 129 (0x81) has bit 7 set and reads; selector 1 stores.
  return (integer(args, 0) & WD_IP_SELECTOR_READ) != 0;
}

WD_STATUS device_info(WD_HANDLE board, const json&, json& outputs) {
  // The two flags outputs receive bits by OR: they start clear.
  std::int32_t flags_a = 0;
  std::int32_t info_byte = 0;
  std::int32_t info_word = 0;
  std::int32_t info_signed_word = 0;
  std::int32_t flags_b = 0;
  const WD_STATUS status = WD_GetDeviceInfo(board, &flags_a, &info_byte, &info_word, &info_signed_word, &flags_b);
  // The order is the export's own, which puts the second flags output last and not beside the
  // first.
  if (status == WD_OK) outputs = json::array({flags_a, info_byte, info_word, info_signed_word, flags_b});
  return status;
}

WD_STATUS mac_address(WD_HANDLE board, const json&, json& outputs) {
  std::array<std::uint8_t, 6> mac{};
  const WD_STATUS status = WD_GetMacAddress(board, mac.data());
  // The buffer is one output, so it is nested: an array holding one array of six numbers.
  if (status == WD_OK) outputs = json::array({bytes_value(mac)});
  return status;
}

WD_STATUS temp_tickle(WD_HANDLE board, const json&, json& outputs) {
  std::int32_t temperature = 0;
  std::int32_t tickle = 0;
  std::int32_t extra = 0;
  const WD_STATUS status = WD_GetTempTickle(board, &temperature, &tickle, &extra);
  if (status == WD_OK) outputs = json::array({temperature, tickle, extra});
  return status;
}

// Three zeros are sent through this same setter, but the board takes them as a read, which is why
// the table pairs it with all_zero_reads.
WD_STATUS set_power_on_delays(WD_HANDLE board, const json& args, json& outputs) {
  // The library only ever sets this flag, so it starts at 0 for a definite answer.
  std::int32_t confirmed = 0;
  const WD_STATUS status =
      WD_SetPowerOnDlyTimes(board, integer(args, 0), integer(args, 1), integer(args, 2), &confirmed);
  if (status == WD_OK) outputs = json::array({confirmed});
  return status;
}

WD_STATUS get_power_on_delays(WD_HANDLE board, const json&, json& outputs) {
  std::int32_t delay1 = 0;
  std::int32_t delay2 = 0;
  const WD_STATUS status = WD_GetPowerOnDlyTimes(board, &delay1, &delay2);
  if (status == WD_OK) outputs = json::array({delay1, delay2});
  return status;
}

WD_STATUS set_watchdog_times(WD_HANDLE board, const json& args, json& outputs) {
  const WD_STATUS status = WD_SetWdogTimes(board, integer(args, 0), integer(args, 1), integer(args, 2));
  // An empty array and not null: check_values refuses anything that is not an array, even for a
  // call without outputs.
  if (status == WD_OK) outputs = json::array();
  return status;
}

WD_STATUS get_watchdog_times(WD_HANDLE board, const json&, json& outputs) {
  // In the order of the library's reply: time-out, re-arm time, countdown left and board up time.
  std::int32_t times[4] = {};
  const WD_STATUS status = WD_GetWdogTimes(board, &times[0], &times[1], &times[2], &times[3]);
  if (status == WD_OK) outputs = json::array({times[0], times[1], times[2], times[3]});
  return status;
}

WD_STATUS enable_watchdog(WD_HANDLE board, const json& args, json& outputs) {
  const WD_STATUS status = WD_EnableDisable(board, integer(args, 0));
  if (status == WD_OK) outputs = json::array();
  return status;
}

// With the clearing option the count handed back is the one from before the clear, so repeating
// the request can give a different answer.
WD_STATUS reset_count(WD_HANDLE board, const json& args, json& outputs) {
  std::int32_t count = 0;
  const WD_STATUS status = WD_GetResetCount(board, integer(args, 0), &count);
  if (status == WD_OK) outputs = json::array({count});
  return status;
}

// The second argument is passed on whatever the first byte is, so a request that only reads still
// has to carry it.
WD_STATUS pc_reset(WD_HANDLE board, const json& args, json& outputs) {
  std::int32_t value = 0;
  const WD_STATUS status = WD_EnableDisablePcReset(board, integer(args, 0), integer(args, 1), &value);
  if (status == WD_OK) outputs = json::array({value});
  return status;
}

// The export takes its input after the two output pointers, so args[0] goes last here.
WD_STATUS inputs(WD_HANDLE board, const json& args, json& outputs) {
  std::int32_t analog = 0;
  std::int32_t digital = 0;
  const WD_STATUS status = WD_GetAnalogDigitalIn(board, &analog, &digital, integer(args, 0));
  if (status == WD_OK) outputs = json::array({analog, digital});
  return status;
}

WD_STATUS aux_relay(WD_HANDLE board, const json& args, json& outputs) {
  std::int32_t reply = 0;
  const WD_STATUS status = WD_GetSetAuxRelay(board, integer(args, 0), &reply);
  if (status == WD_OK) outputs = json::array({reply});
  return status;
}

// The offset goes in as signed degrees, and the reply is handed on as the library gives it, with
// no conversion here.
WD_STATUS temp_offset(WD_HANDLE board, const json& args, json& outputs) {
  std::int32_t offset = 0;
  const WD_STATUS status = WD_GetSetNvTempOffset(board, integer(args, 0), integer(args, 1), &offset);
  if (status == WD_OK) outputs = json::array({offset});
  return status;
}

WD_STATUS set_buzzer(WD_HANDLE board, const json& args, json& outputs) {
  const WD_STATUS status = WD_SetBuzzer(board, integer(args, 0), integer(args, 1), integer(args, 2));
  if (status == WD_OK) outputs = json::array();
  return status;
}

WD_STATUS get_buzzer(WD_HANDLE board, const json&, json& outputs) {
  std::int32_t reply0 = 0;
  std::int32_t reply1 = 0;
  const WD_STATUS status = WD_GetBuzzer(board, &reply0, &reply1);
  if (status == WD_OK) outputs = json::array({reply0, reply1});
  return status;
}

// When args[0] asks for a read, the pulse in args[1] has no effect, yet it must be present because
// check_values compares the number of arguments.
WD_STATUS relay_pulse(WD_HANDLE board, const json& args, json& outputs) {
  std::int32_t pulse = 0;
  const WD_STATUS status = WD_GetSetNvRelayPulse(board, integer(args, 0), integer(args, 1), &pulse);
  if (status == WD_OK) outputs = json::array({pulse});
  return status;
}

// The bytes sent and the bytes received have separate buffers, so the answer is what the export
// wrote and not an echo of the arguments.
WD_STATUS user_code(WD_HANDLE board, const json& args, json& outputs) {
  const std::array<std::uint8_t, 8> sent = bytes<8>(args, 1);
  std::array<std::uint8_t, 8> code{};
  const WD_STATUS status = WD_GetSetNvUsbUserCode(board, integer(args, 0), sent.data(), code.data());
  if (status == WD_OK) outputs = json::array({bytes_value(code)});
  return status;
}

WD_STATUS usb_suspend(WD_HANDLE board, const json& args, json& outputs) {
  std::int32_t reply0 = 0;
  std::int32_t reply1 = 0;
  const WD_STATUS status = WD_GetSetUsbSuspendMode(board, integer(args, 0), integer(args, 1), &reply0, &reply1);
  if (status == WD_OK) outputs = json::array({reply0, reply1});
  return status;
}

WD_STATUS ether_allowed(WD_HANDLE board, const json& args, json& outputs) {
  const std::array<std::uint8_t, 8> sent = bytes<8>(args, 1);
  std::array<std::uint8_t, 8> allowed{};
  const WD_STATUS status = WD_GetSetEtherAllowed(board, integer(args, 0), sent.data(), allowed.data());
  if (status == WD_OK) outputs = json::array({bytes_value(allowed)});
  return status;
}

// A selector with bit 7 set makes this a read on the board, but the call has no outputs;
// get_ip_addresses is the one that returns the addresses.
WD_STATUS set_ip_addresses(WD_HANDLE board, const json& args, json& outputs) {
  const std::array<std::uint8_t, 4> address1 = bytes<4>(args, 1);
  const std::array<std::uint8_t, 4> address2 = bytes<4>(args, 2);
  const std::array<std::uint8_t, 4> address3 = bytes<4>(args, 3);
  const WD_STATUS status =
      WD_SetIpAddresses(board, integer(args, 0), address1.data(), address2.data(), address3.data(), integer(args, 4));
  if (status == WD_OK) outputs = json::array();
  return status;
}

WD_STATUS get_ip_addresses(WD_HANDLE board, const json& args, json& outputs) {
  std::array<std::uint8_t, 4> address1{};
  std::array<std::uint8_t, 4> address2{};
  std::array<std::uint8_t, 4> address3{};
  // args[1] follows the three output pointers, as the export's last parameter.
  const WD_STATUS status =
      WD_GetIpAddresses(board, integer(args, 0), address1.data(), address2.data(), address3.data(), integer(args, 1));
  if (status == WD_OK) outputs = json::array({bytes_value(address1), bytes_value(address2), bytes_value(address3)});
  return status;
}

WD_STATUS udp_port(WD_HANDLE board, const json& args, json& outputs) {
  std::int32_t port = 0;
  const WD_STATUS status = WD_GetSetNvUdpPortNum(board, integer(args, 0), integer(args, 1), &port);
  if (status == WD_OK) outputs = json::array({port});
  return status;
}

WD_STATUS reset_ethernet(WD_HANDLE board, const json& args, json& outputs) {
  const WD_STATUS status = WD_ResetRebootEthernet(board, integer(args, 0));
  if (status == WD_OK) outputs = json::array();
  return status;
}

// 0 marks a kind that is a single number; fits and expected branch on it. A new buffer kind needs
// a case here, or it would be checked as a number.
std::size_t byte_count(ValueKind kind) {
  switch (kind) {
    case K::FourBytes:
      return 4;
    case K::SixBytes:
      return 6;
    case K::EightBytes:
      return 8;
    case K::Integer:
    case K::Byte:
    case K::Word:
    case K::TempOffset:
      break;
  }
  return 0;
}

// Both ends are included. They are 64 bits wide so that a number beyond the 32-bit limits can be
// compared and refused.
struct Range {
  std::int64_t low;
  std::int64_t high;
};

// The values a number of this kind may take; byte buffers hold Byte values.
Range range_of(ValueKind kind) {
  switch (kind) {
    case K::Integer:
      return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    case K::Word:
      return {0, 0xFFFF};
    case K::TempOffset:
      // Five bits hold no more: -17 cut to its low five bits would be 0x0F, which is 15.
      return {-16, 15};
    case K::Byte:
    case K::FourBytes:
    case K::SixBytes:
    case K::EightBytes:
      break;
  }
  // 256 is refused here, as its low eight bits would be 0.
  return {0, 0xFF};
}

bool in_range(const json& value, Range range) {
  // The parser stores numbers from 0 up as unsigned. Comparing them unsigned keeps one above the
  // signed 64-bit maximum from turning negative, and the low end needs no test because no range
  // starts above 0.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(range.high);
  // Turns away strings, booleans, null and fractions, and also 5.0, which JSON holds as floating
  // point.
  if (!value.is_number_integer()) return false;
  const std::int64_t number = value.get<std::int64_t>();
  return number >= range.low && number <= range.high;
}

bool is_byte(const json& value) {
  return in_range(value, range_of(K::Byte));
}

bool fits(ValueKind kind, const json& value) {
  if (byte_count(kind) == 0) return in_range(value, range_of(kind));
  // The array test comes first because size() is 1 for a plain number.
  return value.is_array() && value.size() == byte_count(kind) && std::all_of(value.begin(), value.end(), is_byte);
}

// Built from the same range and length that fits tests, so message and check agree: TempOffset
// gives "a whole number from -16 to 15".
std::string expected(ValueKind kind) {
  const Range range = range_of(kind);
  const std::string numbers = std::to_string(range.low) + " to " + std::to_string(range.high);
  if (byte_count(kind) == 0) return "a whole number from " + numbers;
  return "an array of " + std::to_string(byte_count(kind)) + " bytes, each a whole number from " + numbers;
}

}  // namespace

// The kinds in a row must stand in the order its function indexes args and fills outputs;
// check_values relies on them, and a mismatch would let a wrong type reach get(). The static is
// built on the first call.
const std::vector<BoardCall>& board_calls() {
  // Inputs in the widths the library sends them (include/tarvik_int.h); outputs as it widens them.
  static const std::vector<BoardCall> calls{
      {"WD_GetDeviceInfo", {}, {K::Integer, K::Integer, K::Integer, K::Integer, K::Integer}, always_reads, device_info},
      {"WD_GetMacAddress", {}, {K::SixBytes}, always_reads, mac_address},
      {"WD_GetTempTickle", {}, {K::Integer, K::Integer, K::Integer}, always_reads, temp_tickle},
      {"WD_SetPowerOnDlyTimes", {K::Word, K::Word, K::Byte}, {K::Integer}, all_zero_reads, set_power_on_delays},
      {"WD_GetPowerOnDlyTimes", {}, {K::Integer, K::Integer}, always_reads, get_power_on_delays},
      {"WD_SetWdogTimes", {K::Word, K::Word, K::Byte}, {}, all_zero_reads, set_watchdog_times},
      {"WD_GetWdogTimes", {}, {K::Integer, K::Integer, K::Integer, K::Integer}, always_reads, get_watchdog_times},
      {"WD_EnableDisable", {K::Byte}, {}, never_only_reads, enable_watchdog},
      {"WD_GetResetCount", {K::Byte}, {K::Integer}, reset_count_reads, reset_count},
      {"WD_EnableDisablePcReset", {K::Byte, K::Word}, {K::Integer}, pc_reset_reads, pc_reset},
      {"WD_GetSetAuxRelay", {K::Byte}, {K::Integer}, aux_relay_reads, aux_relay},
      {"WD_GetAnalogDigitalIn", {K::Byte}, {K::Integer, K::Integer}, always_reads, inputs},
      {"WD_GetSetNvTempOffset", {K::Byte, K::TempOffset}, {K::Integer}, get_set_reads, temp_offset},
      {"WD_SetBuzzer", {K::Byte, K::Byte, K::Byte}, {}, buzzer_reads, set_buzzer},
      {"WD_GetBuzzer", {}, {K::Integer, K::Integer}, always_reads, get_buzzer},
      {"WD_GetSetNvRelayPulse", {K::Byte, K::Byte}, {K::Integer}, get_set_reads, relay_pulse},
      {"WD_GetSetNvUsbUserCode", {K::Byte, K::EightBytes}, {K::EightBytes}, get_set_reads, user_code},
      {"WD_GetSetUsbSuspendMode", {K::Byte, K::Byte}, {K::Integer, K::Integer}, get_set_reads, usb_suspend},
      {"WD_GetSetEtherAllowed", {K::Byte, K::EightBytes}, {K::EightBytes}, get_set_reads, ether_allowed},
      // The last argument of both IP calls is never sent.
      {"WD_SetIpAddresses",
       {K::Byte, K::FourBytes, K::FourBytes, K::FourBytes, K::Integer},
       {},
       ip_selector_reads,
       set_ip_addresses},
      {"WD_GetIpAddresses",
       {K::Byte, K::Integer},
       {K::FourBytes, K::FourBytes, K::FourBytes},
       always_reads,
       get_ip_addresses},
      {"WD_GetSetNvUdpPortNum", {K::Byte, K::Word}, {K::Integer}, get_set_reads, udp_port},
      {"WD_ResetRebootEthernet", {K::Byte}, {}, never_only_reads, reset_ethernet},
  };
  return calls;
}

// The match is exact, case included. The pointer leads into the static table, so the caller does
// not own it.
const BoardCall* find_board_call(std::string_view name) {
  for (const BoardCall& call : board_calls()) {
    if (call.name == name) return &call;
  }
  return nullptr;
}

std::string check_values(const std::vector<ValueKind>& kinds, const json& values, std::string_view what) {
  if (!values.is_array()) return "the " + std::string(what) + "s are not an array";
  // The size is compared before the loop indexes values. Two kinds and three values give "takes 2
  // arguments, not 3"; one kind and none gives "takes 1 argument, not 0".
  if (values.size() != kinds.size()) {
    return "takes " + std::to_string(kinds.size()) + " " + std::string(what) + (kinds.size() == 1 ? "" : "s") +
           ", not " + std::to_string(values.size());
  }
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (!fits(kinds[i], values[i])) {
      // Stops at the first value that does not fit and counts from 1, so index 0 is reported as
      // "argument 1".
      return std::string(what) + " " + std::to_string(i + 1) + " is not " + expected(kinds[i]);
    }
  }
  return {};
}

}  // namespace tarvik::control
