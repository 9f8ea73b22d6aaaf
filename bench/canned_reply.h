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

// Writes the reply into `reply` (kLongestReply bytes) and returns its length. `reply_length` is R
// of the command's row in the test-side table, 0 for a code the board does not know.
constexpr std::size_t canned_reply(uint8_t reply_length, uint8_t* reply) {
  uint8_t status = 0x00;
  if (reply_length == 0) {
    reply_length = 1;
    status = 0xF1;
  }
  reply[0] = 0x01;
  reply[1] = reply_length;
  reply[2] = status;
  for (std::size_t i = 3; i < reply_length + 2u; ++i) reply[i] = static_cast<uint8_t>(i - 2);
  reply[reply_length + 2u] = tarvik::test::frame_checksum(reply + 1, reply_length + 1u);
  return reply_length + 3u;
}

}  // namespace tarvik::bench

#endif
