// Typed calls of the board commands: each runs one library export, through whichever backend
// reaches the board, and throws BoardError on a failure. A GetSet setting is read when no new
// value is given and written when one is.
#ifndef TARVIKCTL_BOARD_OPERATIONS_H
#define TARVIKCTL_BOARD_OPERATIONS_H

#include <array>
#include <cstdint>
#include <optional>

#include "board_session.h"
#include "value_parsers.h"

namespace tarvikctl {

struct DeviceInfo {
  std::int32_t flags_a = 0;
  std::int32_t info_byte = 0;
  std::int32_t info_word = 0;
  std::int32_t info_signed_word = 0;
  std::int32_t flags_b = 0;
  std::array<std::uint8_t, 6> mac{};
};
DeviceInfo read_device_info(BoardSession& board);

struct TempTickle {
  std::int32_t temperature = 0;
  bool tickle = false;
  std::int32_t extra = 0;
};
TempTickle read_temp_tickle(BoardSession& board);

using WatchdogTimes = std::array<std::int32_t, 4>;
WatchdogTimes read_watchdog_times(BoardSession& board);
void write_watchdog_times(BoardSession& board, std::uint32_t time1, std::uint32_t time2, std::uint32_t flags);
void enable_watchdog(BoardSession& board, bool enable);

using PowerOnDelays = std::array<std::int32_t, 2>;
PowerOnDelays read_power_on_delays(BoardSession& board);
/// Returns the board's confirmation flag: true only when flags bit 0 asked for it and it came.
bool write_power_on_delays(BoardSession& board, std::uint32_t delay1, std::uint32_t delay2, std::uint32_t flags);

std::int32_t read_reset_count(BoardSession& board, std::uint32_t option);
/// Returns the value the board answers with.
std::int32_t set_pc_reset(BoardSession& board, bool enable, std::uint32_t value);

struct Inputs {
  std::int32_t analog = 0;
  std::int32_t digital = 0;
};
Inputs read_inputs(BoardSession& board, std::uint32_t select);

std::int32_t drive_relay(BoardSession& board, std::uint32_t request);

using BuzzerState = std::array<std::int32_t, 2>;
BuzzerState read_buzzer(BoardSession& board);
void write_buzzer(BoardSession& board, std::uint32_t byte0, std::uint32_t byte1, std::uint32_t byte2);

std::int32_t temp_offset(BoardSession& board, std::optional<std::uint32_t> new_offset);
std::int32_t relay_pulse(BoardSession& board, std::optional<std::uint32_t> new_pulse);
EightBytes user_code(BoardSession& board, const std::optional<EightBytes>& new_code);
using UsbSuspendState = std::array<std::int32_t, 2>;
UsbSuspendState usb_suspend(BoardSession& board, std::optional<std::uint32_t> new_mode);

EightBytes ether_allowed(BoardSession& board, const std::optional<EightBytes>& new_allowed);
using IpAddresses = std::array<Ipv4Address, 3>;
IpAddresses read_ip_addresses(BoardSession& board, std::uint32_t selector);
void write_ip_addresses(BoardSession& board, std::uint32_t selector, const IpAddresses& addresses);
std::int32_t udp_port(BoardSession& board, std::optional<std::uint32_t> new_port);
void reset_ethernet(BoardSession& board, std::uint32_t action);

}  // namespace tarvikctl

#endif
