#include "config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string_view>

namespace tarvik::tarvikd {
namespace {

using Apply = std::function<void(Config&, const std::string&)>;

// Thrown by a value parser; the caller adds the key, the value and where it came from, and why
// when the value has the right form but cannot be held.
struct BadValue {
  std::string why;
};

struct Key {
  KeyInfo info;
  Apply apply;
};

std::string trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

double parse_number(const std::string& value, double min, double max) {
  if (value.empty() || value.find_first_not_of("0123456789.") != std::string::npos) throw BadValue{};
  char* end = nullptr;
  errno = 0;
  const double number = std::strtod(value.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(number) || number < min || number > max) throw BadValue{};
  return number;
}

Duration parse_seconds(const std::string& value, double min, double max) {
  return Duration(static_cast<Duration::rep>(std::llround(parse_number(value, min, max) * 1000)));
}

long long parse_whole(const std::string& value, long long min, long long max) {
  if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 12)
    throw BadValue{};
  const long long number = std::stoll(value);
  if (number < min || number > max) throw BadValue{};
  return number;
}

bool parse_yes_no(const std::string& value) {
  if (value == "yes") return true;
  if (value == "no") return false;
  throw BadValue{};
}

std::uint64_t parse_bytes(const std::string& value) {
  static const std::map<std::string, std::uint64_t> units{
      {"", 1}, {"K", 1ULL << 10}, {"M", 1ULL << 20}, {"G", 1ULL << 30}};
  const std::size_t digits = value.find_first_not_of("0123456789");
  const auto unit = units.find(digits == std::string::npos ? "" : value.substr(digits));
  if (unit == units.end()) throw BadValue{};
  const auto number = static_cast<std::uint64_t>(parse_whole(value.substr(0, digits), 0, 1LL << 40));
  // A product past 2^64 would wrap to a small limit that always passes.
  if (number > std::numeric_limits<std::uint64_t>::max() / unit->second) {
    throw BadValue{"that is 2^64 bytes or more, which does not fit in 64 bits"};
  }
  return number * unit->second;
}

const std::string& parse_text(const std::string& value) {
  if (value.empty()) throw BadValue{};
  return value;
}

const std::vector<Key>& keys() {
  static const std::vector<Key> table{
      {{"port", "the path of the board's serial port, for example /dev/tarvik-TV0001 or /dev/ttyUSB0", false},
       [](Config& c, const std::string& v) { c.port = parse_text(v); }},
      {{"interval", "seconds between tickles, from 0.01 to 3600 (for example 1 or 0.5)", false},
       [](Config& c, const std::string& v) { c.interval = parse_seconds(v, 0.01, 3600); }},
      {{"watchdog-timeout", "whole seconds from 1 to 65535", false},
       [](Config& c, const std::string& v) { c.watchdog_timeout_s = static_cast<int>(parse_whole(v, 1, 65535)); }},
      {{"rearm-time", "whole seconds from 0 to 65535", false},
       [](Config& c, const std::string& v) { c.rearm_time_s = static_cast<int>(parse_whole(v, 0, 65535)); }},
      {{"pc-reset", "yes or no", false}, [](Config& c, const std::string& v) { c.pc_reset = parse_yes_no(v); }},
      {{"check-command", "a command for /bin/sh whose exit status 0 means healthy", true},
       [](Config& c, const std::string& v) { c.check_commands.push_back(parse_text(v)); }},
      {{"check-timeout", "seconds from 0.01 to 3600", false},
       [](Config& c, const std::string& v) { c.check_timeout = parse_seconds(v, 0.01, 3600); }},
      {{"check-file", "the path of a file that must keep changing", true},
       [](Config& c, const std::string& v) { c.check_files.push_back(parse_text(v)); }},
      {{"max-age", "seconds from 0.01 to 1000000", false},
       [](Config& c, const std::string& v) { c.max_age = parse_seconds(v, 0.01, 1e6); }},
      {{"check-pidfile", "the path of a file that holds the process ID of a process that must run", true},
       [](Config& c, const std::string& v) { c.check_pidfiles.push_back(parse_text(v)); }},
      {{"max-load-1", "a load average from 0 to 100000 (for example 8 or 12.5)", false},
       [](Config& c, const std::string& v) { c.max_load_1 = parse_number(v, 0, 1e5); }},
      {{"max-load-5", "a load average from 0 to 100000 (for example 8 or 12.5)", false},
       [](Config& c, const std::string& v) { c.max_load_5 = parse_number(v, 0, 1e5); }},
      {{"max-load-15", "a load average from 0 to 100000 (for example 8 or 12.5)", false},
       [](Config& c, const std::string& v) { c.max_load_15 = parse_number(v, 0, 1e5); }},
      {{"min-available-memory",
        "bytes, a whole number with an optional K, M or G (1024, 1024^2, 1024^3), for example 64M", false},
       [](Config& c, const std::string& v) { c.min_available_memory_bytes = parse_bytes(v); }},
      {{"max-board-temperature", "whole degrees Celsius from -128 to 127", false},
       [](Config& c, const std::string& v) {
         if (!v.empty() && v[0] == '-') {
           c.max_board_temperature_celsius = -static_cast<int>(parse_whole(v.substr(1), 0, 128));
         } else {
           c.max_board_temperature_celsius = static_cast<int>(parse_whole(v, 0, 127));
         }
       }},
      {{"failure-grace", "seconds from 0 to 1000000", false},
       [](Config& c, const std::string& v) { c.failure_grace = parse_seconds(v, 0, 1e6); }},
      {{"repair-command", "a command for /bin/sh whose exit status 0 forgives a failing check", false},
       [](Config& c, const std::string& v) { c.repair_command = parse_text(v); }},
      {{"repair-timeout", "seconds from 0.01 to 3600", false},
       [](Config& c, const std::string& v) { c.repair_timeout = parse_seconds(v, 0.01, 3600); }},
      {{"repair-maximum", "how many repairs one failure gets before tickling stops, a whole number from 1 to 100",
        false},
       [](Config& c, const std::string& v) { c.repair_maximum = static_cast<std::uint32_t>(parse_whole(v, 1, 100)); }},
      {{"on-stop", "disarm or keep-armed", false},
       [](Config& c, const std::string& v) {
         if (v == "disarm") {
           c.on_stop = OnStop::Disarm;
         } else if (v == "keep-armed") {
           c.on_stop = OnStop::KeepArmed;
         } else {
           throw BadValue{};
         }
       }},
      {{"realtime", "yes or no", false}, [](Config& c, const std::string& v) { c.realtime = parse_yes_no(v); }},
      {{"socket", "the path of the control socket, or none", false},
       [](Config& c, const std::string& v) { c.socket = parse_text(v) == "none" ? "" : v; }},
      {{"metrics-file", "the path of the Prometheus text page to write after every tickle", false},
       [](Config& c, const std::string& v) { c.metrics_file = parse_text(v); }},
  };
  return table;
}

const Key* find_key(const std::string& name) {
  for (const Key& key : keys()) {
    if (name == key.info.name) return &key;
  }
  return nullptr;
}

std::string key_list() {
  std::string list;
  for (const Key& key : keys()) list += (list.empty() ? "" : ", ") + std::string(key.info.name);
  return list;
}

std::string repeatable_list() {
  std::vector<std::string> names;
  for (const Key& key : keys()) {
    if (key.info.repeatable) names.emplace_back(key.info.name);
  }
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return list;
}

// Edits (insert, delete, replace, swap of neighbours) from one name to the other.
std::size_t edit_distance(const std::string& from, const std::string& to) {
  std::vector<std::vector<std::size_t>> d(from.size() + 1, std::vector<std::size_t>(to.size() + 1));
  for (std::size_t i = 0; i <= from.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= to.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t cost = from[i - 1] == to[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[from.size()][to.size()];
}

std::string unknown_key_message(const std::string& origin, const std::string& name) {
  const char* const nearest = nearest_key(name);
  const std::string hint = nearest ? " (did you mean \"" + std::string(nearest) + "\"?)" : "";
  return origin + ": unknown key \"" + name + "\"" + hint + "; the keys are " + key_list();
}

std::string file_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a file of another kind";
}

// The whole text of a regular file, read without ever blocking on or filling memory from
// something that only looks like one.
std::string read_regular_file(const std::string& path) {
  const auto refuse = [&](const std::string& why) { return ConfigError(path + ": cannot be read: " + why); };
  // O_NONBLOCK: opening a FIFO waits for a writer otherwise.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw refuse(std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw refuse(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) throw refuse("it is " + file_kind(info.st_mode) + ", not a regular file");
  const std::string too_big = "it holds more than " + std::to_string(kMaxConfigBytes) + " bytes (1 MiB)";
  if (static_cast<std::uint64_t>(info.st_size) > kMaxConfigBytes) throw refuse(too_big);
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw refuse(std::strerror(errno));
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // A file that grows while it is read.
    if (text.size() > kMaxConfigBytes) throw refuse(too_big);
  }
  return text;
}

std::string seconds_text(Duration duration) {
  std::ostringstream text;
  text << static_cast<double>(duration.count()) / 1000 << " s";
  return text.str();
}

// Values that are each fine but do not fit together. A default that would not fit a short
// watchdog-timeout follows it instead.
void check_combination(Config& config, const std::map<std::string, std::string>& origins) {
  const auto origin = [&](const char* key) {
    const auto found = origins.find(key);
    return found == origins.end() ? std::string("default ") + key : found->second;
  };
  const Duration watchdog_timeout = std::chrono::seconds(config.watchdog_timeout_s);
  const Duration third = watchdog_timeout / 3;
  if (config.interval > third) {
    throw ConfigError(origin("interval") + ": interval " + seconds_text(config.interval) +
                      " is more than a third of watchdog-timeout " + std::to_string(config.watchdog_timeout_s) +
                      " s; it takes at most " + seconds_text(third) + " (or a longer watchdog-timeout)");
  }
  if (!origins.contains("check-timeout")) config.check_timeout = std::min(config.check_timeout, watchdog_timeout / 2);
  // The board is tickled while a check runs, so a hanging check must be ended before the board
  // would fire on its own account.
  if (config.check_timeout >= watchdog_timeout) {
    throw ConfigError(origin("check-timeout") + ": check-timeout " + seconds_text(config.check_timeout) +
                      " is not less than watchdog-timeout " + std::to_string(config.watchdog_timeout_s) + " s (" +
                      origin("watchdog-timeout") +
                      "): a hanging check would keep the board fed past its time-out; it takes less than " +
                      std::to_string(config.watchdog_timeout_s) + " s (or a longer watchdog-timeout)");
  }
  if (!config.check_files.empty() && !config.max_age) {
    throw ConfigError(origin("check-file") + ": check-file needs max-age, " + find_key("max-age")->info.accepts);
  }
  if (config.check_files.empty() && config.max_age) {
    throw ConfigError(origin("max-age") + ": max-age needs check-file, the file whose age it limits");
  }
}

}  // namespace

