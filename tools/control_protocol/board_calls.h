// The library's board commands as tarvikd's control socket carries them: each export's name,
// its value arguments and its outputs, both in the export's argument order, and whether a
// request with given arguments only reads the board.
//
// Values travel as JSON: an integer argument or output as a number, a byte buffer as an array
// of numbers 0 to 255 of the buffer's length.
#ifndef TARVIK_CONTROL_PROTOCOL_BOARD_CALLS_H
#define TARVIK_CONTROL_PROTOCOL_BOARD_CALLS_H

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "tarvik_int.h"

namespace tarvik::control {

/// An argument is checked against the width of its field on the line, so that the board gets
/// the value asked for and not its low bits: Byte 0 to 255, Word 0 to 65535, TempOffset -16 to
/// 15 (the 5-bit temperature offset), Integer any 32-bit value (an argument never sent, or an
/// output).
enum class ValueKind { Integer, Byte, Word, TempOffset, FourBytes, SixBytes, EightBytes };

struct BoardCall {
  std::string_view name;
  std::vector<ValueKind> inputs;
  std::vector<ValueKind> outputs;
  /// True when the request changes nothing on the board, so that an earlier answer to the same
  /// request stands for it; args have passed check_values.
  bool (*only_reads)(const nlohmann::json& args);
  /// Calls the export; on WD_OK outputs becomes the array of its outputs, else it is left alone.
  WD_STATUS (*invoke)(WD_HANDLE board, const nlohmann::json& args, nlohmann::json& outputs);
};

/// Every board command of the library: all exports but WD_Open, WD_Close, WD_GetDllVersion and
/// WD_GetErrorInfoMsg.
const std::vector<BoardCall>& board_calls();

/// nullptr when no board call has that name.
const BoardCall* find_board_call(std::string_view name);

/// Empty when values is an array that fits kinds; otherwise what is wrong with it, such as
/// "argument 2 is not a whole number from -2147483648 to 2147483647". what names the values in
/// the message: "argument" or "output".
std::string check_values(const std::vector<ValueKind>& kinds, const nlohmann::json& values, std::string_view what);

}  // namespace tarvik::control

#endif
