// `tarvikctl metrics`: the board's readings in the Prometheus text exposition format.
#ifndef TARVIKCTL_METRICS_H
#define TARVIKCTL_METRICS_H

#include "command_context.h"

namespace tarvikctl {

/// Reads the board and prints its metrics. A board failure prints tarvik_up 0 and is rethrown.
void print_metrics(CommandContext& context);

}  // namespace tarvikctl

#endif
