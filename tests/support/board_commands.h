// Every board command of the library as one row: its frame lengths and one call with fixed
// arguments the board accepts, every pointer argument taken from the caller. The library's,
// the reliability, the Windows tests and the benchmarks all read this table.
#ifndef TARVIK_TESTS_SUPPORT_BOARD_COMMANDS_H
#define TARVIK_TESTS_SUPPORT_BOARD_COMMANDS_H

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "tarvik_int.h"

namespace tarvik::test {

struct PointerArgument {
  const char* name;     // as the public header names it
  bool is_byte_buffer;  // else a pointer to one 32-bit integer
};

struct BoardCommand {
  const char* name;
  uint8_t code;
  uint8_t request_length;                 // N: the request frame is N + 3 bytes
  uint8_t reply_length;                   // R: the reply frame is R + 3 bytes
  std::vector<PointerArgument> pointers;  // in argument order
  // Calls the function with fixed value arguments and these pointers, in argument order.
  WD_STATUS (*call)(WD_HANDLE, void* const* pointers);
};

// Ordered by command code, then read before write where two functions share a code.
const std::vector<BoardCommand>& board_commands();
// The row of that export name; a name not in the table is a fault of the test (it aborts).
const BoardCommand& board_command(std::string_view name);
// The first row with that command code, or nullptr for a code the board does not know.
const BoardCommand* find_board_command_by_code(uint8_t code);
std::ostream& operator<<(std::ostream& out, const BoardCommand& command);

// Storage behind every pointer argument of any command, filled with one byte value so that a
// test sees any byte a call writes: with fills 0x00 and 0xFF, no write can go unseen.
struct ArgumentBlock {
  explicit ArgumentBlock(uint8_t fill);
  // Pointers for the command's arguments: integers from `ints`, buffers from `buffers`.
  std::vector<void*> pointers_for(const BoardCommand& command);
  bool operator==(const ArgumentBlock& other) const;

  int32_t ints[6];
  uint8_t buffers[3][8];
  uint8_t tail[8];  // past every output: a call never writes it
};
std::ostream& operator<<(std::ostream& out, const ArgumentBlock& block);

}  // namespace tarvik::test

#endif
