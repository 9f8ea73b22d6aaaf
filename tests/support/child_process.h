// How a test starts a program of ours as a child process: run to its end with what it printed,
// or kept running while the test reads its output line by line and stops it by its PID. Header
// only, so a test folder needs no more than the include path.
#ifndef TARVIK_TESTS_SUPPORT_CHILD_PROCESS_H
#define TARVIK_TESTS_SUPPORT_CHILD_PROCESS_H

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tarvik::test {

struct ChildRun {
  int exit_code = -1;  // 128 + the signal when a signal ended it
  std::string out;
  std::string err;
};

// Runs argv[0] with `environment` ("NAME=value" entries) and its standard input on /dev/null,
// collecting both outputs; standard output goes into the file at `stdoutPath` instead when one
// is given (such as /dev/full), and `out` stays empty. Throws when it cannot start.
ChildRun run_to_end(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                    const std::string& stdout_path = "");

// This process's environment as "NAME=value" entries.
std::vector<std::string> inherited_environment();

// A child that runs beside the test, with its standard output read through a pipe and its
// standard error through a pipe or shared with the test. Stopped with SIGTERM when destroyed.
class ChildProcess {
 public:
  enum class Stderr { Piped, Inherited };
  explicit ChildProcess(const std::vector<std::string>& argv, Stderr stderr_mode = Stderr::Piped);
  // A service-like child: `environment` ("NAME=value" entries) in place of this process's,
  // standard output on /dev/null, standard error appended to the file at `logPath`.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& log_path);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The next line the child writes on standard output, or nothing by the time-out or its end.
  std::optional<std::string> read_stdout_line(std::chrono::milliseconds timeout);

  // Sends `signal` and leaves the process running, if it still is.
  void signal(int signal) const {
    if (pid_ > 0) ::kill(pid_, signal);
  }

  // Sends `signal` and waits for the process; returns its wait status, or -1 when it was
  // already stopped (kill(-1) would signal every process this user may signal).
  int stop(int signal = SIGTERM);

  // Waits for the process to end by itself; returns its wait status, or -1 when it is still
  // running after `timeout` (or was already stopped).
  int wait_for_exit(std::chrono::milliseconds timeout);

  // Waits for a line on standard error that contains `text`.
  bool wait_for_log(const std::string& text, std::chrono::milliseconds timeout);

  // Everything the child has written on a piped standard error so far (waits briefly for more).
  std::string drain_stderr();

 private:
  void close_pipes();

  pid_t pid_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
  std::string out_buffer_;
  std::string err_buffer_;
  std::string stderr_seen_;
};

// What follows is the implementation.
namespace detail {

inline std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& text : strings) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

inline void open_pipe(int ends[2]) {
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

// Reads both pipes until the child has closed them, so neither can fill up and stall it.
inline void drain(int out_fd, int err_fd, ChildRun& run) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

inline int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

inline std::optional<std::string> read_line(int fd, std::string& buffer, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto newline = buffer.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer.substr(0, newline);
      buffer.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || fd < 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char chunk[256];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace detail

inline std::vector<std::string> inherited_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

inline ChildRun run_to_end(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                           const std::string& stdout_path) {
  std::vector<std::string> argv_strings = argv;
  std::vector<std::string> env_strings = environment;
  std::vector<char*> args = detail::pointers(argv_strings);
  std::vector<char*> envp = detail::pointers(env_strings);

  int out_pipe[2];
  int err_pipe[2];
  detail::open_pipe(out_pipe);
  detail::open_pipe(err_pipe);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdout_path.empty()) {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_path.c_str(), O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ChildRun run;
  if (spawned == 0) detail::drain(out_pipe[0], err_pipe[0], run);
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  if (spawned != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(spawned));
  const int status = detail::wait_for(pid);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

inline ChildProcess::ChildProcess(const std::vector<std::string>& argv, Stderr stderr_mode) {
  std::vector<std::string> argv_strings = argv;
  std::vector<char*> args = detail::pointers(argv_strings);
  int out[2];
  int err[2] = {-1, -1};
  detail::open_pipe(out);
  if (stderr_mode == Stderr::Piped) detail::open_pipe(err);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (stderr_mode == Stderr::Piped) posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  const int spawned = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (err[1] >= 0) ::close(err[1]);
  stdout_ = out[0];
  stderr_ = err[0];
  if (spawned != 0) {
    pid_ = -1;
    close_pipes();
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawned));
  }
}

inline ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                                  const std::string& log_path) {
  std::vector<std::string> argv_strings = argv;
  std::vector<std::string> env_strings = environment;
  std::vector<char*> args = detail::pointers(argv_strings);
  std::vector<char*> envp = detail::pointers(env_strings);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawned));
  }
}

inline ChildProcess::~ChildProcess() {
  if (pid_ > 0) stop();
  close_pipes();
}

inline std::optional<std::string> ChildProcess::read_stdout_line(std::chrono::milliseconds timeout) {
  return detail::read_line(stdout_, out_buffer_, timeout);
}

inline int ChildProcess::stop(int signal) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal);
  const int status = detail::wait_for(pid_);
  pid_ = -1;
  return status;
}

inline int ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + timeout;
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

inline bool ChildProcess::wait_for_log(const std::string& text, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const auto line = detail::read_line(stderr_, err_buffer_, left);
    if (!line) return false;
    stderr_seen_ += *line + "\n";
    if (line->find(text) != std::string::npos) return true;
  }
}

inline std::string ChildProcess::drain_stderr() {
  while (auto line = detail::read_line(stderr_, err_buffer_, std::chrono::milliseconds(100)))
    stderr_seen_ += *line + "\n";
  return stderr_seen_;
}

inline void ChildProcess::close_pipes() {
  if (stdout_ >= 0) ::close(stdout_);
  if (stderr_ >= 0) ::close(stderr_);
  stdout_ = stderr_ = -1;
}

}  // namespace tarvik::test

#endif
