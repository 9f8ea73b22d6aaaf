// Every board command of the library, callable through one shape, for the tests that hold for
// all of them alike (failures, null pointers, calls without a connection).
#ifndef TARVIK_TEST_BOARD_COMMANDS_H
#define TARVIK_TEST_BOARD_COMMANDS_H

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "tarvik_int.h"

namespace tarvik_test {

struct PointerArgument {
  const char* name;   // as the public header names it
  bool isByteBuffer;  // else a pointer to one 32-bit integer
};

struct BoardCommand {
  const char* name;
  uint32_t replyLength;                   // R: the reply frame is R + 3 bytes
  std::vector<PointerArgument> pointers;  // in argument order
  // Calls the function with fixed value arguments and these pointers, in argument order.
  std::function<WD_STATUS(WD_HANDLE, void* const* pointers)> call;
};

const std::vector<BoardCommand>& boardCommands();
std::ostream& operator<<(std::ostream& out, const BoardCommand& command);

// Storage behind every pointer argument of any command, filled with one byte value so that a
// test sees any byte a call writes: with fills 0x00 and 0xFF, no write can go unseen.
struct ArgumentBlock {
  explicit ArgumentBlock(uint8_t fill);
  // Pointers for the command's arguments: integers from `ints`, buffers from `buffers`.
  std::vector<void*> pointersFor(const BoardCommand& command);
  bool operator==(const ArgumentBlock& other) const;

  int32_t ints[6];
  uint8_t buffers[3][8];  // longer than any buffer argument: the tail shows overruns
};
std::ostream& operator<<(std::ostream& out, const ArgumentBlock& block);

}  // namespace tarvik_test

#endif
