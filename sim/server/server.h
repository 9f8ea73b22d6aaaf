// Serves the board on its pseudo-terminal: requests in, paced and possibly faulted replies out.
#pragma once

#include <deque>
#include <memory>
#include <ostream>
#include <string>

#include "model/board.h"
#include "model/frame_parser.h"
#include "server/event_log.h"
#include "server/fault.h"
#include "server/line_pacer.h"
#include "server/pty_port.h"

namespace tarvik::sim {

struct ServerOptions {
  bool pace = false;
  FaultPlan fault;
  bool log = false;
  std::string statePath;   // empty: the settings are not kept
  std::string eventsPath;  // empty: no event lines
  // When the process that started the simulator ends, serve on until the watchdog fires (or at
  // once if it is off), then end: a demonstration of a host killed outright.
  bool outliveParent = false;
};

// How long the line must stay quiet before an incomplete frame is given up.
inline constexpr Nanos kQuietLine = std::chrono::milliseconds(100);
// How long after a reply the late-bytes fault sends its extra bytes.
inline constexpr Nanos kLateBytesDelay = std::chrono::milliseconds(20);

class Server {
 public:
  Server(const PtyPort& port, Board& board, ServerOptions options, std::ostream& log);

  // Serves until `stopFd` (a signalfd) becomes readable.
  void run(int stopFd);

 private:
  struct Outgoing {
    Nanos due;
    Bytes bytes;
    std::string logLine;  // written once these bytes are out; empty for none
  };

  void receive(Nanos now);
  void answerFrames(Nanos rxDone);
  void answer(const ParsedFrame& frame, Nanos rxDone);
  void queue(const Bytes& bytes, Nanos earliest, const std::string& logLine);
  void sendDue(Nanos now);
  void saveIfChanged();
  // Lets the board's watchdog fire on time even while no request comes, for the event log.
  void settleWatchdog();

  const PtyPort& port_;
  Board& board_;
  ServerOptions options_;
  std::ostream& log_;
  FrameParser parser_;
  LinePacer pacer_;
  std::deque<Outgoing> outbox_;
  std::uint64_t requests_ = 0;
  std::size_t droppedLogged_ = 0;
  Nanos lastRx_{0};
  Nanos rxDone_{0};
  NvSettings saved_;
  std::unique_ptr<EventLog> events_;
};

}  // namespace tarvik::sim
