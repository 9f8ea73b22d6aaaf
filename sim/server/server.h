// Serves the board on its pseudo-terminal: requests in, paced and possibly faulted replies out.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "model/board.h"
#include "model/frame_parser.h"
#include "server/event_log.h"
#include "server/fault.h"
#include "server/host_departures.h"
#include "server/line_pacer.h"
#include "server/pty_port.h"
#include "server/usb_bridge.h"

namespace tarvik::sim {

struct ServerOptions {
  bool pace = false;
  FaultPlan fault;
  bool log = false;
  std::string statePath;              // empty: the settings are not kept
  std::optional<Nanos> latencyTimer;  // set: reply bytes wait in the bridge as on a real one
  std::string eventsPath;             // empty: no event lines
  // When the process that started the simulator ends, serve on until the watchdog fires (or at
  // once if it is off), then end: a demonstration of a host killed outright.
  bool outliveParent = false;
};

// How long the line must stay quiet before an incomplete frame is given up.
inline constexpr Nanos kQuietLine = std::chrono::milliseconds(100);

// A change the board could not keep in its state file. The serving stops, and the request that made
// the change gets no reply, so that no host takes the change for kept.
class SettingsNotKept : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Server {
 public:
  Server(const PtyPort& port, Board& board, ServerOptions options, std::ostream& log);

  // Serves until `stopFd` (a signalfd) becomes readable; throws SettingsNotKept.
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
  // Schedules `bytes` at the line's pace, with `trailing` sent straight after the last of them.
  void queue(const Bytes& bytes, const Bytes& trailing, Nanos earliest, const std::string& logLine);
  void sendDue(Nanos now);
  void writeToHost(const Bytes& bytes);
  void saveIfChanged();
  void takeInDepartures();
  // Lets the board's watchdog fire on time even while no request comes, for the event log.
  void settleWatchdog();

  const PtyPort& port_;
  Board& board_;
  ServerOptions options_;
  std::ostream& log_;
  FrameParser parser_;
  LinePacer pacer_;
  HostDepartures departures_;
  std::optional<UsbBridge> bridge_;
  std::deque<Outgoing> outbox_;
  std::uint64_t requests_ = 0;
  std::size_t droppedLogged_ = 0;
  Nanos lastRx_{0};
  Nanos rxDone_{0};
  NvSettings saved_;
  std::unique_ptr<EventLog> events_;
};

}  // namespace tarvik::sim
