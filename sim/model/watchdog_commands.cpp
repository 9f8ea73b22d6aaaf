// Commands 0x03, 0x04, 0x07, 0x08 and 0x0D: watchdog timing and reset control.
#include <algorithm>

#include "model/handlers.h"
#include "model/wire_bytes.h"

namespace tarvik::sim {
namespace {

// The host reads 0x03 and 0x04 by sending all five parameter bytes 0.
bool all_zero(std::span<const std::uint8_t> params) {
  return std::ranges::all_of(params, [](std::uint8_t b) { return b == 0; });
}

std::uint16_t uptime_seconds(const BoardState& state, Millis now) {
  return static_cast<std::uint16_t>(std::min<long long>((now - state.power_on_at).count() / 1000, 0xFFFF));
}

// The countdown left, in whole seconds, before this request's tickle.
std::uint16_t watchdog_seconds_left(const BoardState& state, Millis now) {
  if (!state.watchdog_enabled || state.watchdog_timeout == 0) return 0;
  long long left = state.watchdog_timeout - (now - state.last_tickle).count() / 1000;
  return static_cast<std::uint16_t>(std::clamp<long long>(left, 0, state.watchdog_timeout));
}

}  // namespace

Bytes handle_power_on_delays(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  std::uint8_t confirm = 0;
  if (!all_zero(p)) {
    state.power_on_delay1 = word(p[0], p[1]);
    state.power_on_delay2 = word(p[2], p[3]);
    confirm = p[4] & 0x01;  // the host asks for confirmation of the write with flags bit 0
  }
  return {high_byte(state.power_on_delay1), low_byte(state.power_on_delay1), high_byte(state.power_on_delay2),
          low_byte(state.power_on_delay2), confirm};
}

Bytes handle_watchdog_times(BoardState& state, std::span<const std::uint8_t> p, Millis now) {
  if (!all_zero(p)) {
    state.watchdog_timeout = word(p[0], p[1]);
    state.watchdog_rearm = word(p[2], p[3]);
    state.watchdog_flags = p[4];
  }
  std::uint16_t left = watchdog_seconds_left(state, now);
  std::uint16_t uptime = uptime_seconds(state, now);
  return {high_byte(state.watchdog_timeout),
          low_byte(state.watchdog_timeout),
          high_byte(state.watchdog_rearm),
          low_byte(state.watchdog_rearm),
          high_byte(left),
          low_byte(left),
          high_byte(uptime),
          low_byte(uptime)};
}

Bytes handle_watchdog_enable(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  state.watchdog_enabled = p[0] != 0;
  return {};
}

Bytes handle_reset_count(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  std::uint8_t count = state.reset_count;
  if (p[0] == 1) state.reset_count = 0;  // option 1: read and clear
  return {count};
}

Bytes handle_pc_reset_enable(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  if (p[0] == 0 || p[0] == 1) {  // any other byte only reads
    state.pc_reset_enabled = p[0] == 1;
    std::uint16_t pulse = word(p[1], p[2]);
    if (pulse != 0) state.pc_reset_pulse_ms = pulse;
  }
  return {high_byte(state.pc_reset_pulse_ms), low_byte(state.pc_reset_pulse_ms)};
}

}  // namespace tarvik::sim
