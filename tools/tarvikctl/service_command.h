// service: the state of tarvikd, the service that owns the board, as its socket gives it.
#ifndef TARVIKCTL_SERVICE_COMMAND_H
#define TARVIKCTL_SERVICE_COMMAND_H

#include "command_context.h"

namespace tarvik::tarvikctl {

/// Each of tarvikd's fields under its own name, times as clock times with how long ago; with
/// --json the state as tarvikd gave it.
void print_service_state(CommandContext& context);

}  // namespace tarvik::tarvikctl

#endif
