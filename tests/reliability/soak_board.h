// What the simulated board holds, as far as the soak has told it, and the mixed commands the
// soak sends: each knows what a successful call must give and what the board does with it.
#ifndef TARVIK_TESTS_RELIABILITY_SOAK_BOARD_H
#define TARVIK_TESTS_RELIABILITY_SOAK_BOARD_H

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tarvik_int.h"

namespace tarvik::test::reliability {

// All outputs of one call live here. Filled with a pattern before the call and compared after.
struct OutputBlock {
  int32_t values[6];
  uint8_t bytes[3][8];
  uint8_t tail[8];  // past every output: never written

  void fill(uint8_t pattern) { std::memset(this, pattern, sizeof *this); }
  bool operator==(const OutputBlock& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

// The simulator's state that its replies report. The settings it keeps in its state file
// survive a restart; the rest starts from the simulator's defaults each time.
struct SimulatedBoard {
  // Kept in the state file.
  uint8_t temperature_offset = 0;
  uint8_t relay_pulse = 5;
  std::array<uint8_t, 8> usb_user_code{'T', 'A', 'R', 'V', 'I', 'K', '0', '1'};
  uint16_t udp_port = 5050;
  std::array<uint8_t, 8> ether_allowed{};
  std::array<std::array<uint8_t, 12>, 2> ip_sets{{
      {192, 168, 1, 50, 255, 255, 255, 0, 192, 168, 1, 1},
      {192, 168, 1, 10, 0, 0, 0, 0, 0, 0, 0, 0},
  }};
  // Lost at a restart.
  uint16_t power_on_delay1 = 10, power_on_delay2 = 5;
  uint16_t watchdog_timeout = 60, watchdog_rearm = 30;
  bool relay_on = false;
  uint8_t buzzer_mode = 2, buzzer_on_time = 0;
  uint8_t usb_suspend_mode = 0;

  void restart();
};

// One call of a board command, prepared before it is made.
struct SoakCall {
  std::string what;
  std::function<WD_STATUS(WD_HANDLE, OutputBlock&)> call;
  // Whether the outputs after a successful call are right (`before` holds the canaries).
  std::function<bool(const OutputBlock& before, const OutputBlock& after)> accept;
  // What the board's state becomes once it has acted on the request.
  std::function<void(SimulatedBoard&)> apply;
};

// A random board command with random arguments, worked out against the board's current state.
SoakCall random_call(std::mt19937& rng, const SimulatedBoard& board);

}  // namespace tarvik::test::reliability

#endif
