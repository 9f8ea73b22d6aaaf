// What a subcommand runs with once the command line is parsed: the board, opened on first
// use, and where its output goes.
#ifndef TARVIKCTL_COMMAND_CONTEXT_H
#define TARVIKCTL_COMMAND_CONTEXT_H

#include <functional>
#include <memory>
#include <ostream>

#include "board_session.h"
#include "report.h"

namespace tarvikctl {

class CommandContext {
 public:
  CommandContext(bool json, std::ostream& out) : json_(json), out_(out) {}

  /// Opens the connection the first time it is asked for.
  BoardSession& board();
  /// Closes the connection if one was opened; a failed close is a BoardError.
  void finish();

  std::ostream& out() { return out_; }
  void print(const Report& report) { print_report(report, json_, out_); }

 private:
  bool json_;
  std::ostream& out_;
  std::unique_ptr<BoardSession> board_;
};

/// A parsed subcommand, values checked, ready to run.
using CommandAction = std::function<void(CommandContext&)>;

}  // namespace tarvikctl

#endif
