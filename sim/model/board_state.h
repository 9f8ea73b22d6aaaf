// Everything the simulated board remembers: its non-volatile settings and its running state.
#pragma once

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
  std::uint8_t temperatureOffset = 0;  // 5 bits, two's complement: -16..15 degrees
  std::uint8_t relayPulse = 5;         // pulse length of relay request 2, in 100 ms
  std::array<std::uint8_t, 8> usbUserCode{'T', 'A', 'R', 'V', 'I', 'K', '0', '1'};
  std::uint16_t udpPort = 5050;
  std::array<std::uint8_t, 8> etherAllowed{};  // in the host's buffer order, byte 0 first
  // Index = bit 0 of the selector byte: set 1 travels in D0..D15, set 0 in D16..D31.
  std::array<IpAddressSet, 2> ipSets{{
      {{{192, 168, 1, 50}, {255, 255, 255, 0}, {192, 168, 1, 1}}},
      {{{192, 168, 1, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
  }};

  bool operator==(const NvSettings&) const = default;
};

struct BoardState {
  explicit BoardState(Millis powerOn) : powerOnAt(powerOn), lastTickle(powerOn) {}

  NvSettings nv;

  Millis powerOnAt;
  Millis lastTickle;  // every valid request tickles the watchdog

  std::uint16_t powerOnDelay1 = 10;  // seconds
  std::uint16_t powerOnDelay2 = 5;
  std::uint16_t watchdogTimeout = 60;  // seconds without a tickle before the board resets the PC
  std::uint16_t watchdogRearm = 30;    // seconds after a reset before the countdown starts again
  std::uint8_t watchdogFlags = 0;
  bool watchdogEnabled = false;
  bool pcResetEnabled = true;
  std::uint16_t pcResetPulseMs = 200;
  std::uint8_t resetCount = 0;
  std::uint64_t firings = 0;  // times the watchdog ran out, whether or not it reset the PC

  bool relayOn = false;
  std::optional<Millis> relayPulseEnd;
  std::uint8_t buzzerMode = 2;  // 1 on, 2 off, 3 beeping
  std::uint8_t buzzerOnTime = 0;
  std::uint8_t buzzerOffTime = 0;
  std::uint8_t usbSuspendMode = 0;
  std::uint8_t lastEthernetAction = 0;
  unsigned ethernetResets = 0;
};

}  // namespace tarvik::sim
