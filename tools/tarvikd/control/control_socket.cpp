// The control socket: a non-blocking Unix stream socket served from tarvikd's loop. A client
// that is slow to send or to read holds up nothing: each connection keeps its own partial
// request and unsent reply, and one serve() answers a bounded number of requests.
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "control_host.h"
#include "control_protocol.h"
#include "request_handler.h"
#include "request_parser.h"

namespace tarvik::tarvikd {
namespace {

// Enough for a burst from a few clients at once.
constexpr int kListenBacklog = 16;
constexpr std::size_t kMaxConnections = 32;
// Each request may take a board exchange: a few milliseconds, or the library's 750 ms read
// time-out when the board does not answer. One serve() stops after this many requests, or once
// this much time has gone, so that the loop's tickle waits for one slow exchange at most.
constexpr int kMaxRequestsPerServe = 8;
constexpr std::chrono::milliseconds kServeBudget{50};
constexpr std::size_t kReadChunk = std::size_t{16} * 1024;

std::runtime_error socket_error(const std::string& path, const std::string& what, int error) {
  return std::runtime_error("control socket " + path + ": " + what + ": " + std::strerror(error));
}

class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  ~Connection() { ::close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int fd() const { return fd_; }
  bool closed() const { return closed_; }

  /// A whole request waits, and the last reply has gone out.
  bool has_request() const {
    return outgoing_.empty() && !closed_ && (has_line() || (peer_done_ && !incoming_.empty()));
  }

  short poll_events() const {
    // Writable is at once true while a request waits, so the loop comes back for it.
    const bool wants_write = !outgoing_.empty() || has_request();
    return static_cast<short>((has_line() || peer_done_ ? 0 : POLLIN) | (wants_write ? POLLOUT : 0));
  }

  /// Reads what has arrived; a request line longer than the limit is an error.
  void read_ready() {
    if (has_line() || peer_done_) return;
    char chunk[kReadChunk];
    const ssize_t count = ::recv(fd_, chunk, sizeof chunk, 0);
    if (count == 0) {
      peer_done_ = true;
    } else if (count < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) closed_ = true;
      return;
    } else {
      incoming_.append(chunk, static_cast<std::size_t>(count));
    }
    const std::size_t line_end = incoming_.find('\n');
    const std::size_t line_length = line_end == std::string::npos ? incoming_.size() : line_end;
    if (line_length > tarvik::control::kMaxRequestBytes) fail("the request is longer than 65536 bytes");
    if (peer_done_ && incoming_.empty()) closed_ = true;
  }

  /// The next request line, taken out of the buffer; the last one may lack its line feed.
  std::string take_request() {
    const std::size_t line_end = incoming_.find('\n');
    std::string line = incoming_.substr(0, line_end);
    incoming_.erase(0, line_end == std::string::npos ? incoming_.size() : line_end + 1);
    return line;
  }

  void reply(const nlohmann::json& answer) {
    outgoing_ += line_of(answer);
    write_ready();
    if (peer_done_ && incoming_.empty() && outgoing_.empty()) closed_ = true;
  }

  /// Says why and closes: the rest of what this client sent cannot be trusted to be framed.
  void fail(const std::string& error) {
    outgoing_ += line_of(RequestHandler::error_reply(error));
    write_ready();
    closed_ = true;
  }

  void write_ready() {
    while (!outgoing_.empty()) {
      const ssize_t count = ::send(fd_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
      if (count < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) closed_ = true;
        return;
      }
      outgoing_.erase(0, static_cast<std::size_t>(count));
    }
    if (peer_done_ && incoming_.empty()) closed_ = true;
  }

 private:
  bool has_line() const { return incoming_.find('\n') != std::string::npos; }

  // A library text or a state field that is not UTF-8 must not make the reply unwritable.
  static std::string line_of(const nlohmann::json& answer) {
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
  }

  int fd_;
  std::string incoming_;
  std::string outgoing_;
  bool peer_done_ = false;  // the client has shut its side: answer what it sent, then close
  bool closed_ = false;
};

class UnixControlSocket : public ControlSocket {
 public:
  UnixControlSocket(int listen_fd, std::string path, ino_t inode)
      : listen_fd_(listen_fd), path_(std::move(path)), inode_(inode) {}

  ~UnixControlSocket() override {
    ::close(listen_fd_);
    // Only the socket this one made: a tarvikd started since may have put its own there.
    struct stat status {};
    if (::lstat(path_.c_str(), &status) == 0 && status.st_ino == inode_) ::unlink(path_.c_str());
  }

  void append_poll_fds(std::vector<pollfd>& fds) const override {
    fds.push_back({listen_fd_, POLLIN, 0});
    for (const auto& connection : connections_) fds.push_back({connection->fd(), connection->poll_events(), 0});
  }

