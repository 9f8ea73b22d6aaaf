/*
 * Maps a command code to its lengths and handler in one constant table. The frame parser takes its
 * length limit from here, and Board::answer uses a row's n to check the request and its r to size
 * the reply.
 */
#include "model/command_table.h"

#include <algorithm>
#include <array>

#include "model/handlers.h"

namespace tarvik::sim {
namespace {

// Code 0x04 with N 6 and R 9 has five parameter bytes and eight data bytes, so its frames are 9
// and 12 bytes long.
constexpr std::array kCommands{
    Command{0x01, 1, 61, "device info", handle_device_info},
    Command{0x02, 1, 5, "temperature and tickle", handle_temp_tickle},
    Command{0x03, 6, 6, "power-on delay times", handle_power_on_delays},
    Command{0x04, 6, 9, "watchdog times", handle_watchdog_times},
    Command{0x05, 2, 3, "analog and digital in", handle_analog_digital_in},
    Command{0x06, 2, 2, "aux relay", handle_aux_relay},
    Command{0x07, 2, 1, "watchdog enable", handle_watchdog_enable},
    Command{0x08, 2, 2, "reset count", handle_reset_count},
    Command{0x09, 3, 2, "temperature offset", handle_temp_offset},
    Command{0x0A, 4, 3, "buzzer", handle_buzzer},
    Command{0x0B, 3, 2, "relay pulse", handle_relay_pulse},
    Command{0x0C, 10, 9, "USB user code", handle_usb_user_code},
    Command{0x0D, 4, 3, "PC reset enable", handle_pc_reset_enable},
    Command{0x80, 10, 9, "Ethernet allowed", handle_ether_allowed},
    Command{0x81, 18, 33, "IP addresses", handle_ip_addresses},
    Command{0x82, 4, 3, "UDP port", handle_udp_port},
    Command{0x83, 4, 1, "Ethernet reset", handle_ethernet_reset},
    Command{0x84, 3, 3, "USB suspend mode", handle_usb_suspend_mode},
};

// A longer command added without raising the limit would be dropped by the parser as noise, so the
// build stops instead.
static_assert(std::ranges::max(kCommands, {}, &Command::n).n == kMaxRequestN);

}  // namespace

std::span<const Command> command_table() {
  return kCommands;
}

// The pointer leads into the static table and stays valid; null means an unknown code.
const Command* find_command(std::uint8_t code) {
  auto it = std::ranges::find(kCommands, code, &Command::code);
  return it == kCommands.end() ? nullptr : &*it;
}

}  // namespace tarvik::sim
