// tarvikd's configuration: the keys, their values, and where a bad one came from.
#ifndef TARVIKD_CONFIG_H
#define TARVIKD_CONFIG_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::tarvikd {

using Duration = std::chrono::milliseconds;

inline constexpr const char* kDefaultConfigPath = "/etc/tarvik/tarvikd.conf";
inline constexpr const char* kDefaultSocketPath = "/run/tarvik/tarvikd.sock";

enum class OnStop { Disarm, KeepArmed };

struct Config {
  std::string port;  // empty: the board found by its description
  Duration interval = std::chrono::seconds(1);
  int watchdog_timeout_s = 60;  // the board's time-out, whole seconds
  int rearm_time_s = 30;        // the board's pause after it reset the PC, whole seconds
  bool pc_reset = true;
  std::vector<std::string> check_commands;
  Duration check_timeout = std::chrono::seconds(5);
  std::string check_file;
  std::optional<Duration> max_age;
  std::string check_pidfile;
  std::optional<double> max_load_1;
  std::optional<double> max_load_5;
  std::optional<double> max_load_15;
  std::optional<std::uint64_t> min_available_memory_bytes;
  std::optional<int> max_board_temperature_celsius;
  Duration failure_grace{0};
  std::string repair_command;
  Duration repair_timeout = std::chrono::seconds(60);
  std::uint32_t repair_maximum = 1;
  OnStop on_stop = OnStop::Disarm;
  bool realtime = false;
  std::string socket = kDefaultSocketPath;  // empty: no control socket
  std::string metrics_file;                 // empty: no metrics page
};

/// A configuration that cannot be used; what() says where and what is accepted. Exit status 2.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// One key = value setting and where it came from ("FILE:LINE" or "--key").
struct Setting {
  std::string key;
  std::string value;
  std::string origin;
};

/// Every key with what it accepts, in the order of the documentation.
struct KeyInfo {
  const char* name;
  const char* accepts;
  bool repeatable;
};
const std::vector<KeyInfo>& config_keys();

/// Reads key = value lines; blank lines and lines whose first character other than a blank is
/// `#` are skipped. Throws ConfigError for a line that is not a setting of a known key.
std::vector<Setting> read_config_file(const std::string& path);

/// The defaults, then the file's settings, then the command line's (which replace a file's
/// value, or add to a repeatable key's). Throws ConfigError for a bad value, a key given twice
/// in one place, or values that do not fit together.
Config build_config(const std::vector<Setting>& file_settings, const std::vector<Setting>& command_line,
                    const Config& defaults = Config{});

/// Where the configuration comes from, kept so that SIGHUP can read it again.
struct ConfigSource {
  std::string path = kDefaultConfigPath;
  bool path_named = false;  // a missing file is an error only when it was named
  bool read_default_file = true;
  std::vector<Setting> command_line;
  Config defaults;
};

Config load_config(const ConfigSource& source);

}  // namespace tarvik::tarvikd

#endif
