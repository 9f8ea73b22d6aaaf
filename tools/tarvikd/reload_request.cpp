/*
 * The asking side of a reload: one connection, one line of JSON out, one line back.
 * request_reload() turns whatever happens into a string, empty when the reload was taken and the
 * reason otherwise, so callers have a single thing to test. The wait for the reply is bounded by
 * one deadline, and the descriptor is closed on each way out once it is open.
 */
#include "reload_request.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

namespace tarvik::tarvikd {
namespace {

// Arming a new board and reading it back takes a few board calls of at most 1.5 s each.
constexpr std::chrono::seconds kVerdictWait{30};

}  // namespace

std::string request_reload(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty()) return "no control socket is configured (socket = none): send SIGHUP instead";
  if (path.size() >= sizeof address.sun_path) return "the control socket's path " + path + " is too long";
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string("socket: ") + std::strerror(errno);
  // The text with strerror(errno) is built by the caller before this runs, so close() cannot
  // change the error being reported.
  const auto fail = [fd](const std::string& why) {
    ::close(fd);
    return why;
  };
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // A file that has just moved the socket names a path the running tarvikd does not know yet.
    return fail("no tarvikd answers on " + path + ": " + std::strerror(errno) +
                " (after a change of socket, send the running tarvikd SIGHUP)");
  }
  const std::string request = "{\"op\":\"reload\"}\n";
  // MSG_NOSIGNAL turns a connection closed by the other end into an error here; without it SIGPIPE
  // would end the process.
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    return fail("sending to " + path + ": " + std::strerror(errno));
  }
  std::string reply;
  const auto deadline = std::chrono::steady_clock::now() + kVerdictWait;
  while (reply.find('\n') == std::string::npos) {
    // Worked out anew each turn, so a reply that trickles in pieces does not stretch the wait:
    // after 12 s, 18 s are left for the rest.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) {
      return fail("tarvikd on " + path + " gave no verdict within " + std::to_string(kVerdictWait.count()) + " s");
    }
    char chunk[4096];
    const ssize_t count = ::recv(fd, chunk, sizeof chunk, 0);
    if (count < 0 && errno == EINTR) continue;
    // Zero bytes means the other end closed before a whole line came.
    if (count <= 0) return fail("tarvikd on " + path + " closed the connection without a verdict");
    reply.append(chunk, static_cast<std::size_t>(count));
  }
  ::close(fd);
  // What follows the first line break is ignored. Text that is not JSON gives a discarded value
  // instead of an exception; it is no object, so it falls through to the last return.
  const nlohmann::json answer =
      nlohmann::json::parse(reply.substr(0, reply.find('\n')), nullptr, /*allow_exceptions=*/false);
  // The key's presence decides; its value is not looked at.
  if (answer.is_object() && answer.contains("reloaded")) return "";
  if (answer.is_object() && answer.contains("refused") && answer["refused"].is_string()) {
    return answer["refused"].get<std::string>();
  }
  if (answer.is_object() && answer.contains("error") && answer["error"].is_string()) {
    return "tarvikd on " + path + " does not take a reload request: " + answer["error"].get<std::string>();
  }
  return "tarvikd on " + path + " gave a reply that is no verdict";
}

}  // namespace tarvik::tarvikd
