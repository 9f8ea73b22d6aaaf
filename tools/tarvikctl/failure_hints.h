// What to check after the failures a new user meets first: no board found, a port this user
// may not open, a port in use, a board that does not answer.
#ifndef TARVIKCTL_FAILURE_HINTS_H
#define TARVIKCTL_FAILURE_HINTS_H

#include <string>
#include <vector>

#include "board_session.h"

namespace tarvikctl {

std::vector<std::string> failure_hints(const BoardError& error);

}  // namespace tarvikctl

#endif
