/*
 * Turns key = value settings from a file and the command line into one checked Config.
 * load_config() decides whether a file is read, read_config_file() splits it into settings with
 * their origins, and build_config() applies them over the defaults, the file's first. Keys are
 * looked up in one static table that pairs each name with a function to parse and store its value.
 * A parser throws a bare BadValue, which build_config() turns into a ConfigError with origin, key
 * and value; check_combination() then judges the values together.
 */
#include "config.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace tarvik::tarvikd {
namespace {

using Apply = std::function<void(Config&, const std::string&)>;

// Thrown by a value parser; the caller adds the key, the value and where it came from.
struct BadValue {};

struct Key {
  KeyInfo info;
  Apply apply;
};

// Takes off blanks at both ends, and the carriage return that a file with CRLF line ends leaves
// behind. Text of blanks only returns early, since substr() would throw for a start of npos.
std::string trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

double parse_number(const std::string& value, double min, double max) {
  // Only digits and dots get through, so the signs, exponents, hexadecimal, "inf" and "nan" that
  // strtod() would take are refused here.
  if (value.empty() || value.find_first_not_of("0123456789.") != std::string::npos) throw BadValue{};
  char* end = nullptr;
  errno = 0;
  const double number = std::strtod(value.c_str(), &end);
  // strtod() stops at the first character it cannot use: "1.2.3" leaves end at ".3" and "." leaves
  // it at the start, so both are refused. It does not clear errno on success, hence the reset
  // above.
  if (errno != 0 || *end != '\0' || !std::isfinite(number) || number < min || number > max) throw BadValue{};
  return number;
}

Duration parse_seconds(const std::string& value, double min, double max) {
  // The range is checked in seconds, then rounded to the nearest millisecond: "0.5" gives 500 ms.
  return Duration(static_cast<Duration::rep>(std::llround(parse_number(value, min, max) * 1000)));
}

long long parse_whole(const std::string& value, long long min, long long max) {
  // At most 12 digits, leading zeros counted, keep the number far inside long long, so
  // std::stoll() cannot throw out_of_range.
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
  // "64M" splits at index 2 into 64 and M, which makes 64 * 1048576 = 67108864 bytes. Without a
  // unit the position is npos and the factor 1. Units are upper case only, and a unit without
  // digits fails in parse_whole().
  const std::size_t digits = value.find_first_not_of("0123456789");
  const auto unit = units.find(digits == std::string::npos ? "" : value.substr(digits));
  if (unit == units.end()) throw BadValue{};
  return static_cast<std::uint64_t>(parse_whole(value.substr(0, digits), 0, 1LL << 40)) * unit->second;
}

const std::string& parse_text(const std::string& value) {
  if (value.empty()) throw BadValue{};
  return value;
}

// Made on the first call and never changed, so the pointers find_key() hands out stay valid. The
// order here is also that of config_keys() and of the key list in error messages.
const std::vector<Key>& keys() {
  static const std::vector<Key> table{
      {{"port", "the path of the board's serial port, for example /dev/ttyUSB0 or /dev/tarvik", false},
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
      {{"check-file", "the path of a file that must keep changing", false},
       [](Config& c, const std::string& v) { c.check_file = parse_text(v); }},
      {{"max-age", "seconds from 0.01 to 1000000", false},
       [](Config& c, const std::string& v) { c.max_age = parse_seconds(v, 0.01, 1e6); }},
      {{"check-pidfile", "the path of a file that holds the process ID of a process that must run", false},
       [](Config& c, const std::string& v) { c.check_pidfile = parse_text(v); }},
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
         // parse_whole() takes no sign, so the minus is taken off first and each side has its own
         // limit: "-128" passes as 128 and is negated, "128" is refused. "--5" fails because the
         // second minus is not a digit.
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
      {{"repair-maximum", "a whole number from 1 to 100: the repairs one failure gets before tickling stops", false},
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

// Null for an unknown key. check_combination() uses the result for max-age without a test, so that
// entry must stay in the table.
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

std::string seconds_text(Duration duration) {
  std::ostringstream text;
  text << static_cast<double>(duration.count()) / 1000 << " s";
  return text.str();
}

// Values that are each fine but do not fit together.
void check_combination(const Config& config, const std::map<std::string, std::string>& origins) {
  // Gives the setting that last set the key, or "default KEY" when none did: a short
  // watchdog-timeout alone can make the default interval too long.
  const auto origin = [&](const char* key) {
    const auto found = origins.find(key);
    return found == origins.end() ? std::string("default ") + key : found->second;
  };
  // Whole milliseconds, rounded down: a time-out of 60 s allows an interval up to 20000 ms, one of
  // 10 s up to 3333 ms.
  const Duration third = Duration(std::chrono::seconds(config.watchdog_timeout_s)) / 3;
  if (config.interval > third) {
    throw ConfigError(origin("interval") + ": interval " + seconds_text(config.interval) +
                      " is more than a third of watchdog-timeout " + std::to_string(config.watchdog_timeout_s) +
                      " s; it takes at most " + seconds_text(third) + " (or a longer watchdog-timeout)");
  }
  if (!config.check_file.empty() && !config.max_age) {
    throw ConfigError(origin("check-file") + ": check-file needs max-age, " + find_key("max-age")->info.accepts);
  }
  if (config.check_file.empty() && config.max_age) {
    throw ConfigError(origin("max-age") + ": max-age needs check-file, the file whose age it limits");
  }
}

}  // namespace

const std::vector<KeyInfo>& config_keys() {
  static const std::vector<KeyInfo> infos = [] {
    std::vector<KeyInfo> list;
    for (const Key& key : keys()) list.push_back(key.info);
    return list;
  }();
  return infos;
}

std::vector<Setting> read_config_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw ConfigError(path + ": cannot be read: " + std::strerror(errno));
  std::vector<Setting> settings;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string text = trim(line);
    if (text.empty() || text[0] == '#') continue;
    const std::string origin = path + ":" + std::to_string(number);
    // The first = splits the line, so a value may hold more of them: "check-command = A=1 run"
    // gives the value "A=1 run".
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
      // Built once, on the way out of the loop.
      // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
      throw ConfigError(origin + ": \"" + text + "\" is not a key = value line");
    }
    const std::string key = trim(text.substr(0, equals));
    if (find_key(key) == nullptr) {
      // Built once, on the way out of the loop.
      // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
      throw ConfigError(origin + ": unknown key \"" + key + "\"; the keys are " + key_list());
    }
    // An empty value is let through here; build_config() refuses it and says what the key takes.
    settings.push_back({key, trim(text.substr(equals + 1)), origin});
  }
  return settings;
}

Config build_config(const std::vector<Setting>& file_settings, const std::vector<Setting>& command_line,
                    const Config& defaults) {
  Config config = defaults;
  // Lives across both sources: a command-line setting overwrites the file's origin, so
  // check_combination() names the one in force.
  std::map<std::string, std::string> origins;
  for (const std::vector<Setting>* settings : {&file_settings, &command_line}) {
    // Fresh for each source: a key given twice in the file is an error, but the command line may
    // repeat one from the file and replace its value.
    std::map<std::string, std::string> seen_here;
    for (const Setting& setting : *settings) {
      const Key* key = find_key(setting.key);
      if (key == nullptr) {
        throw ConfigError(setting.origin + ": unknown key \"" + setting.key + "\"; the keys are " + key_list());
      }
      if (!key->info.repeatable) {
        if (const auto first = seen_here.find(setting.key); first != seen_here.end()) {
          throw ConfigError(setting.origin + ": " + setting.key + " is given again (first at " + first->second +
                            "); only check-command may be given more than once");
        }
        seen_here[setting.key] = setting.origin;
      }
      if (setting.value.empty()) {
        throw ConfigError(setting.origin + ": " + setting.key + " has no value; it takes " + key->info.accepts);
      }
      try {
        // Overwrites the field, except that check-command appends, so commands from the defaults,
        // the file and the command line add up.
        key->apply(config, setting.value);
      } catch (const BadValue&) {
        throw ConfigError(setting.origin + ": " + setting.key + " = \"" + setting.value +
                          "\" is not accepted; it takes " + key->info.accepts);
      }
      origins[setting.key] = setting.origin;
    }
  }
  // Only now are all values final; a check inside the loop would refuse a file that sets interval
  // = 30 a line before watchdog-timeout = 120.
  check_combination(config, origins);
  return config;
}

Config load_config(const ConfigSource& source) {
  std::vector<Setting> file_settings;
  std::error_code ignored;
  // A named file is read even when missing, so that read_config_file() reports it. The default
  // path is read only if it exists; this form of exists() answers false on an error instead of
  // throwing.
  if (source.path_named || (source.read_default_file && std::filesystem::exists(source.path, ignored))) {
    file_settings = read_config_file(source.path);
  }
  return build_config(file_settings, source.command_line, source.defaults);
}

}  // namespace tarvik::tarvikd
