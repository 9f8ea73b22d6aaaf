// Commands 0x01 (device info record) and 0x02 (temperature and tickle state).
#include <algorithm>
#include <string_view>

#include "model/device_info.h"
#include "model/handlers.h"
#include "model/wire_bytes.h"

namespace tarvik::sim {
namespace {

constexpr std::string_view kModelName = "TARVIK-SIM";  // record bytes 12..21

// A sensor reading that wanders slowly between 28 and 32 degrees, one step every 10 s.
int sensor_temperature(const BoardState& state, Millis now) {
  auto step = static_cast<int>(((now - state.power_on_at).count() / 10'000) % 8);
  return 28 + (step < 4 ? step : 8 - step);
}

int temperature_offset_degrees(std::uint8_t offset) {
  int five_bits = offset & 0x1F;
  return five_bits >= 0x10 ? five_bits - 0x20 : five_bits;
}

}  // namespace

DeviceInfoRecord device_info_record(const BoardState& state) {
  DeviceInfoRecord record{};
  record[0] = 0x01;  // record format the host checks
  record[1] = 0x90;  // fixed board flags
  record[2] = 0x48;
  record[3] =
      static_cast<std::uint8_t>(0x80 | (state.watchdog_enabled ? 0x01 : 0) | (state.pc_reset_enabled ? 0x02 : 0));
  record[7] = 0x05;  // firmware revision
  record[9] = 0x04;  // board serial number 1234
  record[10] = 0xD2;
  std::ranges::copy(kModelName, record.begin() + 12);
  record[22] = 0xFF;  // calibration word, signed: -200
  record[23] = 0x38;
  std::ranges::copy(kMacAddress, record.begin() + 38);
  return record;
}

// Every handler has the one table signature, so this reader takes the state as writable too.
// cppcheck-suppress constParameter
Bytes handle_device_info(BoardState& state, std::span<const std::uint8_t>, Millis) {
  auto record = device_info_record(state);
  return Bytes(record.begin(), record.end());
}

Bytes handle_temp_tickle(BoardState& state, std::span<const std::uint8_t>, Millis now) {
  int degrees =
      std::clamp(sensor_temperature(state, now) + temperature_offset_degrees(state.nv.temperature_offset), -128, 127);
  auto since_tickle = static_cast<std::uint16_t>(std::clamp<long long>((now - state.last_tickle).count(), 0, 0xFFFF));
  bool tickled = now - state.last_tickle < Millis(1000);
  return {static_cast<std::uint8_t>(degrees), static_cast<std::uint8_t>(tickled ? 1 : 0), high_byte(since_tickle),
          low_byte(since_tickle)};
}

}  // namespace tarvik::sim
