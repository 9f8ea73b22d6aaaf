#include "board_calls.h"

namespace tarvik::bench {
namespace {

// Outputs live here rather than on the stack of each call, so a benchmark loop measures the
// library and not the compiler's choice of where to put them.
tarvik_test::ArgumentBlock outputs(0x00);

std::vector<BoardCall> makeCalls() {
  std::vector<BoardCall> made;
  for (const tarvik_test::BoardCommand& command : tarvik_test::boardCommands())
    made.push_back({&command, outputs.pointersFor(command)});
  return made;
}

const std::vector<BoardCall>& calls() {
  static const std::vector<BoardCall> all = makeCalls();
  return all;
}

}  // namespace

std::span<const BoardCall> boardCalls() {
  return calls();
}

const BoardCall* findBoardCall(std::string_view name) {
  for (const BoardCall& call : calls()) {
    if (call.name() == name) return &call;
  }
  return nullptr;
}

void teachInstantBoard(void (*setReplyLength)(uint8_t code, uint8_t replyLength)) {
  for (const tarvik_test::BoardCommand& command : tarvik_test::boardCommands())
    setReplyLength(command.code, command.replyLength);
}

}  // namespace tarvik::bench
