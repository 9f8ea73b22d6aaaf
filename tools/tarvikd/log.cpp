#include "log.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tarvik::tarvikd {
namespace {

// systemd sets JOURNAL_STREAM when stderr is connected to the journal, which stamps each line
// itself and reads the priority from a leading <N>.
bool to_journal() {
  static const bool journal = std::getenv("JOURNAL_STREAM") != nullptr;
  return journal;
}

}  // namespace

void log(Priority priority, const std::string& message) {
  std::string line;
  if (to_journal()) {
    line = "<" + std::to_string(static_cast<int>(priority)) + ">" + message + "\n";
  } else {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    char stamp[48];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(stamp + length, sizeof stamp - length, ".%03ld", now.tv_nsec / 1000000);
    line = std::string(stamp) + " tarvikd: " + message + "\n";
  }
  // One write per line, so lines from the simulator or a check on the same stream stay whole.
  const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

}  // namespace tarvik::tarvikd
