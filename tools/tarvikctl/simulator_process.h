// --simulate: the board simulator, started in the background for one command.
#ifndef TARVIKCTL_SIMULATOR_PROCESS_H
#define TARVIKCTL_SIMULATOR_PROCESS_H

#include <sys/types.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvik::tarvikctl {

/// The simulator could not be found or started: the tool exits with status 1.
class SimulatorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SimulatorOptions {
  std::string state_file;
  std::string fault;
};

/// What a long-running host adds to the simulator's options.
struct SimulatorExtras {
  std::vector<std::string> arguments;  // passed to the simulator as they are
  // The simulator serves on after this program ends until its watchdog fires (--outlive-parent),
  // instead of ending with it.
  bool outlive_parent = false;
};

/// Starts the simulator, waits for the pseudo-terminal path it prints and points the Linux
/// provider at it through TARVIK_D2XX_PORT. The destructor stops it by its PID.
class SimulatorProcess {
 public:
  explicit SimulatorProcess(const SimulatorOptions& options, const SimulatorExtras& extras = {});
  ~SimulatorProcess();
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  /// The simulator's process ID, -1 once it has ended.
  pid_t pid() const { return pid_; }

  /// How the simulator ended ("was killed by signal 9 (Killed)"), if it has by then; nothing
  /// while it runs. A port that fails can do so a moment before its simulator is gone.
  std::optional<std::string> end_within(int timeout_ms);

 private:
  /// SIGTERM, then waits for it to end so that a state file is complete on return.
  void stop();

  pid_t pid_ = -1;
  int output_ = -1;
  std::optional<std::string> end_;
};

}  // namespace tarvik::tarvikctl

#endif
