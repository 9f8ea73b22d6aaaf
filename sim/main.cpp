// tarvik-boardsim: a Tarvik watchdog board in software, behind a pseudo-terminal.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "model/board.h"
#include "model/state_file.h"
#include "server/fault.h"
#include "server/pty_port.h"
#include "server/server.h"

namespace {

using namespace tarvik::sim;

// SIGTERM and SIGINT arrive on a descriptor, so the serving loop sees them between two polls.
int stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
  ::signal(SIGPIPE, SIG_IGN);
  return signalfd(-1, &set, SFD_CLOEXEC);
}

int serve(const ServerOptions& options, const std::string& linkPath) {
  int stopFd = stopSignals();
  if (stopFd < 0) {
    std::perror("tarvik-boardsim: signalfd");
    return 1;
  }
  NvSettings settings;
  if (!options.statePath.empty()) {
    LoadedSettings loaded = loadSettings(options.statePath);
    if (!loaded.problem.empty()) std::cerr << "tarvik-boardsim: " << loaded.problem << std::endl;
    settings = loaded.settings;
  }
  SteadyClock clock;
  Board board(clock, settings);
  try {
    PtyPort port;
    std::optional<FarEndLink> link;
    if (!linkPath.empty()) link.emplace(port.farEnd(), linkPath);
    std::cout << port.farEnd() << std::endl;
    Server(port, board, options, std::cerr).run(stopFd);
  } catch (const std::system_error& e) {
    std::cerr << "tarvik-boardsim: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

int run(int argc, char** argv) {
  CLI::App app{
      "Simulates a Tarvik watchdog board on a pseudo-terminal. Prints the path of the terminal's far end on one line, "
      "then answers the board's commands there until SIGTERM or SIGINT.",
      "tarvik-boardsim"};
  ServerOptions options;
  std::string linkPath;
  std::string faultName = "none";
  app.add_option("--link", linkPath, "Also make a symbolic link to the far end at PATH (removed on exit)")
      ->type_name("PATH");
  app.add_option("--state", options.statePath,
                 "Keep the non-volatile settings in this JSON file: read at start, rewritten after each change")
      ->type_name("FILE");
  app.add_flag("--pace", options.pace, "Pace replies at the board's 18468 baud, 10 bits per byte");
  app.add_option("--fault", faultName, "Fault to put on the line")
      ->type_name("MODE")
      ->check(CLI::IsMember(std::vector<std::string>(std::begin(kFaultModeNames), std::end(kFaultModeNames))))
      ->capture_default_str();
  app.add_option("--fault-every", options.fault.every, "Apply the fault to every Nth request")
      ->type_name("N")
      ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{std::numeric_limits<std::uint32_t>::max()}))
      ->capture_default_str();
  app.add_option("--events", options.eventsPath,
                 "Append a line to FILE for each valid request and each change of the watchdog: armed, disarmed, "
                 "fired")
      ->type_name("FILE");
  app.add_flag("--outlive-parent", options.outliveParent,
               "When the process that started the simulator ends, serve on until the watchdog fires, then exit");
  app.add_flag("--log", options.log, "Write each frame in hex on stderr (rx ..., tx ...)");
  CLI11_PARSE(app, argc, argv);

  options.fault.mode = parseFaultMode(faultName).value_or(FaultMode::None);
  return serve(options, linkPath);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "tarvik-boardsim: " << e.what() << std::endl;
    return 1;
  }
}
