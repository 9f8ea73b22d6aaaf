/*
 * Carries board calls to tarvikd over a Unix stream socket and offers them as a BoardBackend.
 * ControlClient owns the descriptor and exchanges one line of JSON for another; SocketBackend
 * turns a BoardCall into such a request and checks the answer before handing it on. A failing
 * board call comes back as a status in the CallReply, while trouble with tarvikd itself is thrown
 * as ControlError. Requests and replies are paired by order alone, so one exchange must end before
 * the next begins.
 */
#include "control_client.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "board_session.h"

namespace tarvik::tarvikctl {
namespace {

using nlohmann::json;

// tarvikd answers between tickles, a board exchange at a time: a reply that takes longer than
// this means tarvikd is stuck.
constexpr int kReplyTimeoutSeconds = 15;

// The errno value is a parameter because a call made in between, such as close(), can overwrite
// errno.
std::string why(const std::string& path, int error) {
  if (error == ENOENT) return "tarvikd's socket " + path + " does not exist: is tarvikd running?";
  if (error == ECONNREFUSED) return "nothing answers on tarvikd's socket " + path + ": is tarvikd running?";
  std::string text = "tarvikd's socket " + path + ": " + std::strerror(error);
  if (error == EACCES) text += " (members of the group tarvik may use it; --direct bypasses tarvikd)";
  return text;
}

class SocketBackend : public BoardBackend {
 public:
  explicit SocketBackend(std::unique_ptr<ControlClient> client) : client_(std::move(client)) {}

  CallReply call(const tarvik::control::BoardCall& call, const json& args) override {
    const json answer = client_->exchange({{"call", call.name}, {"args", args}});
    // A refusal means the call did not reach the board, so there is no status to return and it is
    // thrown. A top-level "error" has already been thrown by exchange().
    if (answer.contains("refused")) {
      throw ControlError("tarvikd did not pass " + std::string(call.name) +
                         " to the board: " + answer["refused"].get<std::string>());
    }
    CallReply reply;
    // at() throws on a missing key and get() on a wrong type; both become a ControlError that
    // quotes the answer. Outputs are required only with WD_OK, and an age only when the answer
    // says it is cached.
    try {
      reply.status = answer.at("status").get<WD_STATUS>();
      reply.texts = {answer.at("error_text").get<std::string>(), answer.at("info_text").get<std::string>()};
      if (reply.status == WD_OK) reply.outputs = answer.at("outputs");
      if (answer.value("cached", false)) reply.age_seconds = answer.at("age_seconds").get<double>();
    } catch (const json::exception&) {
      throw ControlError("tarvikd's answer to " + std::string(call.name) + " is not a board reply: " + answer.dump());
    }
    const std::string wrong =
        reply.status == WD_OK ? tarvik::control::check_values(call.outputs, reply.outputs, "output") : "";
    if (!wrong.empty()) throw ControlError("tarvikd's answer to " + std::string(call.name) + ": " + wrong);
    return reply;
  }

  // tarvikd opened the board, so its service state holds the line its WD_Open() left.
  std::string driver_version_line() override {
    // Fetched once and kept. A missing line is kept as an empty string, which still counts as
    // fetched, so the service is not asked again.
    if (!driver_version_line_) {
      driver_version_line_ = client_->service_state().value("driver_version_line", std::string());
    }
    return *driver_version_line_;
  }

  // Nothing to close here: tarvikd keeps the board open, and the socket closes when client_ is
  // destroyed.
  void close() override {}

 private:
  std::unique_ptr<ControlClient> client_;
  std::optional<std::string> driver_version_line_;
};

}  // namespace

std::unique_ptr<ControlClient> ControlClient::connect(const std::string& path, bool required) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating zero, so a path as long as the array is already too
  // long.
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    throw ControlError("tarvikd's socket " + path + ": the path is empty or too long");
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw ControlError(why(path, errno));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Saved before close(), which may change errno.
    const int error = errno;
    ::close(fd);
    // Only these two errors mean that tarvikd is not running. Others, such as EACCES, throw even
    // when the socket is optional, so the caller does not mistake them for an absent service.
    if (!required && (error == ENOENT || error == ECONNREFUSED)) return nullptr;
    throw ControlError(why(path, error));
  }
  // The limit applies to each send() or recv(), not to the exchange as a whole.
  const timeval timeout{kReplyTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  // The constructor is private, so std::make_unique cannot call it.
  return std::unique_ptr<ControlClient>(new ControlClient(fd, path));
}

ControlClient::~ControlClient() {
  ::close(fd_);
}

json ControlClient::exchange(const json& request) {
  // dump() without an indent escapes line breaks inside strings, so the added newline is the only
  // one and marks the request's end.
  const std::string line = request.dump() + "\n";
  for (std::size_t sent = 0; sent < line.size();) {
    // send() may take only part of the line, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an EPIPE error instead of a SIGPIPE that would end the tool.
    const ssize_t count = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw ControlError(why(path_, errno));
    sent += static_cast<std::size_t>(count);
  }
  std::size_t line_end;
  while ((line_end = received_.find('\n')) == std::string::npos) {
    char chunk[4096];
    const ssize_t count = ::recv(fd_, chunk, sizeof chunk, 0);
    if (count < 0 && errno == EINTR) continue;
    // With SO_RCVTIMEO set, an expired wait is reported as one of these errors.
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      throw ControlError("tarvikd did not answer within " + std::to_string(kReplyTimeoutSeconds) + " s");
    }
    if (count < 0) throw ControlError(why(path_, errno));
    if (count == 0) throw ControlError("tarvikd closed the connection without an answer");
    received_.append(chunk, static_cast<std::size_t>(count));
  }
  // With exceptions off, bad JSON gives a discarded value, which is_object() then rejects. Bytes
  // after the newline stay in received_ for the next exchange.
  json answer = json::parse(received_.substr(0, line_end), nullptr, false);
  received_.erase(0, line_end + 1);
  if (!answer.is_object()) throw ControlError("tarvikd's answer is not a JSON object");
  if (answer.contains("error")) throw ControlError("tarvikd did not take the request: " + answer["error"].dump());
  return answer;
}

json ControlClient::service_state() {
  const json answer = exchange({{"op", "service"}});
  // answer is const, and operator[] on a const object requires the key to exist, so contains()
  // must be tested first.
  if (!answer.contains("service") || !answer["service"].is_object()) {
    throw ControlError("tarvikd's answer has no service state: " + answer.dump());
  }
  return answer["service"];
}

// The client must not be null: SocketBackend uses it unchecked, so a nullptr from connect() has to
// be handled before this.
std::unique_ptr<BoardBackend> control_socket_backend(std::unique_ptr<ControlClient> client) {
  return std::make_unique<SocketBackend>(std::move(client));
}

}  // namespace tarvik::tarvikctl
