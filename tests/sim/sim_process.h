// Runs tarvik-boardsim as a child process: reads the far end's path it prints, follows its log,
// stops it by its PID.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tarvik::sim::test {

class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& options, const std::string& program = TARVIK_BOARDSIM) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<std::string> args{program};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    stdout_ = out[0];
    stderr_ = err[0];
    if (rc != 0) {
      pid_ = -1;
      closePipes();
      throw std::runtime_error("cannot start " + program);
    }
    auto line = readLine(stdout_, outBuffer_, std::chrono::seconds(10));
    if (!line) {
      std::string said = drainStderr();
      stop(SIGKILL);
      closePipes();
      throw std::runtime_error("the simulator printed no path; stderr: " + said);
    }
    path_ = *line;
  }

  ~SimProcess() {
    if (pid_ > 0) stop();
    closePipes();
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const std::string& path() const { return path_; }
  pid_t pid() const { return pid_; }

  // Sends `signal` and waits for the process; returns its wait status, or -1 when it was
  // already stopped (kill(-1) would signal every process this user may signal).
  int stop(int signal = SIGTERM) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  // Waits for the process to end by itself; returns its wait status, or -1 when it is still
  // running after `timeout` (or was already stopped).
  int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    if (pid_ <= 0) return -1;
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      if (std::chrono::steady_clock::now() >= end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Waits for a stderr line that contains `text` (the simulator flushes each line).
  bool waitForLog(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      auto line = readLine(stderr_, errBuffer_, left);
      if (!line) return false;
      stderrSeen_ += *line + "\n";
      if (line->find(text) != std::string::npos) return true;
    }
  }

  // Everything the simulator has written on stderr so far (waits briefly for more).
  std::string drainStderr() {
    while (auto line = readLine(stderr_, errBuffer_, std::chrono::milliseconds(100))) stderrSeen_ += *line + "\n";
    return stderrSeen_;
  }

 private:
  void closePipes() {
    if (stdout_ >= 0) ::close(stdout_);
    if (stderr_ >= 0) ::close(stderr_);
    stdout_ = stderr_ = -1;
  }

  static std::optional<std::string> readLine(int fd, std::string& buffer, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      auto newline = buffer.find('\n');
      if (newline != std::string::npos) {
        std::string line = buffer.substr(0, newline);
        buffer.erase(0, newline + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char chunk[256];
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
  std::string outBuffer_;
  std::string errBuffer_;
  std::string stderrSeen_;
  std::string path_;
};

}  // namespace tarvik::sim::test
