// The seam between tarvikd's main loop and its control socket. The loop owns the board and the
// schedule; the socket owns the connections and the request format. Every call below is made
// from the loop's own thread, between tickles, so a request never overlaps a tickle.
#ifndef TARVIKD_CONTROL_CONTROL_HOST_H
#define TARVIKD_CONTROL_CONTROL_HOST_H

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvik_int.h"

namespace tarvik::tarvikd {

/// What the loop lends the control socket while it serves a request.
class ControlHost {
 public:
  virtual ~ControlHost() = default;

  /// The open board, or nullptr while none is connected.
  virtual WD_HANDLE board() = 0;

  /// False while a health check fails (or before the first pass): every valid request tickles
  /// the board, so then nothing may reach it and reads are answered from the last readings.
  virtual bool board_requests_allowed() = 0;

  /// Called just before an allowed request goes to the board: empty when it may go now (the
  /// host may tickle the board first to make room), else why it is answered busy, because at
  /// its slowest it would keep the next tickle from the board too long.
  virtual std::string make_room_for_request() = 0;

  /// The service's state for `tarvikctl service`, as one JSON object.
  virtual nlohmann::json service_state() = 0;

  /// Reads the configuration again, as SIGHUP does; empty when it is in force, else why the
  /// reload was refused (the configuration in force stays).
  virtual std::string reload() = 0;
};

/// The listening socket and its client connections.
class ControlSocket {
 public:
  virtual ~ControlSocket() = default;

  /// Adds the descriptors the loop must poll for reading.
  virtual void append_poll_fds(std::vector<pollfd>& fds) const = 0;

  /// Accepts, reads and answers whatever the polled descriptors say is ready; a malformed or
  /// oversized request gets an error reply and its connection is closed.
  virtual void serve(const std::vector<pollfd>& fds, ControlHost& host) = 0;
};

/// How many clients the socket takes and for how long, so that no client, nor many of one user,
/// can keep the others out.
struct ControlSocketLimits {
  /// Connections at once; one more is kept for root, so that an administrator always gets in.
  std::size_t connections = 32;
  /// Connections of one user (by the peer's credentials) at once.
  std::size_t per_user = 8;
  /// A connection that sends no request for this long, or does not take its reply, is closed.
  std::chrono::milliseconds idle_timeout{30000};
};

/// Listens on path (an old socket there is replaced), mode 0660, group `group` when it exists.
/// A missing folder is made with mode 0755; a folder another user owns, or that its group or
/// others may write, is refused. Throws std::runtime_error with a message naming the path when
/// it cannot.
std::unique_ptr<ControlSocket> open_control_socket(const std::string& path, const std::string& group,
                                                   const ControlSocketLimits& limits = {});

}  // namespace tarvik::tarvikd

#endif
