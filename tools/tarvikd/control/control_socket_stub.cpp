// Stands in for the control socket where it is not built: the loop runs without one.
#include "control/control_host.h"

namespace tarvikd {

std::unique_ptr<ControlSocket> open_control_socket(const std::string&, const std::string&) {
  return nullptr;
}

}  // namespace tarvikd
