// What a subcommand runs with once the command line is parsed: the board, opened on first
// use through the library or through tarvikd, and where its output goes.
#ifndef TARVIKCTL_COMMAND_CONTEXT_H
#define TARVIKCTL_COMMAND_CONTEXT_H

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "board_session.h"
#include "control_client.h"
#include "report.h"

namespace tarvikctl {

/// How the board is reached. Unless direct, through tarvikd's socket when tarvikd runs there;
/// when the socket was named on the command line, only through it.
struct BoardRoute {
  bool direct = false;
  std::string socket_path;
  bool socket_named = false;
};

class CommandContext {
 public:
  CommandContext(bool json, std::ostream& out, BoardRoute route = {true, {}, false})
      : json_(json), out_(out), route_(std::move(route)) {}

  /// Opens the connection the first time it is asked for.
  BoardSession& board();
  /// tarvikd's socket, for what only tarvikd knows; an error when tarvikd cannot be reached.
  ControlClient& control();
  /// Closes the connection if one was opened (a failed close is a BoardError), and says on
  /// stderr which readings were tarvikd's earlier ones.
  void finish();

  std::ostream& out() { return out_; }
  bool json() const { return json_; }
  /// With --json, readings answered from tarvikd's earlier ones are listed in "cached_readings".
  void print(const Report& report);

 private:
  bool json_;
  std::ostream& out_;
  BoardRoute route_;
  std::unique_ptr<BoardSession> board_;
  std::unique_ptr<ControlClient> control_;
};

/// A parsed subcommand, values checked, ready to run.
using CommandAction = std::function<void(CommandContext&)>;

}  // namespace tarvikctl

#endif
