#include "metrics_file.h"

#include "replace_file.h"

namespace tarvik::tarvikd {

namespace {

// The system's words at the end of a failure ("No such file or directory"): which step of the
// replacement met them depends on when, within a write, the folder went away.
std::string cause_of(const std::string& why) {
  const std::size_t last = why.rfind(": ");
  return last == std::string::npos ? why : why.substr(last + 2);
}

}  // namespace

void MetricsFile::write(const std::string& path, const std::string& page) {
  std::string why = tarvik::replace_file(path, page);
  if (why.empty() == failing_.empty() && cause_of(why) == cause_of(failing_)) return;
  if (why.empty()) {
    log_(Priority::Notice, "metrics-file " + path + " is written again");
  } else {
    log_(Priority::Warning, "metrics-file not written: " + why + "; said again when this changes");
  }
  failing_ = std::move(why);
}

}  // namespace tarvik::tarvikd
