// The frame checksum, the same in both directions.
#ifndef TARVIK_LINK_CHECKSUM_H
#define TARVIK_LINK_CHECKSUM_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvik {

// Starts at 1, not 0, and adds each covered byte XOR 0x35, keeping the low 8 bits.
//
// Eight bytes at a time at run time: the sum keeps only 8 bits, so the bytes of a word may be
// XORed at once and added in pairs, lanes of 16 bits never carrying into each other (8 bytes of
// at most 255 sum to at most 2040), and the lane sums then folded into the top lane.
constexpr uint8_t frame_checksum(const uint8_t* covered, std::size_t count) {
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

inline constexpr std::size_t kChecksumBlock = 16;

// The checksum of the Count bytes of `frame` from Start on, for a length known when compiling.
// With SSE2 it reads whole 16-byte blocks, up to the block that holds the last covered byte, and
// masks off the bytes past it: one XOR and one sum of absolute differences against 0 (the sum
// of the 16 bytes) per block. The frame must therefore reach to the end of that block, which the
// static_assert checks.
template <std::size_t Start, std::size_t Count, std::size_t FrameSize>
uint8_t frame_checksum_at(const uint8_t (&frame)[FrameSize]) {
  constexpr std::size_t kBlocks = (Count + kChecksumBlock - 1) / kChecksumBlock;
  static_assert(Count > 0 && Start + kBlocks * kChecksumBlock <= FrameSize);
#if defined(__SSE2__)
  // 16 bytes of 0xFF then 16 of 0: the 16 from (16 - n) on keep the first n bytes of a block.
  alignas(16) static constexpr uint8_t kKeepFirst[2 * kChecksumBlock] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  constexpr std::size_t kLastBlockBytes = Count - (kBlocks - 1) * kChecksumBlock;
  const __m128i xor_every_byte = _mm_set1_epi8(0x35);
  const __m128i zero = _mm_setzero_si128();
  __m128i sums = zero;
  for (std::size_t block = 0; block < kBlocks; ++block) {
    const uint8_t* const start = frame + Start + block * kChecksumBlock;
    __m128i bytes = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(start)), xor_every_byte);
    if (kLastBlockBytes != kChecksumBlock && block == kBlocks - 1) {
      const auto* keep = reinterpret_cast<const __m128i*>(kKeepFirst + kChecksumBlock - kLastBlockBytes);
      bytes = _mm_and_si128(bytes, _mm_loadu_si128(keep));
    }
    sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, zero));
  }
  // Of a block's two sums the upper one, of its bytes 8 to 15, is 0 when no covered byte is there.
  uint32_t sum = 1u + static_cast<uint32_t>(_mm_cvtsi128_si32(sums));
  if constexpr (Count > kChecksumBlock / 2) {
    sum += static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  }
  return static_cast<uint8_t>(sum);
#else
  return frame_checksum(frame + Start, Count);
#endif
}

}  // namespace tarvik

#endif
