// Everything the simulated board remembers: its non-volatile settings and its running state.
#ifndef TARVIK_SIM_MODEL_BOARD_STATE_H
#define TARVIK_SIM_MODEL_BOARD_STATE_H

#include <array>
#include <cstdint>
#include <optional>

#include "model/clock.h"

namespace tarvik::sim {

using Ipv4 = std::array<std::uint8_t, 4>;
// One set of three addresses, as one 16-byte half of the 0x81 reply carries them.
using IpAddressSet = std::array<Ipv4, 3>;

// What the board keeps across power cycles (and the simulator in its state file).
struct NvSettings {
  std::uint8_t temperature_offset = 0;  // 5 bits, two's complement: -16..15 degrees
  std::uint8_t relay_pulse = 5;         // pulse length of relay request 2, in 100 ms
  std::array<std::uint8_t, 8> usb_user_code{'T', 'A', 'R', 'V', 'I', 'K', '0', '1'};
  std::uint16_t udp_port = 5050;
  std::array<std::uint8_t, 8> ether_allowed{};  // in the host's buffer order, byte 0 first
  // Index = bit 0 of the selector byte: set 1 travels in D0..D15, set 0 in D16..D31.
  std::array<IpAddressSet, 2> ip_sets{{
      {{{192, 168, 1, 50}, {255, 255, 255, 0}, {192, 168, 1, 1}}},
      {{{192, 168, 1, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
  }};

  bool operator==(const NvSettings&) const = default;
};

struct BoardState {
  explicit BoardState(Millis power_on) : power_on_at(power_on), last_tickle(power_on) {}

  NvSettings nv;

  Millis power_on_at;
  Millis last_tickle;  // every valid request tickles the watchdog

  std::uint16_t power_on_delay1 = 10;  // seconds
  std::uint16_t power_on_delay2 = 5;
  std::uint16_t watchdog_timeout = 60;  // seconds without a tickle before the board resets the PC
  std::uint16_t watchdog_rearm = 30;    // seconds after a reset before the countdown starts again
  std::uint8_t watchdog_flags = 0;
  bool watchdog_enabled = false;
  bool pc_reset_enabled = true;
  std::uint16_t pc_reset_pulse_ms = 200;
  std::uint8_t reset_count = 0;
  std::uint64_t firings = 0;  // times the watchdog ran out, whether or not it reset the PC

  bool relay_on = false;
  std::optional<Millis> relay_pulse_end;
  std::uint8_t buzzer_mode = 2;  // 1 on, 2 off, 3 beeping
  std::uint8_t buzzer_on_time = 0;
  std::uint8_t buzzer_off_time = 0;
  std::uint8_t usb_suspend_mode = 0;
  std::uint8_t last_ethernet_action = 0;
  unsigned ethernet_resets = 0;
};

}  // namespace tarvik::sim

#endif
