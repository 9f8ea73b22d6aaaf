// Commands 0x03, 0x04, 0x07, 0x08 and 0x0D: watchdog timing and reset control.
#include <algorithm>

#include "model/handlers.h"
#include "model/wire_bytes.h"

namespace tarvik::sim {
namespace {

// The host reads 0x03 and 0x04 by sending all five parameter bytes 0.
bool allZero(std::span<const std::uint8_t> params) {
  return std::ranges::all_of(params, [](std::uint8_t b) { return b == 0; });
}

std::uint16_t uptimeSeconds(const BoardState& state, Millis now) {
  return static_cast<std::uint16_t>(std::min<long long>((now - state.powerOnAt).count() / 1000, 0xFFFF));
}

// The countdown left, in whole seconds, before this request's tickle.
std::uint16_t watchdogSecondsLeft(const BoardState& state, Millis now) {
  if (!state.watchdogEnabled || state.watchdogTimeout == 0) return 0;
  long long left = state.watchdogTimeout - (now - state.lastTickle).count() / 1000;
  return static_cast<std::uint16_t>(std::clamp<long long>(left, 0, state.watchdogTimeout));
}

}  // namespace

Bytes handlePowerOnDelays(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  std::uint8_t confirm = 0;
  if (!allZero(p)) {
    state.powerOnDelay1 = word(p[0], p[1]);
    state.powerOnDelay2 = word(p[2], p[3]);
    confirm = p[4] & 0x01;  // the host asks for confirmation of the write with flags bit 0
  }
  return {highByte(state.powerOnDelay1), lowByte(state.powerOnDelay1), highByte(state.powerOnDelay2),
          lowByte(state.powerOnDelay2), confirm};
}

Bytes handleWatchdogTimes(BoardState& state, std::span<const std::uint8_t> p, Millis now) {
  if (!allZero(p)) {
    state.watchdogTimeout = word(p[0], p[1]);
    state.watchdogRearm = word(p[2], p[3]);
    state.watchdogFlags = p[4];
  }
  std::uint16_t left = watchdogSecondsLeft(state, now);
  std::uint16_t uptime = uptimeSeconds(state, now);
  return {highByte(state.watchdogTimeout),
          lowByte(state.watchdogTimeout),
          highByte(state.watchdogRearm),
          lowByte(state.watchdogRearm),
          highByte(left),
          lowByte(left),
          highByte(uptime),
          lowByte(uptime)};
}

Bytes handleWatchdogEnable(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  state.watchdogEnabled = p[0] != 0;
  return {};
}

Bytes handleResetCount(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  std::uint8_t count = state.resetCount;
  if (p[0] == 1) state.resetCount = 0;  // option 1: read and clear
  return {count};
}

Bytes handlePcResetEnable(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  if (p[0] == 0 || p[0] == 1) {  // any other byte only reads
    state.pcResetEnabled = p[0] == 1;
    std::uint16_t pulse = word(p[1], p[2]);
    if (pulse != 0) state.pcResetPulseMs = pulse;
  }
  return {highByte(state.pcResetPulseMs), lowByte(state.pcResetPulseMs)};
}

}  // namespace tarvik::sim
