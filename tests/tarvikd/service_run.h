// tarvikd as a child process against tarvik-boardsim on a pseudo-terminal, watched through the
// simulator's event file and tarvikd's own log, never by talking to the board.
#ifndef TARVIK_TESTS_TARVIKD_SERVICE_RUN_H
#define TARVIK_TESTS_TARVIKD_SERVICE_RUN_H

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "boardsim_process.h"

namespace tarvik::tarvikd::test {

/// Seconds on CLOCK_MONOTONIC, the clock of the simulator's event lines.
inline double monotonic_now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One request line and its reply line, on a connection of its own.
inline std::string ask_socket(const std::string& socket_path, const std::string& line) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  std::string reply;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = line + "\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char chunk[4096];
      ssize_t count = 0;
      while (reply.find('\n') == std::string::npos && (count = ::recv(fd, chunk, sizeof chunk, 0)) > 0) {
        reply.append(chunk, static_cast<std::size_t>(count));
      }
    }
  }
  ::close(fd);
  return reply;
}

/// A folder of its own for each test, removed afterwards.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvikd-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct Event {
  double time;
  std::string word;  // request, armed, disarmed, fired
  std::string rest;
};

inline std::vector<Event> read_events(const std::filesystem::path& path) {
  std::vector<Event> events;
  std::istringstream lines(read_text(path));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    Event event{};
    if (!(fields >> event.time >> event.word)) continue;
    std::getline(fields, event.rest);
    events.push_back(event);
  }
  return events;
}

inline std::vector<Event> events_named(const std::vector<Event>& all, const std::string& word, double after = 0) {
  std::vector<Event> chosen;
  for (const Event& event : all) {
    if (event.word == word && event.time > after) chosen.push_back(event);
  }
  return chosen;
}

/// Waits until the event file holds an event with this word after `after`; its time, if any.
inline std::optional<double> wait_for_event(const std::filesystem::path& path, const std::string& word, double after,
                                            double timeout_s) {
  const double end = monotonic_now() + timeout_s;
  do {
    const std::vector<Event> found = events_named(read_events(path), word, after);
    if (!found.empty()) return found.front().time;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (monotonic_now() < end);
  return std::nullopt;
}

/// The simulator with an event file and a stable link path, so that it can be started again
/// where tarvikd looks for it.
class Board {
 public:
  /// `options` go to the simulator besides its link and events file (a fault, say).
  explicit Board(const Scratch& scratch, const std::string& events = "events", const std::string& link = "board",
                 const std::vector<std::string>& options = {})
      : link_(scratch / link), events_(scratch / events), sim_(start(link_, events_, options)) {}

  const std::filesystem::path& link() const { return link_; }
  const std::filesystem::path& events() const { return events_; }
  // The link goes first, as a board's device node goes when it is unplugged: a link left behind
  // names a pseudo-terminal number that the kernel hands to the next simulator started, very
  // likely another test's when tests run side by side, and tarvikd, looking for its board
  // again, would open that one and arm it.
  void kill() {
    std::error_code ignored;
    std::filesystem::remove(link_, ignored);
    sim_->stop(SIGKILL);
  }
  void start_again(const std::filesystem::path& events) {
    events_ = events;
    sim_ = start(link_, events_, {});
  }

 private:
  static std::unique_ptr<tarvik::test::SimProcess> start(const std::filesystem::path& link,
                                                         const std::filesystem::path& events,
                                                         const std::vector<std::string>& options) {
    std::vector<std::string> arguments{"--link", link.string(), "--events", events.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return std::make_unique<tarvik::test::SimProcess>(arguments);
  }

  std::filesystem::path link_;
  std::filesystem::path events_;
  std::unique_ptr<tarvik::test::SimProcess> sim_;
};

/// tarvikd with its configuration file and its log in the scratch folder.
class Tarvikd {
 public:
  Tarvikd(const Scratch& scratch, const std::string& config_text, const std::string& name = "tarvikd",
          const std::vector<std::string>& extra_environment = {}, const std::vector<std::string>& extra_options = {})
      : config_(scratch / (name + ".conf")), log_(scratch / (name + ".log")) {
    std::ofstream(config_) << config_text;
    std::vector<std::string> args{TARVIKD_PATH, "--config", config_.string()};
    args.insert(args.end(), extra_options.begin(), extra_options.end());
    // Not under a journal or a service manager, whatever the test runner has.
    std::vector<std::string> environment;
    for (const std::string& text : tarvik::test::inherited_environment()) {
      if (text.rfind("JOURNAL_STREAM=", 0) == 0 || text.rfind("NOTIFY_SOCKET=", 0) == 0) continue;
      environment.push_back(text);
    }
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    child_ = std::make_unique<tarvik::test::ChildProcess>(args, environment, log_.string());
  }
  ~Tarvikd() { child_->stop(SIGKILL); }
  Tarvikd(const Tarvikd&) = delete;
  Tarvikd& operator=(const Tarvikd&) = delete;

  std::string log() const { return read_text(log_); }
  /// Replaces the configuration file, for a reload.
  void rewrite_config(const std::string& text) const { std::ofstream(config_) << text; }

  /// Waits until the log holds `text`; the monotonic time it was seen.
  std::optional<double> wait_for_log(const std::string& text, double timeout_s = 10) const {
    const double end = monotonic_now() + timeout_s;
    do {
      if (log().find(text) != std::string::npos) return monotonic_now();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (monotonic_now() < end);
    return std::nullopt;
  }

  pid_t pid() const { return child_->pid(); }
  /// Waits for it to end by itself; its wait status, or -1 while it still runs.
  int wait_for_exit(double timeout_s) {
    return child_->wait_for_exit(std::chrono::milliseconds(static_cast<long long>(timeout_s * 1000)));
  }
  /// Sends the signal and waits for the exit; the wait status.
  int stop(int signal) { return child_->stop(signal); }
  void signal(int signal) const { child_->signal(signal); }

 private:
  std::filesystem::path config_;
  std::filesystem::path log_;
  std::unique_ptr<tarvik::test::ChildProcess> child_;
};

}  // namespace tarvik::tarvikd::test

#endif
