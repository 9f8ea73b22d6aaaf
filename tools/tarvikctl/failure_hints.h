// What to check after the failures a new user meets first: no board found, a port this user
// may not open, a port in use, a board that does not answer.
#ifndef TARVIKCTL_FAILURE_HINTS_H
#define TARVIKCTL_FAILURE_HINTS_H

#include <string>
#include <vector>

#include "board_session.h"

namespace tarvikctl {

/// Where to look for serial ports and for the processes that hold them; tests point it elsewhere.
struct HintSources {
  std::string device_dir = "/dev";
  std::string proc_dir = "/proc";
};

std::vector<std::string> failure_hints(const BoardError& error, const HintSources& sources = {});

}  // namespace tarvikctl

#endif
