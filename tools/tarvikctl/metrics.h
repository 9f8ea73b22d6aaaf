// `tarvikctl metrics`: the board's readings in the Prometheus text exposition format.
#ifndef TARVIKCTL_METRICS_H
#define TARVIKCTL_METRICS_H

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "command_context.h"

namespace tarvikctl {

/// Writes one metric family at a time: its HELP and TYPE lines, then its samples.
class MetricsWriter {
 public:
  using Labels = std::vector<std::pair<std::string, std::string>>;

  explicit MetricsWriter(std::ostream& out) : out_(out) {}
  void family(const std::string& name, const std::string& help);
  void sample(const std::string& name, std::int64_t value, const Labels& labels = {});

 private:
  std::ostream& out_;
};

/// Label values escape backslash, double quote and line feed.
std::string escape_label_value(const std::string& value);

/// Reads the board and prints its metrics. A board failure prints tarvik_up 0 and is rethrown.
void print_metrics(CommandContext& context);

}  // namespace tarvikctl

#endif
