// The commands the board knows: code, request length N, reply length R and the handler.
#ifndef TARVIK_SIM_MODEL_COMMAND_TABLE_H
#define TARVIK_SIM_MODEL_COMMAND_TABLE_H

#include <cstdint>
#include <span>

#include "model/board_state.h"
#include "model/frame.h"

namespace tarvik::sim {

// A handler sees the parameter bytes P0.. and returns exactly R - 1 reply data bytes.
using CommandHandler = Bytes (*)(BoardState& state, std::span<const std::uint8_t> params, Millis now);

struct Command {
  std::uint8_t code;
  std::uint8_t n;  // 1 + number of parameter bytes
  std::uint8_t r;  // 1 + number of reply data bytes
  const char* name;
  CommandHandler handler;
};

std::span<const Command> command_table();
const Command* find_command(std::uint8_t code);

// The longest request of the table: a length byte above it cannot start a request.
inline constexpr std::uint8_t kMaxRequestN = 18;

}  // namespace tarvik::sim

#endif
