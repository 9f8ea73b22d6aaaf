// `tarvikctl metrics`: the board's readings in the Prometheus text exposition format.
#ifndef TARVIKCTL_METRICS_H
#define TARVIKCTL_METRICS_H

#include <string>

#include "command_context.h"

namespace tarvik::tarvikctl {

/// Reads the board and prints its metrics, to standard output or, when output_file is given,
/// into that file, replaced whole. A board failure gives a page with tarvik_up 0; it is recorded
/// in the context, so that it is reported on stderr while the tool exits 0.
void print_metrics(CommandContext& context, const std::string& output_file);

}  // namespace tarvik::tarvikctl

#endif
