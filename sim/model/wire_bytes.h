// Two-byte values travel high byte first on the line.
#pragma once

#include <cstdint>

namespace tarvik::sim {

inline std::uint8_t highByte(std::uint16_t v) {
  return static_cast<std::uint8_t>(v >> 8);
}
inline std::uint8_t lowByte(std::uint16_t v) {
  return static_cast<std::uint8_t>(v & 0xFF);
}
inline std::uint16_t word(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint16_t>((high << 8) | low);
}

}  // namespace tarvik::sim
