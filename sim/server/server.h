// Serves the board on its pseudo-terminal: requests in, paced and possibly faulted replies out.
#ifndef TARVIK_SIM_SERVER_SERVER_H
#define TARVIK_SIM_SERVER_SERVER_H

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
  std::string state_path;              // empty: the settings are not kept
  std::optional<Nanos> latency_timer;  // set: reply bytes wait in the bridge as on a real one
  std::string events_path;             // empty: no event lines
  // When the process that started the simulator ends, serve on until the watchdog fires (or at
  // once if it is off), then end: a demonstration of a host killed outright.
  bool outlive_parent = false;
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
  void run(int stop_fd);

 private:
  struct Outgoing {
    Nanos due;
    Bytes bytes;
    std::string log_line;  // written once these bytes are out; empty for none
  };

  void receive(Nanos now);
  void answer_frames(Nanos rx_done);
  void answer(const ParsedFrame& frame, Nanos rx_done);
  // Schedules `bytes` at the line's pace, with `trailing` sent straight after the last of them.
  void queue(const Bytes& bytes, const Bytes& trailing, Nanos earliest, const std::string& log_line);
  void send_due(Nanos now);
  void write_to_host(const Bytes& bytes);
  void save_if_changed();
  void take_in_departures();
  // Lets the board's watchdog fire on time even while no request comes, for the event log.
  void settle_watchdog();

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
  std::size_t dropped_logged_ = 0;
  Nanos last_rx_{0};
  Nanos rx_done_{0};
  NvSettings saved_;
  std::unique_ptr<EventLog> events_;
};

}  // namespace tarvik::sim

#endif
