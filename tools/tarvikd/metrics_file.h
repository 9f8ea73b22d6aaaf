// The metrics-file as tarvikd keeps it: rewritten after every tickle through the one atomic
// writer, with its failures in the log when they start, when their cause changes and when
// writing works again, not once a tick.
#ifndef TARVIKD_METRICS_FILE_H
#define TARVIKD_METRICS_FILE_H

#include <functional>
#include <string>

#include "log.h"

namespace tarvik::tarvikd {

class MetricsFile {
 public:
  using Logger = std::function<void(Priority, const std::string&)>;

  explicit MetricsFile(Logger logger = log) : log_(std::move(logger)) {}

  /// Replaces path with page.
  void write(const std::string& path, const std::string& page);

 private:
  Logger log_;
  std::string failing_;  // why the last write failed; empty while writing works
};

}  // namespace tarvik::tarvikd

#endif
