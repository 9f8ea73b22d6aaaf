// tarvikd: keeps the board's watchdog fed while the PC's health checks pass.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config.h"
#include "config_probe.h"
#include "log.h"
#include "reload_request.h"
#include "service.h"
#include "simulator_process.h"
#include "worst_case.h"

namespace tarvik::tarvikd {
namespace {

constexpr int kUsageError = 2;
// What /bin/sh searches when the environment names no PATH.
constexpr const char* kShellDefaultPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// What --simulate changes when the configuration does not say otherwise: times short enough to
// watch the board fire, and no control socket in /run.
Config simulate_defaults() {
  Config defaults;
  defaults.watchdog_timeout_s = 6;
  defaults.rearm_time_s = 4;
  defaults.socket.clear();
  return defaults;
}

// After a refused command line: the key each unknown --option most likely meant.
void suggest_near_keys(const CLI::App& app, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!argument.starts_with("--")) continue;
    const std::string name = argument.substr(2, argument.find('=') - 2);
    if (app.get_option_no_throw("--" + name) != nullptr || name == "help" || name == "version") continue;
    if (const char* const nearest = nearest_key(name))
      std::cerr << "tarvikd: --" << name << ": did you mean --" << nearest << "?" << std::endl;
  }
}

// --check-config: what the configuration names that would fail at start, or that it is valid
// and the worst case it allows.
int check_config(const ConfigSource& source, const Config& config, bool simulate) {
  const char* const path_variable = std::getenv("PATH");
  const std::vector<std::string> problems =
      start_problems(config, read_settings(source), path_variable ? path_variable : kShellDefaultPath);
  for (const std::string& problem : problems) std::cerr << "tarvikd: " << problem << std::endl;
  if (!problems.empty()) return kUsageError;
  const std::string why_no_file = simulate ? "--simulate reads no file unless named" : "no " + source.path;
  std::cout << (reads_file(source) ? source.path : "the defaults and the command line (" + why_no_file + ")")
            << ": the configuration is valid\n"
            << worst_case_text(config) << std::endl;
  if (const std::optional<std::string> warning = worst_case_warning(config))
    std::cerr << "tarvikd: warning: " << *warning << std::endl;
  return 0;
}

// The socket comes from the configuration; one that cannot be read is still worth sending the
// request for, to the socket the command line or the default names, so that the running
// tarvikd logs the refusal, and its words are the verdict.
int ask_for_reload(const ConfigSource& source) {
  std::string socket = kDefaultSocketPath;
  for (const Setting& setting : source.command_line) {
    if (setting.key == "socket") socket = setting.value == "none" ? "" : setting.value;
  }
  std::string config_problem;
  try {
    socket = load_config(source).socket;
  } catch (const ConfigError& e) {
    config_problem = e.what();
  }
  const std::string why = request_reload(socket);
  if (why.empty()) {
    std::cout << "tarvikd: the configuration is reloaded" << std::endl;
    return 0;
  }
  std::cerr << "tarvikd: " << (config_problem.empty() || why.find("reload refused") == 0 ? why : config_problem)
            << std::endl;
  return 1;
}

// The configuration tarvikd starts with; nothing when it is refused, which is said on stderr.
std::optional<Config> load_for_start(const ConfigSource& source, bool simulate) {
  try {
    Config config = load_config(source);
    if (simulate && !config.port.empty())
      throw ConfigError("--simulate: the simulator's port is chosen for it; leave port out");
    return config;
  } catch (const ConfigError& e) {
    std::cerr << "tarvikd: " << e.what() << std::endl;
    return std::nullopt;
  }
}

// --simulate: the board simulator on a pseudo-terminal, its events on stderr beside tarvikd's
// own log; false when it cannot be started, which is said on stderr.
bool start_simulator(std::optional<tarvik::tarvikctl::SimulatorProcess>& simulator) {
  // The simulator opens stderr again to append its events; when stderr is a file, this side
  // must append too, or each would write over the other's lines.
  if (const int flags = ::fcntl(STDERR_FILENO, F_GETFL); flags >= 0) ::fcntl(STDERR_FILENO, F_SETFL, flags | O_APPEND);
  try {
    simulator.emplace(tarvik::tarvikctl::SimulatorOptions{},
                      tarvik::tarvikctl::SimulatorExtras{{"--events", "/dev/stderr"}, true});
  } catch (const tarvik::tarvikctl::SimulatorError& e) {
    std::cerr << "tarvikd: " << e.what() << std::endl;
    return false;
  }
  log_info("simulated board on " + std::string(std::getenv("TARVIK_D2XX_PORT")) +
           "; SIGTERM (Ctrl-C) disarms it, SIGKILL leaves it armed to fire");
  return true;
}

int run(int argc, char** argv) {
  CLI::App app{
      "Keeps the Tarvik board's watchdog fed while the PC's health checks pass: arms the board once they "
      "pass, tickles it every interval while they do, and sends it nothing while one fails, so that the "
      "board resets a PC that is not healthy.",
      "tarvikd"};
  app.set_version_flag("--version", std::string("tarvikd ") + TARVIKD_VERSION);
  ConfigSource source;
  bool check_only = false;
  bool simulate = false;
  bool reload = false;
  app.add_option("--config", source.path, "The configuration file")->type_name("FILE")->capture_default_str();
  app.add_flag("--check-config", check_only,
               "Check the configuration and what it names (commands, folders, files), print it is valid with the "
               "longest time from a failing check to the reset, or why not, and exit");
  app.add_flag("--reload", reload,
               "Ask the running tarvikd to reload over its control socket; exit 1 with why if refused");
  app.add_flag("--simulate", simulate,
               "Run against tarvik-boardsim on a pseudo-terminal, started for this run, and print the simulated "
               "board's events; watchdog-timeout 6 and rearm-time 4 unless configured, no control socket");
  std::vector<std::vector<std::string>> key_values(config_keys().size());
  for (std::size_t i = 0; i < config_keys().size(); ++i) {
    const KeyInfo& key = config_keys()[i];
    app.add_option(std::string("--") + key.name, key_values[i],
                   std::string("The configuration key ") + key.name + ": " + key.accepts)
        ->type_name("VALUE")
        ->allow_extra_args(false);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    suggest_near_keys(app, argc, argv);
    return kUsageError;
  }
  source.path_named = app.count("--config") > 0;
  for (std::size_t i = 0; i < config_keys().size(); ++i) {
    for (const std::string& value : key_values[i]) {
      source.command_line.push_back({config_keys()[i].name, value, std::string("--") + config_keys()[i].name});
    }
  }
  if (simulate) {
    // The simulated board is not the one a system's configuration describes.
    source.read_default_file = false;
    source.defaults = simulate_defaults();
  }

  if (reload) return ask_for_reload(source);

  const std::optional<Config> loaded = load_for_start(source, simulate);
  if (!loaded) return kUsageError;
  Config config = *loaded;
  if (check_only) return check_config(source, config, simulate);
  if (const std::optional<std::string> warning = worst_case_warning(config)) log_warning(*warning);

  std::optional<tarvik::tarvikctl::SimulatorProcess> simulator;
  if (simulate && !start_simulator(simulator)) return 1;
  Service service(std::move(source), std::move(config));
  return service.run();
}

}  // namespace
}  // namespace tarvik::tarvikd

int main(int argc, char** argv) {
  try {
    return tarvik::tarvikd::run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "tarvikd: " << e.what() << std::endl;
    return 1;
  }
}
