// The board as tarvikd uses it: open, arm, tickle, disarm, each failure as one sentence.
#ifndef TARVIKD_BOARD_LINK_H
#define TARVIKD_BOARD_LINK_H

#include <optional>
#include <string>

#include "config.h"
#include "tarvik_int.h"

namespace tarvik::tarvikd {

class BoardLink {
 public:
  BoardLink() = default;
  ~BoardLink() { close(); }
  BoardLink(const BoardLink&) = delete;
  BoardLink& operator=(const BoardLink&) = delete;

  bool connected() const { return handle_ != nullptr; }
  WD_HANDLE handle() const { return handle_; }
  /// The D2XX version line the last successful WD_Open() left, for tarvikctl's version rows.
  const std::string& driver_version_line() const { return driver_version_line_; }

  /// Opens the board (at config.port when set) and arms its watchdog: the time-out and re-arm
  /// time written and read back, the PC reset as configured, the watchdog on. Empty on success,
  /// else why, with the board closed again.
  std::string connect_and_arm(const Config& config);
  /// Arms the open board as connect_and_arm() does; empty on success, else why (the board stays
  /// open: the caller decides whether it is lost).
  std::string arm(const Config& config);
  /// Reads the watchdog's state back (two requests, each a tickle). Empty when it is as the
  /// configuration says; else how it differs, or why it could not be read (`read_failed` set).
  std::string differences(const Config& config, bool& read_failed);
  /// Opens the board without sending anything; empty on success, else why. A named port that
  /// is missing or no serial port is refused before the library is asked.
  std::string open(const Config& config);
  /// What is wrong with the named port: "PATH: No such file or directory", "PATH is a folder,
  /// not a serial port"; empty when it may be a serial port.
  static std::string port_problem(const std::string& path);
  /// One tickle; the temperature it reads, or why it failed.
  std::optional<std::string> tickle(int& temperature);
  /// Turns the watchdog off; empty on success, else why.
  std::string disarm();
  void close();

 private:
  static std::string failure(const char* call, WD_STATUS status);

  WD_HANDLE handle_ = nullptr;
  std::string driver_version_line_;
};

}  // namespace tarvik::tarvikd

#endif
