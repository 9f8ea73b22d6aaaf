// tarvik-boardsim as a child process of a test: the far end's path it prints once it serves,
// its log followed line by line, stopped by its PID.
#ifndef TARVIK_TESTS_SUPPORT_BOARDSIM_PROCESS_H
#define TARVIK_TESTS_SUPPORT_BOARDSIM_PROCESS_H

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.h"

namespace tarvik::test {

class SimProcess {
 public:
  // Throws when the simulator does not start or prints no path. TARVIK_BOARDSIM is the path of
  // the simulator the build made, defined by the test program's target.
  explicit SimProcess(const std::vector<std::string>& options, const std::string& program = TARVIK_BOARDSIM)
      : child_(command_line(program, options)) {
    auto line = child_.read_stdout_line(std::chrono::seconds(10));
    if (!line) {
      std::string said = child_.drain_stderr();
      child_.stop(SIGKILL);
      throw std::runtime_error("the simulator printed no path; stderr: " + said);
    }
    path_ = *line;
  }

  const std::string& path() const { return path_; }
  pid_t pid() const { return child_.pid(); }
  int stop(int signal = SIGTERM) { return child_.stop(signal); }
  int wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return child_.wait_for_exit(timeout);
  }
  // The simulator flushes each log line.
  bool wait_for_log(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return child_.wait_for_log(text, timeout);
  }
  std::string drain_stderr() { return child_.drain_stderr(); }

 private:
  static std::vector<std::string> command_line(const std::string& program, const std::vector<std::string>& options) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
  }

  ChildProcess child_;
  std::string path_;
};

}  // namespace tarvik::test

#endif
