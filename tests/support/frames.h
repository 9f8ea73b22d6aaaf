// Frames as the board and the library put them on the line, built by the tests' own code.
#ifndef TARVIK_TESTS_SUPPORT_FRAMES_H
#define TARVIK_TESTS_SUPPORT_FRAMES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::test {

using Bytes = std::vector<uint8_t>;

// The checksum over `count` covered bytes: it starts at 1 and adds each covered byte XOR 0x35,
// keeping 8 bits. `start` other than 1 builds broken frames. Allocates nothing, so the
// benchmarks' boards use it too.
constexpr uint8_t frame_checksum(const uint8_t* covered, size_t count, uint8_t start = 1) {
  uint8_t sum = start;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + (covered[i] ^ 0x35));
  return sum;
}

// The checksum of a whole frame: over bytes 1 to the one before the checksum.
uint8_t frame_checksum(const Bytes& frame, uint8_t start = 1);

// 01, N, code, parameters, checksum: a request as the library must send it.
Bytes request_frame(uint8_t code, const Bytes& parameters);

// 01, R, status, data, checksum: a board reply whose data are D0, D1, ...
Bytes reply_frame(const Bytes& data, uint8_t status = 0x00);

// A reply of R bytes (status byte and R - 1 data bytes) with D0 = 0x01, so that it also
// passes the device info record check, and D1 onward 0.
Bytes plain_reply(uint32_t reply_length);

// Sets the last byte to the checksum of the rest, after a test changed a covered byte.
void reseal(Bytes& frame, uint8_t start = 1);

// "01 01 02 6C"
std::string hex(const Bytes& bytes);
std::string hex(const uint8_t* bytes, size_t count);

}  // namespace tarvik::test

#endif
