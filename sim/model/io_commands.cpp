// Commands 0x05, 0x06, 0x09, 0x0A, 0x0B, 0x0C and 0x84: inputs, outputs and stored settings.
#include <algorithm>
#include <array>

#include "model/handlers.h"

namespace tarvik::sim {
namespace {

constexpr std::array<std::uint8_t, 4> kAnalogInputs{0x80, 0x40, 0xC8, 0x10};
constexpr std::uint8_t kDigitalInputs = 0xA4;  // bit 0 reads the relay back, bit 1 the buzzer

enum : std::uint8_t { kRelayOff = 0, kRelayOn = 1, kRelayPulse = 2 };
enum : std::uint8_t { kBuzzerRead = 0, kBuzzerOn = 1, kBuzzerOff = 2, kBuzzerBeep = 3 };

bool relayEnergised(const BoardState& state, Millis now) {
  return state.relayOn || (state.relayPulseEnd && now < *state.relayPulseEnd);
}

bool writes(std::uint8_t getSet) {
  return getSet != 0;
}

}  // namespace

Bytes handleAnalogDigitalIn(BoardState& state, std::span<const std::uint8_t> p, Millis now) {
  auto digital = static_cast<std::uint8_t>(kDigitalInputs | (relayEnergised(state, now) ? 0x01 : 0) |
                                           (state.buzzerMode == kBuzzerOff ? 0 : 0x02));
  return {kAnalogInputs[p[0] & 0x03], digital};
}

Bytes handleAuxRelay(BoardState& state, std::span<const std::uint8_t> p, Millis now) {
  switch (p[0]) {
    case kRelayOff:
    case kRelayOn:
      state.relayOn = p[0] == kRelayOn;
      state.relayPulseEnd.reset();
      break;
    case kRelayPulse:
      state.relayOn = false;
      state.relayPulseEnd = now + Millis(100) * state.nv.relayPulse;
      break;
    default:  // any other request only reads
      break;
  }
  return {static_cast<std::uint8_t>(relayEnergised(state, now) ? 1 : 0)};
}

Bytes handleTempOffset(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  if (writes(p[1])) state.nv.temperatureOffset = p[0] & 0x1F;
  return {state.nv.temperatureOffset};
}

Bytes handleBuzzer(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  if (p[0] == kBuzzerOn || p[0] == kBuzzerOff || p[0] == kBuzzerBeep) {
    state.buzzerMode = p[0];
    state.buzzerOnTime = p[1];
    state.buzzerOffTime = p[2];
  }
  return {state.buzzerMode, state.buzzerOnTime};
}

Bytes handleRelayPulse(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  if (writes(p[1])) state.nv.relayPulse = p[0];
  return {state.nv.relayPulse};
}

Bytes handleUsbUserCode(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  if (writes(p[0])) std::ranges::copy(p.subspan(1, 8), state.nv.usbUserCode.begin());
  return Bytes(state.nv.usbUserCode.begin(), state.nv.usbUserCode.end());
}

Bytes handleUsbSuspendMode(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  std::uint8_t before = state.usbSuspendMode;
  if (writes(p[0])) state.usbSuspendMode = p[1];
  return {state.usbSuspendMode, before};
}

}  // namespace tarvik::sim
