// One request frame out, one reply frame in.
//
// Request: 01 N code P0 .. P(N-2) checksum. Reply: two bytes the library does not examine,
// a status byte, data D0 .. D(R-2), checksum. The checksum covers every byte but the first.
#ifndef TARVIK_LINK_EXCHANGE_H
#define TARVIK_LINK_EXCHANGE_H

#include <cstddef>
#include <cstdint>

#include "link/link_context.h"
#include "tarvik_int.h"

namespace tarvik {

// A command's code with the N of its request and the R of its reply.
struct CommandFrame {
  uint8_t code;
  uint8_t requestLength;
  uint8_t replyLength;
};

inline constexpr std::size_t kFrameOverhead = 3;

// Puts N and the code of `frame` in the link's request and zeroes its parameter bytes, so that
// those a command does not set go out as 0. Returns where parameter byte P0 goes.
uint8_t* startRequest(LinkContext& link, const CommandFrame& frame);

// Completes, writes and reads the frame pair started with the same frame and validates the
// reply: WD_OK, or WD_ERR_READ, WD_ERR_WRITE, WD_ERR_REPLY_CHECKSUM, WD_ERR_REQUEST_CHECKSUM,
// WD_ERR_BAD_COMMAND with the texts set. On WD_OK the data D0 on are at link.reply + 3.
WD_STATUS exchange(LinkContext& link, const CommandFrame& frame);

}  // namespace tarvik

#endif
