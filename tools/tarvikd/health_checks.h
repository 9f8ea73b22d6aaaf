// The health checks: each one's latest result, kept up to date from the loop without ever
// waiting for a check command.
#ifndef TARVIKD_HEALTH_CHECKS_H
#define TARVIKD_HEALTH_CHECKS_H

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "config.h"

namespace tarvik::tarvikd {

using Clock = std::chrono::steady_clock;

/// The check of the board's own temperature reading, which only a tickle brings.
inline constexpr const char* kTemperatureCheckName = "max-board-temperature";

struct CheckState {
  std::string name;             // as the log and the metrics page name it: "check-file /run/app.stamp"
  std::optional<bool> passing;  // nothing until its first result
  std::string reason;           // why it fails
  Clock::time_point since;      // when it last changed between passing and failing
  Clock::time_point checked{};  // when its latest result came
};

/// Each reading below gives why the check fails, or nothing when it passes.
std::optional<std::string> file_age_problem(const std::string& path, Duration max_age);
/// A pidfile's process as it was last seen passing: while the file and the process stay the same,
/// the wall clock is not asked again, so that a clock set forward cannot fail it.
struct PidfileSeen {
  long long pid = 0;
  std::int64_t written_ns = 0;  // the file's modification time
  unsigned long long start_ticks = 0;
  bool operator==(const PidfileSeen&) const = default;
};
std::optional<std::string> pidfile_problem(const std::string& path, std::optional<PidfileSeen>* seen = nullptr);
/// `loadavg` as /proc/loadavg holds it; which is 0, 1 or 2 for the 1, 5 and 15 minute average.
std::optional<std::string> load_problem(const std::string& loadavg, int which, double max);
/// `meminfo` as /proc/meminfo holds it.
std::optional<std::string> memory_problem(const std::string& meminfo, std::uint64_t min_bytes);

class HealthChecks {
 public:
  /// A check of the same name among `carried_over` (the checks before a reload) keeps its
  /// result, so that a reload neither holds back a tickle nor logs a change that is none.
  explicit HealthChecks(const Config& config, const std::vector<CheckState>& carried_over = {});

  /// Runs the quick checks now and starts every check command that is not still running.
  void start_round(Clock::time_point now, std::optional<int> board_temperature);
  /// Takes the results of the check commands that ended or overran their time-out.
  void collect(Clock::time_point now);
  void append_poll_fds(std::vector<pollfd>& fds) const;
  /// When the loop must look at the running check commands again: their time-outs.
  std::optional<Clock::time_point> next_deadline() const;

  /// Every check has a result and passes. With no checks configured, always.
  bool healthy() const;
  /// Every check has had a result at least once.
  bool all_known() const;
  /// The first failing check, or nullptr.
  const CheckState* failing() const;
  const std::vector<CheckState>& states() const { return states_; }
  /// How often a check went from passing (or no result yet) to failing.
  std::uint64_t failures() const { return failures_; }

 private:
  struct CommandCheck {
    std::string command;
    std::size_t state;
    std::unique_ptr<ChildProcess> running;
    std::string last_stderr;  // the previous run's, so that a message every run is logged once
  };
  struct QuickCheck {
    std::size_t state;
    std::function<std::optional<std::string>(std::optional<int> board_temperature)> run;
  };

  void record(std::size_t index, std::optional<std::string> problem, Clock::time_point now);
  void log_stderr(CommandCheck& check, bool passed);

  Duration check_timeout_;
  std::vector<CheckState> states_;
  std::vector<QuickCheck> quick_;
  std::vector<CommandCheck> commands_;
  std::uint64_t failures_ = 0;
};

}  // namespace tarvik::tarvikd

#endif
