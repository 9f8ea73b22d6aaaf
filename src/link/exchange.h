// One request frame out, one reply frame in.
//
// Request: 01 N code P0 .. P(N-2) checksum. Reply: two bytes the library does not examine,
// a status byte, data D0 .. D(R-2), checksum. The checksum covers every byte but the first.
#ifndef TARVIK_LINK_EXCHANGE_H
#define TARVIK_LINK_EXCHANGE_H

#include <cstddef>
#include <cstdint>

#include "tarvik_int.h"

namespace tarvik {

inline constexpr std::size_t kFrameBufferSize = 96;

// A command's code with the N of its request and the R of its reply.
struct CommandFrame {
  uint8_t code;
  uint8_t requestLength;
  uint8_t replyLength;
};

// Zeroes the whole request buffer, so parameter bytes a command does not set go out as 0.
void clearRequest();

// Puts N and the command code in place; returns where parameter byte P0 goes.
uint8_t* startRequest(const CommandFrame& frame);

// Completes, writes and reads the frame pair and validates the reply: WD_OK, or
// WD_ERR_READ, WD_ERR_WRITE, WD_ERR_REPLY_CHECKSUM, WD_ERR_REQUEST_CHECKSUM, WD_ERR_BAD_COMMAND
// with the texts set.
WD_STATUS TarvikBuffTxRX(int32_t replyLen);

inline WD_STATUS exchange(const CommandFrame& frame) {
  return TarvikBuffTxRX(frame.replyLength);
}

// The reply's data bytes D0 on; valid after an exchange that returned WD_OK.
const uint8_t* replyData();

}  // namespace tarvik

#endif
