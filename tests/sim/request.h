// Request frames as the host builds them, for feeding the board model.
#ifndef TARVIK_TESTS_SIM_REQUEST_H
#define TARVIK_TESTS_SIM_REQUEST_H

#include <initializer_list>

#include "model/frame.h"
#include "model/frame_parser.h"

namespace tarvik::sim::test {

// 01, N, the command code and its parameter bytes, checksum. (Built byte by byte: gcc 12 at -O2
// warns falsely about a vector insert into a freshly built two-byte vector.)
inline Bytes request(std::span<const std::uint8_t> code_and_params) {
  Bytes frame;
  frame.reserve(code_and_params.size() + 3);
  frame.push_back(kStartByte);
  frame.push_back(static_cast<std::uint8_t>(code_and_params.size()));
  for (std::uint8_t byte : code_and_params) frame.push_back(byte);
  frame.push_back(checksum(std::span(frame).subspan(1)));
  return frame;
}

inline Bytes request(std::initializer_list<std::uint8_t> code_and_params) {
  return request(std::span(code_and_params.begin(), code_and_params.size()));
}

inline ParsedFrame parsed(const Bytes& frame) {
  return {frame, has_valid_checksum(frame)};
}

inline int be16(std::uint8_t high, std::uint8_t low) {
  return high * 256 + low;
}

// The reply's data bytes D0.. (after 01, R and the status byte, before the checksum).
inline Bytes reply_data(const Bytes& reply) {
  return Bytes(reply.begin() + 3, reply.end() - 1);
}

}  // namespace tarvik::sim::test

#endif
