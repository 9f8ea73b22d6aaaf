#include "metrics_file.h"

#include "replace_file.h"

namespace tarvik::tarvikd {

void MetricsFile::write(const std::string& path, const std::string& page) {
  std::string why = tarvik::replace_file(path, page);
  if (why == failing_) return;
  if (why.empty()) {
    log_(Priority::Notice, "metrics-file " + path + " is written again");
  } else {
    log_(Priority::Warning, "metrics-file not written: " + why + "; said again when this changes");
  }
  failing_ = std::move(why);
}

}  // namespace tarvik::tarvikd