const char* nearest_key(const std::string& name) {
  // Two edits catch a typo or a missing dash without offering a key that only looks alike.
  constexpr std::size_t kNear = 2;
  const char* nearest = nullptr;
  std::size_t best = kNear + 1;
  for (const Key& key : keys()) {
    const std::size_t distance = edit_distance(name, key.info.name);
    if (distance < best) {
      best = distance;
      nearest = key.info.name;
    }
  }
  return nearest;
}

const std::vector<KeyInfo>& config_keys() {
  static const std::vector<KeyInfo> infos = [] {
    std::vector<KeyInfo> list;
    for (const Key& key : keys()) list.push_back(key.info);
    return list;
  }();
  return infos;
}

std::vector<Setting> read_config_file(const std::string& path) {
  std::string whole = read_regular_file(path);
  // Editors on some systems start a UTF-8 file with one.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (whole.starts_with(kByteOrderMark)) whole.erase(0, kByteOrderMark.size());
  std::istringstream in(whole);
  std::vector<Setting> settings;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string origin = path + ":" + std::to_string(number);
    // Past a NUL, a C string would see another value than this line shows.
    if (line.find('\0') != std::string::npos) throw ConfigError(origin + ": the line holds a NUL byte");
    const std::string text = trim(line);
    if (text.empty() || text[0] == '#') continue;
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
      // Built once, on the way out of the loop.
      // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
      throw ConfigError(origin + ": \"" + text + "\" is not a key = value line");
    }
    const std::string key = trim(text.substr(0, equals));
    if (find_key(key) == nullptr) throw ConfigError(unknown_key_message(origin, key));
    settings.push_back({key, trim(text.substr(equals + 1)), origin});
  }
  return settings;
}

