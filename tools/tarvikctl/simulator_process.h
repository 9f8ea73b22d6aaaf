// --simulate: the board simulator, started in the background for one command.
#ifndef TARVIKCTL_SIMULATOR_PROCESS_H
#define TARVIKCTL_SIMULATOR_PROCESS_H

#include <sys/types.h>

#include <stdexcept>
#include <string>

namespace tarvikctl {

/// The simulator could not be found or started: the tool exits with status 1.
class SimulatorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SimulatorOptions {
  std::string state_file;
  std::string fault;
};

/// Where the simulator program is: $TARVIK_BOARDSIM, else beside this program, else in the build
/// tree's sim/ beside tools/, else in the installed bindir, else on PATH.
std::string find_simulator();

/// Starts the simulator, waits for the pseudo-terminal path it prints and points the Linux
/// provider at it through TARVIK_D2XX_PORT. The destructor stops it by its PID.
class SimulatorProcess {
 public:
  explicit SimulatorProcess(const SimulatorOptions& options);
  ~SimulatorProcess();
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  const std::string& port() const { return port_; }

  /// SIGTERM, then waits for it to end so that a state file is complete on return.
  void stop();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string port_;
};

}  // namespace tarvikctl

#endif
