// The Prometheus text page tarvikd writes for node_exporter's textfile collector.
#ifndef TARVIKD_METRICS_PAGE_H
#define TARVIKD_METRICS_PAGE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "health_checks.h"

namespace tarvik::tarvikd {

// The defaults describe a tarvikd that has done nothing yet; an optional left empty drops its
// family from the page.
struct MetricsSnapshot {
  bool board_up = false;
  bool healthy = false;
  bool armed = false;
  std::uint64_t tickles = 0;
  std::uint64_t failures = 0;
  std::optional<double> last_tickle_unix_seconds;
  std::optional<int> temperature_celsius;
  int watchdog_timeout_seconds = 0;
  // Borrowed, not copied: the list must outlive the metrics_page() call. Null and an empty list
  // both leave the family out.
  const std::vector<CheckState>* checks = nullptr;
};

std::string metrics_page(const MetricsSnapshot& snapshot);

}  // namespace tarvik::tarvikd

#endif
