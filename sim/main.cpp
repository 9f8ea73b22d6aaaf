// tarvik-boardsim: a Tarvik watchdog board in software, behind a pseudo-terminal.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/board.h"
#include "model/replaced_file.h"
#include "model/state_file.h"
#include "server/fault.h"
#include "server/pty_port.h"
#include "server/server.h"

namespace tarvik::sim {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void complain(const std::string& what) {
  std::cerr << "tarvik-boardsim: " << what << std::endl;
}

// The settings to start with. A state file that could be read but never written again would lose
// every change, so such a path is refused before the board starts.
std::optional<NvSettings> starting_settings(const std::string& state_path) {
  if (state_path.empty()) return NvSettings{};
  if (std::string problem = check_replaceable(state_path); !problem.empty()) {
    complain("--state " + state_path + ": the settings could not be kept: " + problem);
    return std::nullopt;
  }
  LoadedSettings loaded = load_settings(state_path);
  // Serving from the defaults would overwrite the file at the first change, and with it whatever
  // settings it still holds: it is left alone for its owner to mend or remove.
  if (!loaded.problem.empty()) {
    complain(loaded.problem + "; it is left as it is: mend it or remove it");
    return std::nullopt;
  }
  for (const std::string& key : loaded.unknown_keys) {
    std::string message = "state file " + state_path;
    message += ": unknown key \"" + key + "\" ignored; the next write drops it";
    complain(message);
  }
  return loaded.settings;
}

// SIGTERM and SIGINT arrive on a descriptor, so the serving loop sees them between two polls.
int stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
  ::signal(SIGPIPE, SIG_IGN);
  return signalfd(-1, &set, SFD_CLOEXEC);
}

int serve(ServerOptions options, const std::string& link_path) {
  if (!options.state_path.empty()) {
    // A link is followed here, once: the saves go to its target, and the link keeps pointing there.
    const ResolvedPath resolved = resolve_links(options.state_path);
    if (!resolved.problem.empty()) {
      complain("--state " + options.state_path + ": the settings could not be kept: " + resolved.problem);
      return kExitFailure;
    }
    options.state_path = resolved.path;
  }
  const std::optional<NvSettings> settings = starting_settings(options.state_path);
  if (!settings) return kExitFailure;
  int stop_fd = stop_signals();
  if (stop_fd < 0) {
    std::perror("tarvik-boardsim: signalfd");
    return kExitFailure;
  }
  SteadyClock clock;
  Board board(clock, *settings);
  try {
    PtyPort port;
    std::optional<FarEndLink> link;
    if (!link_path.empty()) link.emplace(port.far_end(), link_path);
    // The server watches the far end from its start, so it must be there before any host is told.
    Server server(port, board, options, std::cerr);
    std::cout << port.far_end() << std::endl;
    server.run(stop_fd);
  } catch (const std::exception& e) {
    // The pseudo-terminal, the link, or a change that could not be kept.
    complain(e.what());
    return kExitFailure;
  }
  return 0;
}

int run(int argc, char** argv) {
  CLI::App app{
      "Simulates a Tarvik watchdog board on a pseudo-terminal. Prints the path of the terminal's far end on one line, "
      "then answers the board's commands there until SIGTERM or SIGINT.",
      "tarvik-boardsim"};
  ServerOptions options;
  std::string link_path;
  std::string fault_name = "none";
  app.add_option("--link", link_path, "Also make a symbolic link to the far end at PATH (removed on exit)")
      ->type_name("PATH");
  app.add_option("--state", options.state_path,
                 "Keep the non-volatile settings in this JSON file: read at start, rewritten after each change. A "
                 "symbolic link is followed once, at start, and its target rewritten in its own folder")
      ->type_name("FILE");
  app.add_flag("--pace", options.pace, "Pace replies at the board's 18468 baud, 10 bits per byte");
  unsigned latency_timer_ms = 0;
  app.add_option("--latency-timer", latency_timer_ms,
                 "Hold reply bytes as the USB bridge does: until MS milliseconds have passed since its last packet, "
                 "or a 62-byte packet is full")
      ->type_name("MS")
      ->check(CLI::Range(1u, 255u));
  app.add_option("--fault", fault_name, "Fault to put on the line")
      ->type_name("MODE")
      ->check(CLI::IsMember(std::vector<std::string>(std::begin(kFaultModeNames), std::end(kFaultModeNames))))
      ->capture_default_str();
  app.add_option("--fault-every", options.fault.every, "Apply the fault to every Nth request")
      ->type_name("N")
      ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{std::numeric_limits<std::uint32_t>::max()}))
      ->capture_default_str();
  app.add_option("--events", options.events_path,
                 "Append a line to FILE for each valid request and each change of the watchdog: armed, disarmed, "
                 "fired")
      ->type_name("FILE");
  app.add_flag("--outlive-parent", options.outlive_parent,
               "When the process that started the simulator ends, serve on until the watchdog fires, then exit");
  app.add_flag("--log", options.log, "Write each frame in hex on stderr (rx ..., tx ...)");
  app.failure_message([](const CLI::App* failed, const CLI::Error& error) {
    return "tarvik-boardsim: " + CLI::FailureMessage::simple(failed, error);
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help is a ParseError with exit code 0; every real one is a usage error.
    return app.exit(error) == 0 ? 0 : kExitUsage;
  }

  if (latency_timer_ms > 0) options.latency_timer = std::chrono::milliseconds(latency_timer_ms);
  options.fault.mode = parse_fault_mode(fault_name).value_or(FaultMode::None);
  return serve(options, link_path);
}

}  // namespace
}  // namespace tarvik::sim

int main(int argc, char** argv) {
  try {
    return tarvik::sim::run(argc, argv);
  } catch (const std::exception& e) {
    tarvik::sim::complain(e.what());
    return tarvik::sim::kExitFailure;
  }
}
