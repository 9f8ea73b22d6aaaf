/*
 * Runs the board simulator as a child process and points this process at it. The constructor finds
 * the program, starts it with its standard output on a pipe, waits for the first line and puts
 * that line in TARVIK_D2XX_PORT, so the variable is set once construction succeeds; stop() does
 * not unset it. end_within() reports whether the child has ended, and stop(), used by the
 * destructor and by a failed start, ends and reaps it. pid_ and output_ are -1 when there is no
 * child or pipe to release.
 */
#include "simulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#ifndef TARVIK_INSTALL_BINDIR
// Must be a string literal, since the error text in find_simulator joins it to its neighbours at
// compile time.
#define TARVIK_INSTALL_BINDIR "/usr/local/bin"
#endif

namespace tarvikctl {
namespace {

constexpr const char* kSimulatorName = "tarvik-boardsim";
// The simulator answers within milliseconds; this only bounds a hang.
constexpr int kStartTimeoutMs = 10000;
// How long stop() waits after SIGTERM before it sends SIGKILL.
constexpr int kStopTimeoutMs = 5000;

bool is_executable(const std::filesystem::path& path) {
  struct stat info {};
  // The regular file test is needed because X_OK also succeeds on a directory that may be
  // searched. stat follows links, so a link to a program is accepted.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::filesystem::path own_directory() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // An empty path means the link could not be read; find_simulator then leaves out the places
  // relative to this program.
  return error ? std::filesystem::path() : self.parent_path();
}

std::string system_error(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// Waits for the child to end within timeout_ms; false if it did not.
bool wait_for_exit(pid_t pid, int timeout_ms) {
  // A pidfd becomes readable when the process ends, which gives the wait its time limit. A
  // negative timeout_ms waits without one.
  const int pidfd = ::pidfd_open(pid, 0);
  if (pidfd >= 0) {
    pollfd ready{pidfd, POLLIN, 0};
    const int result = ::poll(&ready, 1, timeout_ms);
    ::close(pidfd);
    // The child is not reaped on a timeout, so its pid still belongs to it and the caller can
    // signal it again.
    if (result == 0) return false;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

// name in each folder of PATH, in order.
std::vector<std::filesystem::path> on_path(const std::string& name) {
  std::vector<std::filesystem::path> candidates;
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest = path;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view dir = rest.substr(0, colon);
      // Empty parts are skipped: "/usr/bin::/bin" gives two candidates.
      if (!dir.empty()) candidates.push_back(std::filesystem::path(dir) / name);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  return candidates;
}

// TARVIK_BOARDSIM as the shell would take it: a name with a slash is a path, a bare name is
// looked for on PATH.
std::string named_simulator(const std::string& named) {
  if (named.find('/') != std::string::npos) {
    if (!is_executable(named)) throw SimulatorError("TARVIK_BOARDSIM names " + named + ", which is not a program");
    return named;
  }
  for (const std::filesystem::path& candidate : on_path(named)) {
    if (is_executable(candidate)) return candidate;
  }
  throw SimulatorError("TARVIK_BOARDSIM names " + named +
                       ", which is not a program on PATH; give its path, such as ./" + named);
}

// Where the simulator program is: $TARVIK_BOARDSIM, else beside this program, else in the build
// tree's sim/ beside tools/, else in the installed bindir, else on PATH.
std::string find_simulator() {
  // An empty variable counts as unset. A name that leads to no program throws and does not fall
  // back to the search below, so a mistyped name cannot start a different simulator.
  if (const char* named = std::getenv("TARVIK_BOARDSIM"); named && *named) return named_simulator(named);
  std::vector<std::filesystem::path> candidates;
  if (const std::filesystem::path here = own_directory(); !here.empty()) {
    candidates.push_back(here / kSimulatorName);
    // For a program in build/tools this tries build/sim, after build/tools itself.
    candidates.push_back(here.parent_path() / "sim" / kSimulatorName);
  }
  candidates.push_back(std::filesystem::path(TARVIK_INSTALL_BINDIR) / kSimulatorName);
  for (std::filesystem::path& candidate : on_path(kSimulatorName)) candidates.push_back(std::move(candidate));
  for (const std::filesystem::path& candidate : candidates) {
    if (is_executable(candidate)) return candidate;
  }
  throw SimulatorError(std::string("cannot find ") + kSimulatorName +
                       " beside tarvikctl, in " TARVIK_INSTALL_BINDIR " or on PATH; set TARVIK_BOARDSIM to it");
}

}  // namespace

SimulatorProcess::SimulatorProcess(const SimulatorOptions& options) {
  const std::string program = find_simulator();
  std::vector<std::string> args{program};
  if (!options.state_file.empty()) args.insert(args.end(), {"--state", options.state_file});
  if (!options.fault.empty()) args.insert(args.end(), {"--fault", options.fault});
  // argv points into the strings of args, so args must not change from here on. Building it before
  // the fork leaves the child only system calls to make.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipe_ends[2];
  // Close-on-exec keeps both pipe ends out of the simulator; the copy that dup2 puts on standard
  // output does not inherit the flag and stays open.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw SimulatorError(system_error("pipe", errno));
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // However this program ends, even by a signal, the simulator goes with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal would come. The parent's pid was
    // taken before the fork, so a different one here shows that case.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  // errno is saved before close can change it. The parent's write end has to be closed, or read
  // would never see end of file when the simulator ends.
  const int fork_error = errno;
  ::close(pipe_ends[1]);
  output_ = pipe_ends[0];
  if (pid_ < 0) {
    ::close(output_);
    output_ = -1;
    throw SimulatorError(system_error("cannot start " + program, fork_error));
  }

  // The simulator prints the path of its pseudo-terminal on one line once it serves. The limit is
  // for the whole start: a program that keeps printing without a line end does not extend it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  std::string line;
  while (line.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{output_, POLLIN, 0};
    // The time left is worked out anew on each pass, so neither an interrupted poll nor a partial
    // line restarts the limit. With none left, 0 takes the same path as a poll timeout.
    const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      // The destructor does not run when the constructor throws, so the child and the pipe are
      // released here.
      stop();
      throw SimulatorError(program + " gave no pseudo-terminal path within " + std::to_string(kStartTimeoutMs / 1000) +
                           " s");
    }
    char buffer[256];
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Zero is end of file: nothing holds the write end any more, so no line can follow.
    if (got <= 0) {
      stop();
      throw SimulatorError(program + " ended before it gave its pseudo-terminal path");
    }
    line.append(buffer, static_cast<std::size_t>(got));
    if (line.size() > PATH_MAX && line.find('\n') == std::string::npos) {
      stop();
      throw SimulatorError(program + " printed more than a path without a line end");
    }
  }
  ::setenv("TARVIK_D2XX_PORT", line.substr(0, line.find('\n')).c_str(), 1);
}

// Waits up to timeout_ms for the child to end and returns how it ended, such as "ended with exit
// status 3". Once recorded in end_, later calls return the same text without waiting.
std::optional<std::string> SimulatorProcess::end_within(int timeout_ms) {
  if (pid_ > 0) {
    if (const int pidfd = ::pidfd_open(pid_, 0); pidfd >= 0) {
      pollfd ended{pidfd, POLLIN, 0};
      ::poll(&ended, 1, timeout_ms);
      ::close(pidfd);
    }
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so this call decides the outcome
    // and the poll result is not needed. Clearing pid_ keeps stop() from signalling a reaped pid
    // that the system may have given to another process.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      end_ = WIFSIGNALED(status) ? "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                                       ::strsignal(WTERMSIG(status)) + ")"
                                 : "ended with exit status " + std::to_string(WEXITSTATUS(status));
    }
  }
  return end_;
}

SimulatorProcess::~SimulatorProcess() {
  stop();
}

// Can be called repeatedly, as both fields are reset to -1. After end_within() has reaped the
// child, only the pipe is left to close.
void SimulatorProcess::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    if (!wait_for_exit(pid_, kStopTimeoutMs)) {
      ::kill(pid_, SIGKILL);
      // SIGKILL cannot be caught or ignored, so this wait has no limit and reaps the child.
      wait_for_exit(pid_, -1);
    }
    pid_ = -1;
  }
  if (output_ >= 0) {
    ::close(output_);
    output_ = -1;
  }
}

}  // namespace tarvikctl
