// A connection to tarvikd's control socket: one JSON line out, one back (docs/control-socket.md).
#ifndef TARVIKCTL_CONTROL_CLIENT_H
#define TARVIKCTL_CONTROL_CLIENT_H

#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "board_backend.h"

namespace tarvik::tarvikctl {

/// tarvikd could not be reached, or its answer made no sense.
class ControlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ControlClient {
 public:
  /// Connects to the socket at path. When tarvikd is plainly not running there (no socket, or
  /// nothing listening on it) gives nullptr, or throws if required; any other failure throws.
  static std::unique_ptr<ControlClient> connect(const std::string& path, bool required);
  ~ControlClient();
  ControlClient(const ControlClient&) = delete;
  ControlClient& operator=(const ControlClient&) = delete;

  /// Sends one request and waits for its reply.
  nlohmann::json exchange(const nlohmann::json& request);

  /// {"op":"service"}: tarvikd's state.
  nlohmann::json service_state();

  const std::string& path() const { return path_; }

 private:
  ControlClient(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::string path_;
  std::string received_;
};

/// The board through tarvikd, which passes each call to the board between its tickles.
std::unique_ptr<BoardBackend> control_socket_backend(std::unique_ptr<ControlClient> client);

}  // namespace tarvik::tarvikctl

#endif
