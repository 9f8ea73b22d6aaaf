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
  const tarvik::test::BoardCommand* command;
  std::vector<void*> pointers;  // into one block of outputs that lives as long as the program

  std::string_view name() const { return command->name; }
  uint8_t request_length() const { return command->request_length; }  // N: command code and parameter bytes
  uint8_t reply_length() const { return command->reply_length; }      // R: status byte and data bytes
  // Bytes on the line for one call, both directions.
  unsigned line_bytes() const { return request_length() + 3u + reply_length() + 3u; }
  WD_STATUS call(WD_HANDLE handle) const { return command->call(handle, pointers.data()); }
};

std::span<const BoardCall> board_calls();

// The call of that name, or nullptr.
const BoardCall* find_board_call(std::string_view name);

// Tells the instant provider's board the reply length of every command code in the table.
void teach_instant_board(void (*set_reply_length)(uint8_t code, uint8_t reply_length));

// The line's limit for one call: 10 bits a byte at 18468 baud, both frames, in seconds.
inline constexpr double kLineBaud = 18468.0;
inline double line_limit_seconds(const BoardCall& call) {
  return call.line_bytes() * 10.0 / kLineBaud;
}

}  // namespace tarvik::bench

#endif
