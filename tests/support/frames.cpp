/*
 * Builds whole frames around a payload, seals them with the checksum and prints bytes as hex.
 * Requests and replies go through one helper and differ in their third byte alone.
 */
#include "frames.h"

#include <algorithm>
#include <cstdio>

namespace tarvik::test {

uint8_t frame_checksum(const Bytes& frame, uint8_t start) {
  // Without this guard, size() - 2 would wrap around to a huge count for a frame of 0 or 1 bytes.
  if (frame.size() < 2) return start;
  return frame_checksum(frame.data() + 1, frame.size() - 2, start);
}

void reseal(Bytes& frame, uint8_t start) {
  frame.back() = frame_checksum(frame, start);
}

namespace {

Bytes frame(uint8_t third, const Bytes& rest) {
  Bytes bytes(rest.size() + 4, 0x00);
  bytes[0] = 0x01;
  bytes[1] = static_cast<uint8_t>(rest.size() + 1);
  bytes[2] = third;
  std::copy(rest.begin(), rest.end(), bytes.begin() + 3);
  reseal(bytes);
  return bytes;
}

}  // namespace

Bytes request_frame(uint8_t code, const Bytes& parameters) {
  return frame(code, parameters);
}

Bytes reply_frame(const Bytes& data, uint8_t status) {
  return frame(status, data);
}

Bytes plain_reply(uint32_t reply_length) {
  // reply_length must be at least 1, as 0 would wrap around; 1 gives a reply without data.
  Bytes data(reply_length - 1, 0x00);
  if (!data.empty()) data[0] = 0x01;
  return reply_frame(data);
}

std::string hex(const uint8_t* bytes, size_t count) {
  std::string text;
  char digits[4];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof digits, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += digits;
  }
  return text;
}

std::string hex(const Bytes& bytes) {
  return hex(bytes.data(), bytes.size());
}

}  // namespace tarvik::test
