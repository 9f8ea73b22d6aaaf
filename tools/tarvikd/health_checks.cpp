/*
 * Keeps a pass or fail state for each configured check and logs its changes. The constructor lays
 * out the states, and quick checks and commands refer to them by index. start_round runs the quick
 * checks at once and launches the commands; collect later picks up the commands' outcomes, and
 * both pass results through record. The free functions judge one reading each and return a reason,
 * or nothing for a pass.
 */
#include "health_checks.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>

#include "log.h"

namespace tarvik::tarvikd {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string number_text(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// A reason without its figures.
std::string failure_kind(std::string reason) {
  // Both "is 5.2, more than" and "is 6.1, more than" become "is , more than", so record takes them
  // for the same kind.
  std::erase_if(reason, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
  return reason;
}

struct ProcessStat {
  char state;
  unsigned long long start_ticks;  // since boot
};

std::optional<ProcessStat> read_process_stat(pid_t pid) {
  const std::string text = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The name in parentheses may hold blanks and parentheses itself.
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  // In "7 (a) b) S 1" the last parenthesis ends the name, so the first field read here is the
  // state S.
  std::istringstream fields(text.substr(name_end + 1));
  ProcessStat stat{};
  std::string skipped;
  if (!(fields >> stat.state)) return std::nullopt;
  // Fields 4 to 21 lie between the state and the start time.
  for (int field = 4; field <= 21; ++field) {
    if (!(fields >> skipped)) return std::nullopt;
  }
  if (!(fields >> stat.start_ticks)) return std::nullopt;
  return stat;
}

// The wall-clock time the process started: the clock now, less the time since it started.
std::optional<double> process_start_time(const ProcessStat& stat) {
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  timespec real{};
  timespec boot{};
  if (ticks_per_second <= 0 || ::clock_gettime(CLOCK_REALTIME, &real) != 0 ||
      ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
    return std::nullopt;
  const auto seconds = [](const timespec& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  // The first two terms give the wall-clock time of boot. With a clock of 1000 s, 200 s since boot
  // and 5000 ticks at 100 a second, the process started at 1000 - 200 + 50 = 850.
  return seconds(real) - seconds(boot) + static_cast<double>(stat.start_ticks) / static_cast<double>(ticks_per_second);
}

}  // namespace

std::optional<std::string> file_age_problem(const std::string& path, Duration max_age) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return path + " cannot be read: " + std::strerror(errno);
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const double age = static_cast<double>(now.tv_sec - info.st_mtim.tv_sec) +
                     static_cast<double>(now.tv_nsec - info.st_mtim.tv_nsec) / 1e9;
  const double limit = static_cast<double>(max_age.count()) / 1000;
  const auto tenths = [](double seconds) {
    return number_text(static_cast<double>(static_cast<long long>(seconds * 10)) / 10);
  };
  // A time ahead of the clock passes until that date comes, which may be never: only a clock
  // set back explains one, and the file may as well have stopped changing since.
  if (age < -limit) {
    return path + " last changed " + tenths(-age) + " s in the future, more than max-age " + number_text(limit) +
           " s ahead: the clock moved";
  }
  // An age equal to the limit passes, and so does a file dated up to the limit ahead: with a limit
  // of 60, -30 passes here and -61 has failed above.
  if (age <= limit) return std::nullopt;
  return path + " last changed " + tenths(age) + " s ago, more than max-age " + number_text(limit) + " s";
}

namespace {

// `passing` is set to what was seen when the pidfile passes.
std::optional<std::string> judge_pidfile(const std::string& path, const std::optional<PidfileSeen>& last,
                                         std::optional<PidfileSeen>& passing) {
  std::ifstream in(path);
  if (!in) return path + " cannot be read: " + std::strerror(errno);
  long long pid = 0;
  // Zero and negative numbers must not reach kill, where they address process groups instead of
  // one process. A number too large for pid_t is refused before the cast could change it.
  if (!(in >> pid) || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return path + " holds no process ID";
  const std::string process = "process " + std::to_string(pid) + " named in " + path;
  // Signal 0 sends nothing and only tests for the process; EPERM means that it exists but may not
  // be signalled by tarvikd.
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return process + " is not running";
  struct stat file {};
  const std::optional<ProcessStat> stat = read_process_stat(static_cast<pid_t>(pid));
  // Where /proc hides the process, that it answers is all there is to know.
  if (!stat || ::stat(path.c_str(), &file) != 0) return std::nullopt;
  // An ended process still answers kill until its parent reaps it, so its state has to be looked
  // at too.
  if (stat->state == 'Z' || stat->state == 'X') {
    return process + " has ended (state " + std::string(1, stat->state) + ") and was not yet reaped";
  }
  const PidfileSeen this_time{pid, static_cast<std::int64_t>(file.st_mtim.tv_sec) * 1000000000 + file.st_mtim.tv_nsec,
                              stat->start_ticks};
  if (last == this_time) {
    passing = this_time;
    return std::nullopt;
  }
  // The process writes its pidfile after it starts; one that started later took over the number
  // of one that ended.
  const double written = static_cast<double>(file.st_mtim.tv_sec) + static_cast<double>(file.st_mtim.tv_nsec) / 1e9;
  constexpr double kStartResolution = 1;  // clock ticks of /proc, and the boot time's rounding
  // With a pidfile written at 1000.0, a process started at 1000.8 passes and one started at 1005.5
  // fails with 5 s. Where the start time cannot be worked out, the pidfile passes.
  if (const std::optional<double> started = process_start_time(*stat);
      started && *started > written + kStartResolution) {
    return process + " started " + number_text(std::floor(*started - written)) +
           " s after the pidfile was written: it is another process with the same number";
  }
  passing = this_time;
  return std::nullopt;
}

}  // namespace

// The memory is overwritten with each result: a failure, or a pass without /proc, leaves it empty,
// so the next look cannot skip the comparison of times. Without seen there is no memory at all.
std::optional<std::string> pidfile_problem(const std::string& path, std::optional<PidfileSeen>* seen) {
  std::optional<PidfileSeen> passing;
  std::optional<std::string> problem = judge_pidfile(path, seen ? *seen : std::nullopt, passing);
  if (seen) *seen = passing;
  return problem;
}

std::optional<std::string> load_problem(const std::string& loadavg, int which, double max) {
  static const char* const k_names[] = {"1", "5", "15"};
  std::istringstream in(loadavg);
  double averages[3] = {};
  if (!(in >> averages[0] >> averages[1] >> averages[2])) return std::string("/proc/loadavg cannot be read");
  const double load = averages[which];
  if (load <= max) return std::nullopt;
  return "the load average over " + std::string(k_names[which]) + " min is " + number_text(load) +
         ", more than max-load-" + k_names[which] + " " + number_text(max);
}

std::optional<std::string> memory_problem(const std::string& meminfo, std::uint64_t min_bytes) {
  std::istringstream in(meminfo);
  std::string line;
  while (std::getline(in, line)) {
    constexpr std::string_view kField = "MemAvailable:";
    if (!line.starts_with(kField)) continue;
    const char* first = line.data() + kField.size();
    const char* const last = line.data() + line.size();
    while (first != last && std::isspace(static_cast<unsigned char>(*first))) ++first;
    std::uint64_t kib = 0;
    // from_chars skips no blanks, hence the loop above, and stops at the unit: "2048 kB" gives
    // 2048, which is 2097152 bytes. A line without a number is passed over like a line of another
    // field.
    if (std::from_chars(first, last, kib).ec != std::errc{}) continue;
    // A reading past 2^64 bytes would wrap to a small number and fail a healthy PC.
    const std::uint64_t available =
        kib > std::numeric_limits<std::uint64_t>::max() / 1024 ? std::numeric_limits<std::uint64_t>::max() : kib * 1024;
    if (available >= min_bytes) return std::nullopt;
    return "available memory is " + std::to_string(available) + " bytes, less than min-available-memory " +
           std::to_string(min_bytes);
  }
  return std::string("/proc/meminfo has no MemAvailable line");
}

// The order in which states are added here is the order in which failing looks for the first
// failure. max_age must be set when there are check files, as it is read without a test.
HealthChecks::HealthChecks(const Config& config, const std::vector<CheckState>& carried_over)
    : check_timeout_(config.check_timeout) {
  const auto add_quick = [this](std::string name, auto run) {
    // The index is taken before the state is added, so it is that of the new state. It stays valid
    // while states_ grows, where a pointer would not.
    quick_.push_back({states_.size(), run});
    states_.push_back({std::move(name), std::nullopt, "", Clock::now()});
  };
  for (const std::string& file : config.check_files) {
    add_quick("check-file " + file,
              [path = file, age = *config.max_age](std::optional<int>) { return file_age_problem(path, age); });
  }
  for (const std::string& file : config.check_pidfiles) {
    // seen lives in the stored function and so lasts from round to round; a new HealthChecks
    // starts without it and compares the times again.
    add_quick("check-pidfile " + file, [path = file, seen = std::optional<PidfileSeen>()](std::optional<int>) mutable {
      return pidfile_problem(path, &seen);
    });
  }
  const std::optional<double> loads[] = {config.max_load_1, config.max_load_5, config.max_load_15};
  static const char* const k_load_keys[] = {"max-load-1", "max-load-5", "max-load-15"};
  for (int which = 0; which < 3; ++which) {
    if (!loads[which]) continue;
    add_quick(k_load_keys[which], [which, max = *loads[which]](std::optional<int>) {
      return load_problem(read_file("/proc/loadavg"), which, max);
    });
  }
  if (config.min_available_memory_bytes) {
    add_quick("min-available-memory", [min = *config.min_available_memory_bytes](std::optional<int>) {
      return memory_problem(read_file("/proc/meminfo"), min);
    });
  }
  if (config.max_board_temperature_celsius) {
    // Until the first tickle there is no reading, and the board may only be asked once the
    // other checks pass: no reading passes.
    add_quick(kTemperatureCheckName, [max = *config.max_board_temperature_celsius](std::optional<int> temperature) {
      if (!temperature || *temperature <= max) return std::optional<std::string>();
      return std::optional<std::string>("the board's temperature is " + std::to_string(*temperature) +
                                        " °C, more than max-board-temperature " + std::to_string(max));
    });
  }
  for (const std::string& command : config.check_commands) {
    commands_.push_back({command, states_.size(), nullptr, ""});
    states_.push_back({"check-command " + command, std::nullopt, "", Clock::now()});
  }
  // The whole state is taken over, with its times and reason. A limit changed under the same name,
  // say max-load-1, is judged anew only in the next round; failures_ starts from 0 again.
  for (CheckState& state : states_) {
    for (const CheckState& old : carried_over) {
      if (old.name == state.name) state = old;
    }
  }
}

void HealthChecks::record(std::size_t index, std::optional<std::string> problem, Clock::time_point now) {
  CheckState& state = states_[index];
  state.checked = now;
  const bool passing = !problem;
  if (state.passing == passing && (passing || state.reason == *problem)) return;
  const bool changed = state.passing != passing;
  if (changed) state.since = now;
  // The first result counts too: from no result to failing is a change. A failure that goes on is
  // counted once.
  if (!passing && changed) ++failures_;
  if (passing) {
    // state.passing still holds the earlier result here, empty on a first pass, which is why it is
    // set only at the end.
    log_info(state.name + ": passes" + (state.passing ? " again" : ""));
    state.reason.clear();
  } else if (changed) {
    log_warning(state.name + ": fails: " + *problem);
    state.reason = *problem;
  } else {
    // Still failing: a reason of another kind is news, new figures of the same one are not (a
    // load or an age changes with every reading).
    if (failure_kind(*problem) != failure_kind(state.reason))
      log_warning(state.name + ": still fails, now: " + *problem);
    state.reason = *problem;
  }
  state.passing = passing;
}

void HealthChecks::start_round(Clock::time_point now, std::optional<int> board_temperature) {
  for (const QuickCheck& check : quick_) record(check.state, check.run(board_temperature), now);
  for (CommandCheck& check : commands_) {
    if (check.running) continue;  // a slow command keeps its turn until its time-out
    try {
      check.running = std::make_unique<ChildProcess>(check.command, check_timeout_, true);
    } catch (const std::exception& e) {
      // A command that cannot be started fails at once; running stays empty, so the next round
      // tries again.
      record(check.state, std::string(e.what()), now);
    }
  }
}

void HealthChecks::collect(Clock::time_point now) {
  for (CommandCheck& check : commands_) {
    if (!check.running) continue;
    check.running->read_stderr();
    // No outcome means still running, an empty text means passed, and any other text is the reason
    // for the failure.
    std::optional<std::string> outcome = check.running->outcome(now);
    if (!outcome) continue;
    // Must come before the reset, since it reads from the running process; the reset then lets
    // start_round start the command again.
    log_stderr(check, outcome->empty());
    check.running.reset();
    record(check.state, outcome->empty() ? std::nullopt : std::optional<std::string>(*outcome), now);
  }
}

void HealthChecks::log_stderr(CommandCheck& check, bool passed) {
  std::string text = check.running->stderr_text();
  if (check.running->stderr_dropped() > 0) {
    text += "\n(" + std::to_string(check.running->stderr_dropped()) + " more bytes not shown)";
  }
  // The text is compared whole, with the dropped count in it. A run with no output is remembered
  // as well, so a message that returns after a silent run is logged again.
  if (text == check.last_stderr) return;
  check.last_stderr = text;
  // Each line as one of tarvikd's own, so the journal gives it a priority and the check's name.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) log(passed ? Priority::Info : Priority::Warning, states_[check.state].name + ": " + line);
  }
}

void HealthChecks::append_poll_fds(std::vector<pollfd>& fds) const {
  for (const CommandCheck& check : commands_) {
    if (!check.running) continue;
    if (check.running->poll_fd() >= 0) fds.push_back({check.running->poll_fd(), POLLIN, 0});
    if (check.running->stderr_fd() >= 0) fds.push_back({check.running->stderr_fd(), POLLIN, 0});
  }
}

std::optional<Clock::time_point> HealthChecks::next_deadline() const {
  std::optional<Clock::time_point> earliest;
  for (const CommandCheck& check : commands_) {
    if (check.running && (!earliest || check.running->wake_by() < *earliest)) earliest = check.running->wake_by();
  }
  return earliest;
}

// A check without a result does not equal true, so it holds this at false until its first pass.
bool HealthChecks::healthy() const {
  return std::ranges::all_of(states_, [](const CheckState& state) { return state.passing == true; });
}

bool HealthChecks::all_known() const {
  return std::ranges::all_of(states_, [](const CheckState& state) { return state.passing.has_value(); });
}

const CheckState* HealthChecks::failing() const {
  for (const CheckState& state : states_) {
    // A check without a result is no failure here, so healthy can be false while this gives
    // nullptr. The pointer leads into states_ and lasts no longer than this object.
    if (state.passing == false) return &state;
  }
  return nullptr;
}

}  // namespace tarvik::tarvikd
