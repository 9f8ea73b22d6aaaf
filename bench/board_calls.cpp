#include "board_calls.h"

namespace tarvik::bench {
namespace {

// Outputs live here rather than on the stack of each call, so a benchmark loop measures the
// library and not the compiler's choice of where to put them.
tarvik::test::ArgumentBlock outputs(0x00);

std::vector<BoardCall> make_calls() {
  std::vector<BoardCall> made;
  for (const tarvik::test::BoardCommand& command : tarvik::test::board_commands())
    made.push_back({&command, outputs.pointers_for(command)});
  return made;
}

const std::vector<BoardCall>& calls() {
  static const std::vector<BoardCall> all = make_calls();
  return all;
}

}  // namespace

std::span<const BoardCall> board_calls() {
  return calls();
}

const BoardCall* find_board_call(std::string_view name) {
  for (const BoardCall& call : calls()) {
    if (call.name() == name) return &call;
  }
  return nullptr;
}

void teach_instant_board(void (*set_reply_length)(uint8_t code, uint8_t reply_length)) {
  for (const tarvik::test::BoardCommand& command : tarvik::test::board_commands())
    set_reply_length(command.code, command.reply_length);
}

}  // namespace tarvik::bench
