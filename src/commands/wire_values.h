// How values are cut to their field on the line and widened back: 16-bit values travel
// high byte first, bits above a field are dropped without a status.
#ifndef TARVIK_COMMANDS_WIRE_VALUES_H
#define TARVIK_COMMANDS_WIRE_VALUES_H

#include <cstddef>
#include <cstdint>

namespace tarvik::commands {

constexpr uint8_t lowByte(int32_t value) {
  return static_cast<uint8_t>(value & 0xFF);
}
constexpr uint8_t highByte(int32_t value) {
  return static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Two reply bytes, high first, as an unsigned 16-bit value.
constexpr int32_t unsignedWord(const uint8_t* bytes) {
  return bytes[0] * 256 + bytes[1];
}

constexpr void copyBytes(uint8_t* destination, const uint8_t* source, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) destination[i] = source[i];
}

}  // namespace tarvik::commands

#endif