Config build_config(const std::vector<Setting>& file_settings, const std::vector<Setting>& command_line,
                    const Config& defaults) {
  Config config = defaults;
  std::map<std::string, std::string> origins;
  for (const std::vector<Setting>* settings : {&file_settings, &command_line}) {
    std::map<std::string, std::string> seen_here;
    for (const Setting& setting : *settings) {
      const Key* key = find_key(setting.key);
      if (key == nullptr) throw ConfigError(unknown_key_message(setting.origin, setting.key));
      if (!key->info.repeatable) {
        if (const auto first = seen_here.find(setting.key); first != seen_here.end()) {
          throw ConfigError(setting.origin + ": " + setting.key + " is given again (first at " + first->second +
                            "); only " + repeatable_list() + " may be given more than once");
        }
        seen_here[setting.key] = setting.origin;
      }
      if (setting.value.empty()) {
        throw ConfigError(setting.origin + ": " + setting.key + " has no value; it takes " + key->info.accepts);
      }
      if (setting.value.find('\0') != std::string::npos) {
        throw ConfigError(setting.origin + ": " + setting.key + " holds a NUL byte; it takes " + key->info.accepts);
      }
      try {
        key->apply(config, setting.value);
      } catch (const BadValue& bad) {
        throw ConfigError(setting.origin + ": " + setting.key + " = \"" + setting.value + "\" is not accepted" +
                          (bad.why.empty() ? "" : " (" + bad.why + ")") + "; it takes " + key->info.accepts);
      }
      origins[setting.key] = setting.origin;
    }
  }
  check_combination(config, origins);
  return config;
}

bool reads_file(const ConfigSource& source) {
  std::error_code ignored;
  // exists() is false for a dangling link too; symlink_status() sees the link, which the read
  // then reports.
  return source.path_named ||
         (source.read_default_file &&
          std::filesystem::symlink_status(source.path, ignored).type() != std::filesystem::file_type::not_found);
}

std::vector<Setting> read_settings(const ConfigSource& source) {
  std::vector<Setting> settings;
  if (reads_file(source)) settings = read_config_file(source.path);
  settings.insert(settings.end(), source.command_line.begin(), source.command_line.end());
  return settings;
}

Config load_config(const ConfigSource& source) {
  std::vector<Setting> file_settings;
  if (reads_file(source)) file_settings = read_config_file(source.path);
  return build_config(file_settings, source.command_line, source.defaults);
}

}  // namespace tarvik::tarvikd
