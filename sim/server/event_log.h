// The board's watchdog as an observer sees it from outside: one line per change and per valid
// request, so that a test can watch the board without talking to it (talking tickles).
#ifndef TARVIK_SIM_SERVER_EVENT_LOG_H
#define TARVIK_SIM_SERVER_EVENT_LOG_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "model/board.h"

namespace tarvik::sim {

class EventLog {
 public:
  // Appends to path; throws std::system_error when it cannot be opened.
  explicit EventLog(const std::string& path);
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // Call before the board acts on anything, so that later changes are measured against it.
  void remember(const BoardState& state);
  // Writes a line for every firing and every arming or disarming since remember() or the last
  // call, and then one for the request with this command code when one is given.
  void note_changes(const BoardState& state, int request_code = -1);

 private:
  void line(const std::string& text);

  std::FILE* file_ = nullptr;
  bool enabled_ = false;
  std::uint64_t firings_ = 0;
};

}  // namespace tarvik::sim

#endif
