// The frame checksum, the same in both directions.
#ifndef TARVIK_LINK_CHECKSUM_H
#define TARVIK_LINK_CHECKSUM_H

#include <cstddef>
#include <cstdint>

namespace tarvik {

// Starts at 1, not 0, and adds each covered byte XOR 0x35, keeping the low 8 bits.
constexpr uint8_t frameChecksum(const uint8_t* covered, std::size_t count) {
  uint8_t sum = 1;
  for (std::size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + (covered[i] ^ 0x35));
  return sum;
}

}  // namespace tarvik

#endif
