// tarvikd and its Unix socket are Linux's: on Windows tarvikctl always opens the board through the
// library, and a socket named on the command line fails with the reason.
#include "control_client.h"

namespace tarvik::tarvikctl {

std::unique_ptr<ControlClient> ControlClient::connect(const std::string& path, bool required) {
  if (required) throw ControlError("tarvikd's socket " + path + ": tarvikd runs on Linux only");
  return nullptr;
}

ControlClient::~ControlClient() = default;

nlohmann::json ControlClient::exchange(const nlohmann::json&) {
  throw ControlError("tarvikd runs on Linux only");
}

nlohmann::json ControlClient::service_state() {
  throw ControlError("tarvikd runs on Linux only");
}

std::unique_ptr<BoardBackend> control_socket_backend(std::unique_ptr<ControlClient>) {
  throw ControlError("tarvikd runs on Linux only");
}

}  // namespace tarvik::tarvikctl
