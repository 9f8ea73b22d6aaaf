// What the board's values mean, as its firmware defines them (sim/README.md models it): the
// names and units the tool shows, and the requests the board takes as reads.
#ifndef TARVIKCTL_BOARD_MODEL_H
#define TARVIKCTL_BOARD_MODEL_H

#include <array>
#include <cstdint>
#include <string_view>

#include "tarvik_int.h"

namespace tarvik::tarvikctl::board_model {

/// A value the board reports: the key of --json, the text label, the unit, and its metric.
struct Quantity {
  std::string_view key;     // "timeout_seconds": the unit is part of the name
  std::string_view label;   // "Time-out"
  std::string_view unit;    // "s", shown after the number
  std::string_view metric;  // "tarvik_watchdog_timeout_seconds"
  std::string_view help;    // the metric's HELP text
};

/// The four times of the watchdog reply (command 0x04), in the order the library gives them.
inline constexpr std::array<Quantity, 4> kWatchdogTimes{{
    {"timeout_seconds", "Time-out", "s", "tarvik_watchdog_timeout_seconds",
     "The watchdog time-out: after this long without a valid request the board resets the PC."},
    {"rearm_seconds", "Re-arm time", "s", "tarvik_watchdog_rearm_seconds",
     "How long the board waits after a reset of the PC before the watchdog counts again."},
    {"countdown_seconds", "Countdown left", "s", "tarvik_watchdog_countdown_seconds",
     "Seconds left before the watchdog resets the PC; 0 while it is off."},
    {"uptime_seconds", "Board up time", "s", "tarvik_board_uptime_seconds", "Seconds since the board started."},
}};

/// The two power-on delays (command 0x03); one metric with a label for both.
inline constexpr std::array<Quantity, 2> kPowerOnDelays{{
    {"power_on_delay_1_seconds", "Power-on delay 1", "s", "tarvik_power_on_delay_seconds",
     "The board's power-on delay times."},
    {"power_on_delay_2_seconds", "Power-on delay 2", "s", "tarvik_power_on_delay_seconds",
     "The board's power-on delay times."},
}};

/// The temperature offset is a 5-bit two's complement number of degrees: 0x10..0x1F are -16..-1.
inline int temp_offset_degrees(std::int32_t stored) {
  const int bits = stored & 0x1F;
  return bits >= 0x10 ? bits - 0x20 : bits;
}
inline std::uint32_t temp_offset_bits(int degrees) {
  return static_cast<std::uint32_t>(degrees) & 0x1Fu;
}

inline constexpr int kRelayPulseUnitMs = 100;
inline constexpr int kBuzzerTimeUnitMs = 10;

/// Both watchdog times and the flags 0 put the read's bytes on the line (command 0x03 and 0x04).
inline bool times_write_reads(std::uint32_t first, std::uint32_t second, std::uint32_t flags) {
  return first == 0 && second == 0 && flags == 0;
}

/// A selector with bit 7 set asks for the addresses instead of storing them.
inline bool ip_write_reads(std::uint32_t selector) {
  return (selector & WD_IP_SELECTOR_READ) != 0;
}

/// Only the modes on, off and beep are acted on; any other first byte reads.
inline bool buzzer_write_reads(std::uint32_t mode) {
  return mode != WD_BUZZER_ON && mode != WD_BUZZER_OFF && mode != WD_BUZZER_BEEP;
}

/// "on", "off", "beep"; empty for a mode the board does not define.
inline std::string_view buzzer_mode_name(std::int32_t mode) {
  switch (mode) {
    case WD_BUZZER_ON:
      return "on";
    case WD_BUZZER_OFF:
      return "off";
    case WD_BUZZER_BEEP:
      return "beep";
    default:
      return "";
  }
}

}  // namespace tarvik::tarvikctl::board_model

#endif
