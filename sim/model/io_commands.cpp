// Commands 0x05, 0x06, 0x09, 0x0A, 0x0B, 0x0C and 0x84: inputs, outputs and stored settings.
#include <algorithm>
#include <array>

#include "model/handlers.h"

namespace tarvik::sim {
namespace {

constexpr std::array<std::uint8_t, 4> kAnalogInputs{0x80, 0x40, 0xC8, 0x10};
// Bits 0 and 1 are clear here so that the live states can be ORed in: relay energised and buzzer
// not off gives 0xA7.
constexpr std::uint8_t kDigitalInputs = 0xA4;  // bit 0 reads the relay back, bit 1 the buzzer

enum : std::uint8_t { RelayOff = 0, RelayOn = 1, RelayPulse = 2 };
enum : std::uint8_t { BuzzerRead = 0, BuzzerOn = 1, BuzzerOff = 2, BuzzerBeep = 3 };

// A pulse ends by comparison with the clock, so at exactly relay_pulse_end it no longer counts.
bool relay_energised(const BoardState& state, Millis now) {
  return state.relay_on || (state.relay_pulse_end && now < *state.relay_pulse_end);
}

bool writes(std::uint8_t getSet) {
  return getSet != 0;
}

}  // namespace

Bytes handle_analog_digital_in(BoardState& state, std::span<const std::uint8_t> p, Millis now) {
  auto digital = static_cast<std::uint8_t>(kDigitalInputs | (relay_energised(state, now) ? 0x01 : 0) |
                                           (state.buzzer_mode == BuzzerOff ? 0 : 0x02));
  // The mask keeps the index within the table: a request for input 5 reads input 1, 0x40.
  return {kAnalogInputs[p[0] & 0x03], digital};
}

Bytes handle_aux_relay(BoardState& state, std::span<const std::uint8_t> p, Millis now) {
  switch (p[0]) {
    case RelayOff:
    case RelayOn:
      state.relay_on = p[0] == RelayOn;
      // Without this, Off during a pulse would leave the relay energised until the pulse ended.
      state.relay_pulse_end.reset();
      break;
    case RelayPulse:
      // Cleared so that the relay drops when the pulse ends, even if it was on before.
      state.relay_on = false;
      // A stored 5 gives 500 ms; a stored 0 ends at once, and the reply reads 0.
      state.relay_pulse_end = now + Millis(100) * state.nv.relay_pulse;
      break;
    default:  // any other request only reads
      break;
  }
  return {static_cast<std::uint8_t>(relay_energised(state, now) ? 1 : 0)};
}

Bytes handle_temp_offset(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  // Five bits are kept, so 0xFF is stored as 0x1F, the largest offset load_settings accepts.
  if (writes(p[1])) state.nv.temperature_offset = p[0] & 0x1F;
  return {state.nv.temperature_offset};
}

Bytes handle_buzzer(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  if (p[0] == BuzzerOn || p[0] == BuzzerOff || p[0] == BuzzerBeep) {
    state.buzzer_mode = p[0];
    state.buzzer_on_time = p[1];
    state.buzzer_off_time = p[2];
  }
  return {state.buzzer_mode, state.buzzer_on_time};
}

Bytes handle_relay_pulse(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  if (writes(p[1])) state.nv.relay_pulse = p[0];
  return {state.nv.relay_pulse};
}

Bytes handle_usb_user_code(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  // The flag comes first here, unlike in handle_temp_offset, so a write needs nine bytes in p.
  if (writes(p[0])) std::ranges::copy(p.subspan(1, 8), state.nv.usb_user_code.begin());
  return Bytes(state.nv.usb_user_code.begin(), state.nv.usb_user_code.end());
}

Bytes handle_usb_suspend_mode(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  // Taken before the write, so the reply can show the old mode beside the current one.
  std::uint8_t before = state.usb_suspend_mode;
  if (writes(p[0])) state.usb_suspend_mode = p[1];
  return {state.usb_suspend_mode, before};
}

}  // namespace tarvik::sim
