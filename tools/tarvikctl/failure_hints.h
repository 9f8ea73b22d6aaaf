// What to check after the failures a new user meets first: no board found, a port this user
// may not open, a port in use, a board that does not answer.
#ifndef TARVIKCTL_FAILURE_HINTS_H
#define TARVIKCTL_FAILURE_HINTS_H

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "board_session.h"

namespace tarvik::tarvikctl {

/// What the tool knows about the failure beyond the library's texts.
struct FailureScene {
  pid_t simulator_pid = -1;                  // while it runs
  std::optional<std::string> simulator_end;  // "was killed by signal 9 (Killed)", once it has ended
};

std::vector<std::string> failure_hints(const BoardError& error, const FailureScene& scene);

}  // namespace tarvik::tarvikctl

#endif
