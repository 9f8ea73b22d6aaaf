#include "command_context.h"

namespace tarvikctl {

BoardSession& CommandContext::board() {
  if (!board_) board_ = std::make_unique<BoardSession>();
  return *board_;
}

void CommandContext::finish() {
  if (board_) board_->close();
}

}  // namespace tarvikctl
