// Two-byte values travel high byte first on the line.
#ifndef TARVIK_SIM_MODEL_WIRE_BYTES_H
#define TARVIK_SIM_MODEL_WIRE_BYTES_H

#include <cstdint>

namespace tarvik::sim {

inline std::uint8_t high_byte(std::uint16_t v) {
  return static_cast<std::uint8_t>(v >> 8);
}
inline std::uint8_t low_byte(std::uint16_t v) {
  return static_cast<std::uint8_t>(v & 0xFF);
}
inline std::uint16_t word(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint16_t>((high << 8) | low);
}

}  // namespace tarvik::sim

#endif
