#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tarvik::tarvikd {
namespace {

std::string seconds_text(std::chrono::milliseconds duration) {
  std::string text = std::to_string(static_cast<double>(duration.count()) / 1000);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text + " s";
}

}  // namespace

ChildProcess::ChildProcess(const std::string& command, Clock::duration timeout, bool capture_stderr,
                           const std::vector<std::string>& extra_environment)
    : deadline_(Clock::now() + timeout), timeout_(std::chrono::duration_cast<std::chrono::milliseconds>(timeout)) {
  int pipe_ends[2] = {-1, -1};
  if (capture_stderr) {
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
      throw std::runtime_error("cannot make a pipe: " + std::string(std::strerror(errno)));
    // Only this end: the command's writes may block as on any stderr; the loop's reads may not.
    ::fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (capture_stderr) posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own group, so that a time-out ends what the shell started too. The loop blocks the
  // signals it reads from a signalfd and ignores SIGPIPE; the command gets neither.
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string shell = "/bin/sh";
  std::string dash_c = "-c";
  std::string text = command;
  std::vector<char*> argv{shell.data(), dash_c.data(), text.data(), nullptr};
  std::vector<std::string> added = extra_environment;
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view entry_text(*entry);
    const bool replaced = std::ranges::any_of(added, [&](const std::string& extra) {
      const std::size_t equals = extra.find('=');
      return entry_text.substr(0, entry_text.find('=')) == std::string_view(extra).substr(0, equals);
    });
    if (!replaced) environment.push_back(*entry);
  }
  for (std::string& extra : added) environment.push_back(extra.data());
  environment.push_back(nullptr);
  const int error = ::posix_spawn(&pid_, shell.c_str(), &actions, &attributes, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (capture_stderr) ::close(pipe_ends[1]);
  if (error != 0) {
    if (capture_stderr) ::close(pipe_ends[0]);
    throw std::runtime_error("cannot start /bin/sh: " + std::string(std::strerror(error)));
  }
  stderr_fd_ = pipe_ends[0];
  pidfd_ = ::pidfd_open(pid_, 0);
}

ChildProcess::Clock::time_point ChildProcess::wake_by() const {
  // Without a pidfd the end of the child is only seen by looking.
  constexpr std::chrono::milliseconds kLookAgain{20};
  return pidfd_ >= 0 ? deadline_ : std::min(deadline_, Clock::now() + kLookAgain);
}

ChildProcess::~ChildProcess() {
  if (!reaped_) {
    kill_group();
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (pidfd_ >= 0) ::close(pidfd_);
  if (stderr_fd_ >= 0) ::close(stderr_fd_);
}

void ChildProcess::read_stderr() {
  char buffer[4096];
  while (stderr_fd_ >= 0) {
    const ssize_t got = ::read(stderr_fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return;  // nothing more for now
    if (got == 0) {
      // Closed by everyone who had it: polling it again would wake the loop at once.
      ::close(stderr_fd_);
      stderr_fd_ = -1;
      return;
    }
    // Read to the end either way, so that a chatty command never blocks on a full pipe.
    const std::size_t room = kStderrKept - std::min(kStderrKept, stderr_text_.size());
    const auto count = static_cast<std::size_t>(got);
    stderr_text_.append(buffer, std::min(room, count));
    stderr_dropped_ += count - std::min(room, count);
  }
}

// Not const: it ends the process this object stands for.
void ChildProcess::kill_group() {  // NOLINT(readability-make-member-function-const)
  if (::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
}

std::optional<std::string> ChildProcess::outcome(Clock::time_point now) {
  if (reaped_) return std::nullopt;
  int status = 0;
  pid_t ended = ::waitpid(pid_, &status, WNOHANG);
  if (ended == 0 && now >= deadline_) {
    kill_group();
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    read_stderr();
    return "did not finish within " + seconds_text(timeout_) + " and was killed";
  }
  if (ended != pid_) return std::nullopt;
  reaped_ = true;
  read_stderr();
  // Whatever the shell left behind in its group goes with it.
  ::kill(-pid_, SIGKILL);
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return std::string();
    return "exited with status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) return "was killed by signal " + std::string(::strsignal(WTERMSIG(status)));
  return "ended with wait status " + std::to_string(status);
}

}  // namespace tarvik::tarvikd
