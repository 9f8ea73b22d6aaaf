#include "server/event_log.h"

#include <time.h>

#include <cerrno>
#include <system_error>

namespace tarvik::sim {

EventLog::EventLog(const std::string& path) : file_(std::fopen(path.c_str(), "ae")) {
  if (file_ == nullptr) throw std::system_error(errno, std::generic_category(), "cannot open the events file " + path);
}

EventLog::~EventLog() {
  std::fclose(file_);
}

void EventLog::remember(const BoardState& state) {
  enabled_ = state.watchdog_enabled;
  firings_ = state.firings;
}

void EventLog::note_changes(const BoardState& state, int request_code) {
  // Firings come first: the board runs out before it sees the request that comes too late.
  for (; firings_ < state.firings; ++firings_) {
    line("fired reset-count=" + std::to_string(state.reset_count) +
         " pc-reset=" + (state.pc_reset_enabled ? "on" : "off"));
  }
  if (request_code >= 0) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(request_code));
    line(std::string("request code=") + code);
  }
  if (state.watchdog_enabled != enabled_) {
    enabled_ = state.watchdog_enabled;
    line(enabled_ ? "armed timeout=" + std::to_string(state.watchdog_timeout) + "s rearm=" +
                        std::to_string(state.watchdog_rearm) + "s pc-reset=" + (state.pc_reset_enabled ? "on" : "off")
                  : std::string("disarmed"));
  }
}

void EventLog::line(const std::string& text) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // One write per line, flushed at once: readers follow the file while the board runs.
  std::fprintf(file_, "%lld.%06ld %s\n", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000, text.c_str());
  std::fflush(file_);
}

}  // namespace tarvik::sim
