// Every board command of the library, callable alike: its name, its command code and N, and one
// call with fixed arguments that the board accepts.
#ifndef TARVIK_BENCH_BOARD_CALLS_H
#define TARVIK_BENCH_BOARD_CALLS_H

#include <cstdint>
#include <span>
#include <string_view>

#include "canned_reply.h"
#include "tarvik_int.h"

namespace tarvik::bench {

struct BoardCall {
  std::string_view name;
  uint8_t code;
  uint8_t requestLength;  // N: command code and parameter bytes
  WD_STATUS (*call)(WD_HANDLE handle);

  // R: status byte and data bytes, as the board that always agrees sends them.
  uint8_t replyLength() const { return replyLengthFor(code); }
  // Bytes on the line for one call, both directions.
  unsigned lineBytes() const { return requestLength + 3u + replyLength() + 3u; }
};

std::span<const BoardCall> boardCalls();

// The call of that name, or nullptr.
const BoardCall* findBoardCall(std::string_view name);

// The line's limit for one call: 10 bits a byte at 18468 baud, both frames, in seconds.
inline constexpr double kLineBaud = 18468.0;
inline double lineLimitSeconds(const BoardCall& call) {
  return call.lineBytes() * 10.0 / kLineBaud;
}

}  // namespace tarvik::bench

#endif
