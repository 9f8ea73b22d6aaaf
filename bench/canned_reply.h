// The reply a board that always agrees sends to a request: full length for the command code,
// status 0, data bytes counting up from 1 (so a device info record starts with its format
// byte 0x01), a valid checksum. An unknown code gets 01 01 F1 checksum.
#ifndef TARVIK_BENCH_CANNED_REPLY_H
#define TARVIK_BENCH_CANNED_REPLY_H

#include <cstddef>
#include <cstdint>

#include "frames.h"

namespace tarvik::bench {

inline constexpr std::size_t kLongestReply = 64;

// Writes the reply into `reply` (kLongestReply bytes) and returns its length. `replyLength` is R
// of the command's row in the test-side table, 0 for a code the board does not know.
constexpr std::size_t cannedReply(uint8_t replyLength, uint8_t* reply) {
  uint8_t status = 0x00;
  if (replyLength == 0) {
    replyLength = 1;
    status = 0xF1;
  }
  reply[0] = 0x01;
  reply[1] = replyLength;
  reply[2] = status;
  for (std::size_t i = 3; i < replyLength + 2u; ++i) reply[i] = static_cast<uint8_t>(i - 2);
  reply[replyLength + 2u] = tarvik_test::frameChecksum(reply + 1, replyLength + 1u);
  return replyLength + 3u;
}

}  // namespace tarvik::bench

#endif
