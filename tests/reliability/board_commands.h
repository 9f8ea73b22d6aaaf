// Every board command of the library as one row: its frame lengths and a way to call it with
// every output pointing into one block of canary bytes, so a test sees any byte it writes.
#ifndef TARVIK_TESTS_RELIABILITY_BOARD_COMMANDS_H
#define TARVIK_TESTS_RELIABILITY_BOARD_COMMANDS_H

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tarvik_int.h"

namespace reliability {

// All outputs of one call live here. Filled with a pattern before the call and compared after.
struct OutputBlock {
  int32_t values[6];
  uint8_t bytes[3][8];
  uint8_t tail[8];  // past every output: never written

  void fill(uint8_t pattern) { std::memset(this, pattern, sizeof *this); }
  bool operator==(const OutputBlock& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

using BoardCall = WD_STATUS (*)(WD_HANDLE handle, OutputBlock& out);

struct BoardCommand {
  const char* name;
  uint8_t requestLength;  // N
  uint8_t replyLength;    // R
  BoardCall call;
};

// The 23 board commands, with fixed non-zero arguments.
const std::vector<BoardCommand>& boardCommands();

std::string nameOf(const BoardCommand& command);

// For test names and failure messages.
inline void PrintTo(const BoardCommand& command, std::ostream* os) {
  *os << nameOf(command);
}

}  // namespace reliability

#endif
