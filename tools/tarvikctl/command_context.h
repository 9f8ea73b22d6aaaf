// What a subcommand runs with once the command line is parsed: the board, opened on first
// use, and the output it prints, held until the command is done.
#ifndef TARVIKCTL_COMMAND_CONTEXT_H
#define TARVIKCTL_COMMAND_CONTEXT_H

#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "board_session.h"
#include "report.h"

namespace tarvikctl {

class CommandContext {
 public:
  explicit CommandContext(bool json) : json_(json) {}

  /// Opens the connection the first time it is asked for.
  BoardSession& board();
  /// Closes the connection if one was opened; a failed close is a BoardError.
  void finish();

  bool json() const { return json_; }
  std::ostream& out() { return out_; }
  /// What the command has printed so far.
  std::string output() const { return out_.str(); }

  /// A reading, or a write's answer from the board.
  void print(const Report& report) { print_report(report, json_, out_); }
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
  std::unique_ptr<BoardSession> board_;
  std::optional<BoardError> recorded_failure_;
};

/// A parsed subcommand, values checked, ready to run.
using CommandAction = std::function<void(CommandContext&)>;

}  // namespace tarvikctl

#endif
