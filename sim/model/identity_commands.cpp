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
int sensorTemperature(const BoardState& state, Millis now) {
  auto step = static_cast<int>(((now - state.powerOnAt).count() / 10'000) % 8);
  return 28 + (step < 4 ? step : 8 - step);
}

int temperatureOffsetDegrees(std::uint8_t offset) {
  int fiveBits = offset & 0x1F;
  return fiveBits >= 0x10 ? fiveBits - 0x20 : fiveBits;
}

}  // namespace

DeviceInfoRecord deviceInfoRecord(const BoardState& state) {
  DeviceInfoRecord record{};
  record[0] = 0x01;  // record format the host checks
  record[1] = 0x90;  // fixed board flags
  record[2] = 0x48;
  record[3] = static_cast<std::uint8_t>(0x80 | (state.watchdogEnabled ? 0x01 : 0) | (state.pcResetEnabled ? 0x02 : 0));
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
Bytes handleDeviceInfo(BoardState& state, std::span<const std::uint8_t>, Millis) {
  auto record = deviceInfoRecord(state);
  return Bytes(record.begin(), record.end());
}

Bytes handleTempTickle(BoardState& state, std::span<const std::uint8_t>, Millis now) {
  int degrees =
      std::clamp(sensorTemperature(state, now) + temperatureOffsetDegrees(state.nv.temperatureOffset), -128, 127);
  auto sinceTickle = static_cast<std::uint16_t>(std::clamp<long long>((now - state.lastTickle).count(), 0, 0xFFFF));
  bool tickled = now - state.lastTickle < Millis(1000);
  return {static_cast<std::uint8_t>(degrees), static_cast<std::uint8_t>(tickled ? 1 : 0), highByte(sinceTickle),
          lowByte(sinceTickle)};
}

}  // namespace tarvik::sim
