// How values are cut to their field on the line and widened back: 16-bit values travel
// high byte first, bits above a field are dropped without a status.
#ifndef TARVIK_COMMANDS_WIRE_VALUES_H
#define TARVIK_COMMANDS_WIRE_VALUES_H

#include <cstddef>
#include <cstdint>

namespace tarvik::commands {

constexpr uint8_t low_byte(int32_t value) {
  return static_cast<uint8_t>(value & 0xFF);
}
constexpr uint8_t high_byte(int32_t value) {
  return static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Two reply bytes, high first, as an unsigned 16-bit value.
constexpr int32_t unsigned_word(const uint8_t* bytes) {
  return bytes[0] * 256 + bytes[1];
}

constexpr void copy_bytes(uint8_t* destination, const uint8_t* source, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) destination[i] = source[i];
}

}  // namespace tarvik::commands

#endif
