// A check or repair command run by /bin/sh in its own process group, watched from the loop
// through a pidfd so that it never blocks a tickle.
#ifndef TARVIKD_CHILD_PROCESS_H
#define TARVIKD_CHILD_PROCESS_H

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::tarvikd {

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  /// Starts `command`; stdin and stdout are /dev/null, stderr is tarvikd's, or with
  /// `capture_stderr` a pipe that read_stderr() empties; the environment is tarvikd's with
  /// `extra_environment` ("NAME=value") added. Throws std::runtime_error when /bin/sh cannot be
  /// started.
  ChildProcess(const std::string& command, Clock::duration timeout, bool capture_stderr = false,
               const std::vector<std::string>& extra_environment = {});
  /// Kills the process group and reaps the child.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// Readable once the child has ended; -1 where the kernel (or valgrind) has no pidfd_open.
  int poll_fd() const { return pidfd_; }
  /// When the loop must look at the child again: its deadline, or soon without a pidfd.
  Clock::time_point wake_by() const;

  /// Reaps the child if it has ended and gives its outcome: empty for exit status 0, else why it
  /// failed. Nothing while it still runs before its deadline; a child past its deadline is
  /// killed with its process group and has failed.
  std::optional<std::string> outcome(Clock::time_point now);

  /// The read end of the captured stderr while it is open, else -1; readable when it has more.
  int stderr_fd() const { return stderr_fd_; }
  /// Takes what the captured stderr holds now, without waiting.
  void read_stderr();
  /// What the command wrote to its captured stderr so far, at most kStderrKept bytes, and how
  /// many more there were.
  const std::string& stderr_text() const { return stderr_text_; }
  std::size_t stderr_dropped() const { return stderr_dropped_; }
  static constexpr std::size_t kStderrKept = 4096;

 private:
  void kill_group();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  Clock::time_point deadline_;
  std::chrono::milliseconds timeout_;
  bool reaped_ = false;
  int stderr_fd_ = -1;
  std::string stderr_text_;
  std::size_t stderr_dropped_ = 0;
};

}  // namespace tarvik::tarvikd

#endif
