// What a subcommand runs with once the command line is parsed: the board, opened on first
// use through the library or through tarvikd, and the output it prints, held until the command
// is done.
#ifndef TARVIKCTL_COMMAND_CONTEXT_H
#define TARVIKCTL_COMMAND_CONTEXT_H

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "board_session.h"
#include "control_client.h"
#include "report.h"

namespace tarvik::tarvikctl {

/// How the board is reached. Unless direct, through tarvikd's socket when tarvikd runs there;
/// when the socket was named on the command line, only through it.
struct BoardRoute {
  bool direct = false;
  std::string socket_path;
  bool socket_named = false;
};

class CommandContext {
 public:
  explicit CommandContext(bool json, BoardRoute route = {true, {}, false}) : json_(json), route_(std::move(route)) {}

  /// Opens the connection the first time it is asked for.
  BoardSession& board();
  /// tarvikd's socket, for what only tarvikd knows; an error when tarvikd cannot be reached.
  ControlClient& control();
  /// Closes the connection if one was opened (a failed close is a BoardError), and says on
  /// stderr which readings were tarvikd's earlier ones.
  void finish();

  bool json() const { return json_; }
  std::ostream& out() { return out_; }
  /// What the command has printed so far.
  std::string output() const { return out_.str(); }

  /// A reading, or a write's answer from the board. With --json, readings answered from
  /// tarvikd's earlier ones are listed in "cached_readings".
  void print(const Report& report);
  /// What a write sent, for scripts: shown with --json only, since a person asked for it already.
  void print_written(const Report& report) {
    if (json_) print(report);
  }

  /// A board failure the command has already answered for in its output (metrics prints
  /// tarvik_up 0): shown on stderr as any failure, but the tool still exits 0.
  void record_failure(const BoardError& error) { recorded_failure_ = error; }
  const std::optional<BoardError>& recorded_failure() const { return recorded_failure_; }

 private:
  bool json_;
  std::ostringstream out_;
  BoardRoute route_;
  std::unique_ptr<BoardSession> board_;
  std::unique_ptr<ControlClient> control_;
  std::optional<BoardError> recorded_failure_;
};

/// A parsed subcommand, values checked, ready to run.
using CommandAction = std::function<void(CommandContext&)>;

}  // namespace tarvik::tarvikctl

#endif
