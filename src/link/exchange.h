// One request frame out, one reply frame in.
//
// Request: 01 N code P0 .. P(N-2) checksum. Reply: two bytes the library does not examine,
// a status byte, data D0 .. D(R-2), checksum. The checksum covers every byte but the first.
#ifndef TARVIK_LINK_EXCHANGE_H
#define TARVIK_LINK_EXCHANGE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "d2xx_api.h"
#include "link/checksum.h"
#include "link/link_context.h"
#include "tarvik_int.h"

namespace tarvik {

// A command's code with the N of its request and the R of its reply.
struct CommandFrame {
  uint8_t code;
  uint8_t request_length;
  uint8_t reply_length;
};

inline constexpr std::size_t kFrameOverhead = 3;
inline constexpr std::size_t kStatusByte = 2;
inline constexpr uint8_t kBoardSaysBadChecksum = 0xF0;
inline constexpr uint8_t kBoardSaysUnknownCommand = 0xF1;

// The failures, with their texts; out of line, as a call that succeeds never runs them.
WD_STATUS write_failed(FT_STATUS status);
WD_STATUS read_failed(FT_STATUS status);
// A board error reply (recognised at any length of three bytes or more, without its checksum),
// else a reply of the wrong length, after which the link expects that the reply may still come;
// WD_OK if it is neither.
WD_STATUS unexpected_reply(LinkContext& link, uint32_t received, uint32_t expected);
WD_STATUS reply_checksum_wrong();

// After a reply that came short, reads and drops what still arrives until the line has been
// quiet for kQuietMs, for at most kMostQuietReads reads of that long each: a late reply, or
// the tail of one, that is on its way then is never taken for the next one's. Only then does
// the next request go out. Out of line: an exchange after one that succeeded never runs it.
inline constexpr uint32_t kQuietMs = 20;
inline constexpr int kMostQuietReads = 5;
void let_line_fall_quiet(LinkContext& link);

// Puts N and the code of `Frame` in the link's request and zeroes its parameter bytes, so that
// those a command does not set go out as 0.
template <CommandFrame Frame>
void start_request(LinkContext& link) {
  static_assert(Frame.request_length + kFrameOverhead <= kFrameBufferSize);
  link.request[1] = Frame.request_length;
  link.request[2] = Frame.code;
  std::memset(link.request + kFrameOverhead, 0, Frame.request_length);
}

// The checksum of the request that start_request<Frame> began and the command filled in. A
// request without parameter bytes is the same every time, so its checksum is a constant.
template <CommandFrame Frame>
uint8_t request_checksum(const uint8_t (&request)[kFrameBufferSize]) {
  if constexpr (Frame.request_length == 1) {
    constexpr uint8_t kCovered[] = {Frame.request_length, Frame.code};
    constexpr uint8_t kChecksum = frame_checksum(kCovered, sizeof kCovered);
    return kChecksum;
  } else {
    return frame_checksum_at<1, Frame.request_length + 1u>(request);
  }
}

// Completes, writes and reads the frame pair that start_request<Frame> began and validates the
// reply: WD_OK, or WD_ERR_READ, WD_ERR_WRITE, WD_ERR_REPLY_CHECKSUM, WD_ERR_REQUEST_CHECKSUM,
// WD_ERR_BAD_COMMAND with the texts set. On WD_OK the data D0 on are at link.reply + 3.
template <CommandFrame Frame>
[[gnu::always_inline]] inline WD_STATUS exchange(LinkContext& link) {
  constexpr uint32_t kRequestLength = Frame.request_length;
  constexpr uint32_t kExpected = Frame.reply_length + kFrameOverhead;
  static_assert(kExpected <= kFrameBufferSize);
  const DriverCalls& driver = link.driver;
  uint8_t* const request = link.request;
  uint8_t* const reply = link.reply;

  // The request is completed first, so that its bytes are stored next to the ones start_request
  // stored, before any call to the driver.
  request[0] = 0x01;
  request[kRequestLength + 2] = request_checksum<Frame>(link.request);

  // Drops whatever arrived since the last exchange, such as the late tail of an earlier reply.
  driver.purge(link.bridge, FT_PURGE_RX);
  if (link.reply_may_still_come) [[unlikely]]
    let_line_fall_quiet(link);
  // Only what this reply can fill: a short one then leaves no byte of an earlier one behind.
  std::memset(reply, 0, kExpected);

  link.driver_count = 0;
  FT_STATUS status = driver.write(link.bridge, request, kRequestLength + kFrameOverhead, &link.driver_count);
  link.last_driver_status = status;
  if (status != FT_OK) return write_failed(status);

  link.driver_count = 0;
  status = driver.read(link.bridge, reply, kExpected, &link.driver_count);
  link.last_driver_status = status;
  if (status != FT_OK) return read_failed(status);

  // The status byte was zeroed above, so it is 0 here for a reply of under three bytes.
  const uint32_t received = link.driver_count;
  if (received != kExpected || reply[kStatusByte] == kBoardSaysBadChecksum ||
      reply[kStatusByte] == kBoardSaysUnknownCommand) {
    const WD_STATUS unexpected = unexpected_reply(link, received, kExpected);
    if (unexpected != WD_OK) return unexpected;
  }
  constexpr std::size_t kCovered = Frame.reply_length + 1u;
  if (frame_checksum_at<1, kCovered>(link.reply) != reply[kCovered + 1]) return reply_checksum_wrong();
  return WD_OK;
}

}  // namespace tarvik

#endif
