/*
 * Computes and checks the line's checksum and builds reply frames around it.
 */
#include "model/frame.h"

namespace tarvik::sim {

// The sum wraps at 8 bits: covering 01 F0 gives 01 + 34 + C5 = FA.
std::uint8_t checksum(std::span<const std::uint8_t> covered) {
  std::uint8_t sum = 1;
  for (std::uint8_t byte : covered) sum = static_cast<std::uint8_t>(sum + (byte ^ 0x35));
  return sum;
}

bool has_valid_checksum(std::span<const std::uint8_t> frame) {
  // Below two bytes the size - 2 that follows would wrap around.
  if (frame.size() < 3) return false;
  return checksum(frame.subspan(1, frame.size() - 2)) == frame.back();
}

Bytes make_reply(std::uint8_t status, std::span<const std::uint8_t> data) {
  Bytes reply;
  reply.reserve(data.size() + 4);
  reply.push_back(kStartByte);
  reply.push_back(static_cast<std::uint8_t>(data.size() + 1));
  reply.push_back(status);
  reply.insert(reply.end(), data.begin(), data.end());
  // Taken before the checksum is appended, so it covers length, status and data.
  reply.push_back(checksum(std::span(reply).subspan(1)));
  return reply;
}

Bytes make_error_reply(std::uint8_t status) {
  return make_reply(status, {});
}

}  // namespace tarvik::sim
