// --simulate where the simulator cannot run: it serves a pseudo-terminal, which only Linux (and
// other POSIX systems) have. The option stays, so that it fails with a reason, not as unknown.
#include "simulator_process.h"

namespace tarvik::tarvikctl {

SimulatorProcess::SimulatorProcess(const SimulatorOptions&, const SimulatorExtras&) {
  throw SimulatorError(
      "the board simulator runs on Linux only (it serves a pseudo-terminal); on Windows, tarvikctl talks to a "
      "board through FTD2XX.dll");
}

SimulatorProcess::~SimulatorProcess() = default;

void SimulatorProcess::stop() {}

std::optional<std::string> SimulatorProcess::end_within(int) {
  return std::nullopt;
}

}  // namespace tarvik::tarvikctl
