// The frame checksum, the same in both directions.
#ifndef TARVIK_LINK_CHECKSUM_H
#define TARVIK_LINK_CHECKSUM_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tarvik {

// Starts at 1, not 0, and adds each covered byte XOR 0x35, keeping the low 8 bits.
//
// Eight bytes at a time at run time: the sum keeps only 8 bits, so the bytes of a word may be
// XORed at once and added in pairs, lanes of 16 bits never carrying into each other (8 bytes of
// at most 255 sum to at most 2040), and the lane sums then folded into the top lane.
constexpr uint8_t frameChecksum(const uint8_t* covered, std::size_t count) {
  uint32_t sum = 1;
  std::size_t i = 0;
  if (!std::is_constant_evaluated()) {
    constexpr uint64_t kXorEveryByte = 0x3535353535353535u;
    constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFu;
    constexpr uint64_t kAddLanes = 0x0001000100010001u;
    for (; i + 8 <= count; i += 8) {
      uint64_t word;
      std::memcpy(&word, covered + i, sizeof word);
      word ^= kXorEveryByte;
      const uint64_t pairs = (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
      sum += static_cast<uint32_t>((pairs * kAddLanes) >> 48);
    }
  }
  for (; i < count; ++i) sum += covered[i] ^ 0x35u;
  return static_cast<uint8_t>(sum);
}

}  // namespace tarvik

#endif
