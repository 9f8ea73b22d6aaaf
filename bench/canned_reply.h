// The reply a board that always agrees sends to a request: full length for the command code,
// status 0, data bytes counting up from 1 (so a device info record starts with its format
// byte 0x01), a valid checksum. An unknown code gets 01 01 F1 checksum.
#ifndef TARVIK_BENCH_CANNED_REPLY_H
#define TARVIK_BENCH_CANNED_REPLY_H

#include <cstddef>
#include <cstdint>

namespace tarvik::bench {

inline constexpr std::size_t kLongestReply = 64;

// R of the board's reply to each command code; 0 for a code the board does not know.
// One case a code, as the command table has one row each: two codes with the same R are not
// one case.
// NOLINTBEGIN(bugprone-branch-clone)
constexpr uint8_t replyLengthFor(uint8_t code) {
  switch (code) {
    case 0x01:
      return 61;
    case 0x02:
      return 5;
    case 0x03:
      return 6;
    case 0x04:
      return 9;
    case 0x05:
      return 3;
    case 0x06:
      return 2;
    case 0x07:
      return 1;
    case 0x08:
      return 2;
    case 0x09:
      return 2;
    case 0x0A:
      return 3;
    case 0x0B:
      return 2;
    case 0x0C:
      return 9;
    case 0x0D:
      return 3;
    case 0x80:
      return 9;
    case 0x81:
      return 33;
    case 0x82:
      return 3;
    case 0x83:
      return 1;
    case 0x84:
      return 3;
    default:
      return 0;
  }
}
// NOLINTEND(bugprone-branch-clone)

constexpr uint8_t lineChecksum(const uint8_t* covered, std::size_t count) {
  uint8_t sum = 1;
  for (std::size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + (covered[i] ^ 0x35));
  return sum;
}

// Writes the reply into `reply` (kLongestReply bytes) and returns its length.
constexpr std::size_t cannedReply(uint8_t code, uint8_t* reply) {
  uint8_t replyLength = replyLengthFor(code);
  uint8_t status = 0x00;
  if (replyLength == 0) {
    replyLength = 1;
    status = 0xF1;
  }
  reply[0] = 0x01;
  reply[1] = replyLength;
  reply[2] = status;
  for (std::size_t i = 3; i < replyLength + 2u; ++i) reply[i] = static_cast<uint8_t>(i - 2);
  reply[replyLength + 2u] = lineChecksum(reply + 1, replyLength + 1u);
  return replyLength + 3u;
}

}  // namespace tarvik::bench

#endif
