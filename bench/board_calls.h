// Every board command of the library, callable alike: the rows of the test-side table
// (tests/support/board_commands.h), each with outputs that stay in place for the whole run.
#ifndef TARVIK_BENCH_BOARD_CALLS_H
#define TARVIK_BENCH_BOARD_CALLS_H

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "board_commands.h"
#include "tarvik_int.h"

namespace tarvik::bench {

struct BoardCall {
  const tarvik_test::BoardCommand* command;
  std::vector<void*> pointers;  // into one block of outputs that lives as long as the program

  std::string_view name() const { return command->name; }
  uint8_t requestLength() const { return command->requestLength; }  // N: command code and parameter bytes
  uint8_t replyLength() const { return command->replyLength; }      // R: status byte and data bytes
  // Bytes on the line for one call, both directions.
  unsigned lineBytes() const { return requestLength() + 3u + replyLength() + 3u; }
  WD_STATUS call(WD_HANDLE handle) const { return command->call(handle, pointers.data()); }
};

std::span<const BoardCall> boardCalls();

// The call of that name, or nullptr.
const BoardCall* findBoardCall(std::string_view name);

// Tells the instant provider's board the reply length of every command code in the table.
void teachInstantBoard(void (*setReplyLength)(uint8_t code, uint8_t replyLength));

// The line's limit for one call: 10 bits a byte at 18468 baud, both frames, in seconds.
inline constexpr double kLineBaud = 18468.0;
inline double lineLimitSeconds(const BoardCall& call) {
  return call.lineBytes() * 10.0 / kLineBaud;
}

}  // namespace tarvik::bench

#endif
