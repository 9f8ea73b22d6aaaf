// What tarvikd's control socket and its clients agree on besides the board calls; the format
// of requests and replies is described in docs/control-socket.md.
#ifndef TARVIK_CONTROL_PROTOCOL_CONTROL_PROTOCOL_H
#define TARVIK_CONTROL_PROTOCOL_CONTROL_PROTOCOL_H

#include <cstddef>

namespace tarvik::control {

inline constexpr const char* kDefaultControlSocket = "/run/tarvik/tarvikd.sock";

/// The longest request line, its line feed not counted.
inline constexpr std::size_t kMaxRequestBytes = std::size_t{64} * 1024;

}  // namespace tarvik::control

#endif
