#include "health_checks.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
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

}  // namespace

std::optional<std::string> file_age_problem(const std::string& path, Duration max_age) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return path + " cannot be read: " + std::strerror(errno);
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const double age = static_cast<double>(now.tv_sec - info.st_mtim.tv_sec) +
                     static_cast<double>(now.tv_nsec - info.st_mtim.tv_nsec) / 1e9;
  const double limit = static_cast<double>(max_age.count()) / 1000;
  if (age <= limit) return std::nullopt;
  return path + " last changed " + number_text(static_cast<double>(static_cast<long long>(age * 10)) / 10) +
         " s ago, more than max-age " + number_text(limit) + " s";
}

std::optional<std::string> pidfile_problem(const std::string& path) {
  std::ifstream in(path);
  if (!in) return path + " cannot be read: " + std::strerror(errno);
  long long pid = 0;
  if (!(in >> pid) || pid <= 0) return path + " holds no process ID";
  if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) return std::nullopt;
  return "process " + std::to_string(pid) + " named in " + path + " is not running";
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
    if (std::from_chars(first, last, kib).ec != std::errc{}) continue;
    const std::uint64_t available = kib * 1024;
    if (available >= min_bytes) return std::nullopt;
    return "available memory is " + std::to_string(available) + " bytes, less than min-available-memory " +
           std::to_string(min_bytes);
  }
  return std::string("/proc/meminfo has no MemAvailable line");
}

HealthChecks::HealthChecks(const Config& config, const std::vector<CheckState>& carried_over)
    : check_timeout_(config.check_timeout) {
  const auto add_quick = [this](std::string name, auto run) {
    quick_.push_back({states_.size(), run});
    states_.push_back({std::move(name), std::nullopt, "", Clock::now()});
  };
  if (!config.check_file.empty()) {
    add_quick("check-file " + config.check_file, [path = config.check_file, age = *config.max_age](std::optional<int>) {
      return file_age_problem(path, age);
    });
  }
  if (!config.check_pidfile.empty()) {
    add_quick("check-pidfile " + config.check_pidfile,
              [path = config.check_pidfile](std::optional<int>) { return pidfile_problem(path); });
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
    commands_.push_back({command, states_.size(), nullptr});
    states_.push_back({"check-command " + command, std::nullopt, "", Clock::now()});
  }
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
  if (!passing && changed) ++failures_;
  if (passing) {
    log_info(state.name + ": passes" + (state.passing ? " again" : ""));
    state.reason.clear();
  } else if (changed) {
    log_warning(state.name + ": fails: " + *problem);
    state.reason = *problem;
  } else {
    state.reason = *problem;  // still failing, for another reason: the state shows it, the log stays quiet
  }
  state.passing = passing;
}

void HealthChecks::start_round(Clock::time_point now, std::optional<int> board_temperature) {
  for (const QuickCheck& check : quick_) record(check.state, check.run(board_temperature), now);
  for (CommandCheck& check : commands_) {
    if (check.running) continue;  // a slow command keeps its turn until its time-out
    try {
      check.running = std::make_unique<ChildProcess>(check.command, check_timeout_);
    } catch (const std::exception& e) {
      record(check.state, std::string(e.what()), now);
    }
  }
}

void HealthChecks::collect(Clock::time_point now) {
  for (CommandCheck& check : commands_) {
    if (!check.running) continue;
    std::optional<std::string> outcome = check.running->outcome(now);
    if (!outcome) continue;
    check.running.reset();
    record(check.state, outcome->empty() ? std::nullopt : std::optional<std::string>(*outcome), now);
  }
}

void HealthChecks::append_poll_fds(std::vector<pollfd>& fds) const {
  for (const CommandCheck& check : commands_) {
    if (check.running && check.running->poll_fd() >= 0) fds.push_back({check.running->poll_fd(), POLLIN, 0});
  }
}

std::optional<Clock::time_point> HealthChecks::next_deadline() const {
  std::optional<Clock::time_point> earliest;
  for (const CommandCheck& check : commands_) {
    if (check.running && (!earliest || check.running->wake_by() < *earliest)) earliest = check.running->wake_by();
  }
  return earliest;
}

bool HealthChecks::healthy() const {
  return std::ranges::all_of(states_, [](const CheckState& state) { return state.passing == true; });
}

bool HealthChecks::all_known() const {
  return std::ranges::all_of(states_, [](const CheckState& state) { return state.passing.has_value(); });
}

const CheckState* HealthChecks::failing() const {
  for (const CheckState& state : states_) {
    if (state.passing == false) return &state;
  }
  return nullptr;
}

}  // namespace tarvik::tarvikd