  void serve(const std::vector<pollfd>& fds, ControlHost& host) override {
    for (const pollfd& polled : fds) {
      if (polled.revents == 0) continue;
      if (polled.fd == listen_fd_) {
        accept_waiting();
        continue;
      }
      Connection* connection = find(polled.fd);
      if (connection == nullptr) continue;
      if (polled.revents & POLLOUT) connection->write_ready();
      if (polled.revents & (POLLIN | POLLHUP | POLLERR)) connection->read_ready();
    }
    answer_waiting(host);
    std::erase_if(connections_, [](const auto& connection) { return connection->closed(); });
  }

 private:
  Connection* find(int fd) {
    for (const auto& connection : connections_) {
      if (connection->fd() == fd) return connection.get();
    }
    return nullptr;
  }

  void accept_waiting() {
    for (;;) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      connections_.push_back(std::make_unique<Connection>(fd));
      if (connections_.size() > kMaxConnections) connections_.back()->fail("tarvikd has too many clients; try again");
    }
  }

  // Takes the connections in turn from where the last serve() stopped, so that a client with
  // many requests queued cannot keep the others waiting.
  void answer_waiting(ControlHost& host) {
    const auto end = std::chrono::steady_clock::now() + kServeBudget;
    int answered = 0;
    const auto may_go_on = [&] { return answered < kMaxRequestsPerServe && std::chrono::steady_clock::now() < end; };
    bool progress = true;
    while (progress && !connections_.empty() && may_go_on()) {
      progress = false;
      for (std::size_t visited = 0; visited < connections_.size() && may_go_on(); ++visited) {
        next_ = next_ % connections_.size();
        Connection& connection = *connections_[next_++];
        if (!connection.has_request()) continue;
        const ParsedRequest parsed = parse_request(connection.take_request());
        if (parsed.request) {
          connection.reply(handler_.answer(*parsed.request, host, may_reload(connection.fd())));
        } else {
          connection.fail(parsed.error);
        }
        ++answered;
        progress = true;
      }
    }
  }

  // A reload changes what tarvikd does: taken from root and the socket's owner alone.
  static bool may_reload(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == 0 || peer.uid == ::geteuid();
  }

  int listen_fd_;
  std::string path_;
  ino_t inode_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::size_t next_ = 0;
  RequestHandler handler_;
};

sockaddr_un address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    throw std::runtime_error("control socket " + path + ": the path is empty or longer than " +
                             std::to_string(sizeof address.sun_path - 1) + " bytes");
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// An old socket is left behind by a tarvikd that was killed; one that still answers belongs to
// a tarvikd that runs, and anything else is not ours to remove.
void remove_old_socket(const std::string& path, const sockaddr_un& address) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return;
  if (!S_ISSOCK(status.st_mode))
    throw std::runtime_error("control socket " + path + ": a file that is no socket is in the way");
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) throw socket_error(path, "socket", errno);
  const bool answered = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  if (answered) throw std::runtime_error("control socket " + path + ": another tarvikd answers on it");
  if (::unlink(path.c_str()) != 0) throw socket_error(path, "removing the old socket", errno);
}

void give_to_group(const std::string& path, const std::string& group) {
  if (group.empty()) return;
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrnam_r(group.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return;
  if (::chown(path.c_str(), static_cast<uid_t>(-1), found->gr_gid) != 0) {
    throw socket_error(path, "giving it to the group " + group, errno);
  }
}

}  // namespace

std::unique_ptr<ControlSocket> open_control_socket(const std::string& path, const std::string& group) {
  const sockaddr_un address = address_of(path);
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  if (!folder.empty() && !std::filesystem::exists(folder, error)) {
    std::filesystem::create_directories(folder, error);
    if (error) throw std::runtime_error("control socket " + path + ": making its folder: " + error.message());
  }
  remove_old_socket(path, address);

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) throw socket_error(path, "socket", errno);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int bind_error = errno;
    ::close(fd);
    throw socket_error(path, "bind", bind_error);
  }
  try {
    // Connecting needs write permission, which the umask usually keeps from others until here.
    if (::chmod(path.c_str(), 0660) != 0) throw socket_error(path, "chmod", errno);
    give_to_group(path, group);
    if (::listen(fd, kListenBacklog) != 0) throw socket_error(path, "listen", errno);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) throw socket_error(path, "stat", errno);
    return std::make_unique<UnixControlSocket>(fd, path, status.st_ino);
  } catch (...) {
    ::close(fd);
    ::unlink(path.c_str());
    throw;
  }
}

}  // namespace tarvik::tarvikd
