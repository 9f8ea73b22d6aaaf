// The control socket: a non-blocking Unix stream socket served from tarvikd's loop. A client
// that is slow to send or to read holds up nothing: each connection keeps its own partial
// request and unsent reply, and one serve() answers a bounded number of requests. No client
// keeps the others out for long: a connection left idle is closed, one user may hold only so
// many, and one more than the rest may is kept for root.
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

#include "control_host.h"
#include "control_protocol.h"
#include "request_handler.h"
#include "request_parser.h"

namespace tarvik::tarvikd {
namespace {

// Enough for a burst from a few clients at once.
constexpr int kListenBacklog = 16;
// Each request may take a board exchange: a few milliseconds, or the library's 750 ms read
// time-out when the board does not answer. One serve() stops after this many requests, or once
// this much time has gone, so that the loop's tickle waits for one slow exchange at most.
constexpr int kMaxRequestsPerServe = 8;
constexpr std::chrono::milliseconds kServeBudget{50};
constexpr std::size_t kReadChunk = std::size_t{16} * 1024;

// No user has this id: the connection of a peer whose credentials could not be read.
constexpr uid_t kUnknownUser = static_cast<uid_t>(-1);

// "30 s", "0.2 s".
std::string seconds_text(std::chrono::milliseconds time) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(time.count()) / 1000);
  return text;
}

std::runtime_error socket_error(const std::string& path, const std::string& what, int error) {
  return std::runtime_error("control socket " + path + ": " + what + ": " + std::strerror(error));
}

using Clock = std::chrono::steady_clock;

class Connection {
 public:
  Connection(int fd, uid_t user, Clock::time_point now) : fd_(fd), user_(user), idle_since_(now) {}
  ~Connection() { ::close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int fd() const { return fd_; }
  uid_t user() const { return user_; }
  bool closed() const { return closed_; }
  /// Since when the connection has waited for its client: to send a whole request, or to take
  /// its reply.
  Clock::time_point idle_since() const { return idle_since_; }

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
    idle_since_ = Clock::now();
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
      if (outgoing_.empty()) idle_since_ = Clock::now();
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
  uid_t user_;
  Clock::time_point idle_since_;
  std::string incoming_;
  std::string outgoing_;
  bool peer_done_ = false;  // the client has shut its side: answer what it sent, then close
  bool closed_ = false;
};

class UnixControlSocket : public ControlSocket {
 public:
  UnixControlSocket(int listen_fd, int folder_fd, int timer_fd, std::string path, std::string name, ino_t inode,
                    const ControlSocketLimits& limits)
      : listen_fd_(listen_fd),
        folder_fd_(folder_fd),
        timer_fd_(timer_fd),
        path_(std::move(path)),
        name_(std::move(name)),
        inode_(inode),
        limits_(limits) {}

  ~UnixControlSocket() override {
    ::close(listen_fd_);
    ::close(timer_fd_);
    // Only the socket this one made: a tarvikd started since may have put its own there.
    struct stat status {};
    if (::fstatat(folder_fd_, name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_ino == inode_) {
      ::unlinkat(folder_fd_, name_.c_str(), 0);
    }
    ::close(folder_fd_);
  }

  void append_poll_fds(std::vector<pollfd>& fds) const override {
    fds.push_back({listen_fd_, POLLIN, 0});
    // Ready when the first idle connection is due to be closed, so that the loop serves then.
    fds.push_back({timer_fd_, POLLIN, 0});
    for (const auto& connection : connections_) fds.push_back({connection->fd(), connection->poll_events(), 0});
  }

  void serve(const std::vector<pollfd>& fds, ControlHost& host) override {
    for (const pollfd& polled : fds) {
      if (polled.revents == 0) continue;
      if (polled.fd == listen_fd_) {
        accept_waiting();
        continue;
      }
      if (polled.fd == timer_fd_) {
        std::uint64_t expirations = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(timer_fd_, &expirations, sizeof expirations);
        continue;
      }
      Connection* connection = find(polled.fd);
      if (connection == nullptr) continue;
      if (polled.revents & POLLOUT) connection->write_ready();
      if (polled.revents & (POLLIN | POLLHUP | POLLERR)) connection->read_ready();
    }
    answer_waiting(host);
    close_idle();
    std::erase_if(connections_, [](const auto& connection) { return connection->closed(); });
    arm_timer();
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
      ucred peer{};
      socklen_t length = sizeof peer;
      // Unknown credentials count as nobody's in particular: never root's slot.
      const uid_t user = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 ? peer.uid : kUnknownUser;
      const std::string refused = admission_refusal(user);
      connections_.push_back(std::make_unique<Connection>(fd, user, Clock::now()));
      if (!refused.empty()) connections_.back()->fail(refused);
    }
  }

  // Empty when a new connection of this user may stay; else why not.
  std::string admission_refusal(uid_t user) const {
    std::size_t open = 0;
    std::size_t of_user = 0;
    for (const auto& connection : connections_) {
      if (connection->closed()) continue;
      ++open;
      of_user += connection->user() == user ? 1 : 0;
    }
    if (open < limits_.connections && of_user < limits_.per_user) return "";
    // The slot kept for root, whatever the others hold.
    if (user == 0 && open < limits_.connections + 1) return "";
    if (of_user >= limits_.per_user) {
      return "tarvikd has " + std::to_string(of_user) + " connections of user " + std::to_string(user) +
             ", as many as one user may have; close one and try again";
    }
    return "tarvikd has too many clients; try again";
  }

  void close_idle() {
    const Clock::time_point now = Clock::now();
    for (const auto& connection : connections_) {
      // One whose request waits is waiting for tarvikd, not idle.
      if (connection->closed() || connection->has_request()) continue;
      if (now - connection->idle_since() >= limits_.idle_timeout) {
        connection->fail("idle for " + seconds_text(limits_.idle_timeout) + ": tarvikd closes the connection");
      }
    }
  }

  // For the first connection that may fall idle; off while there is none.
  void arm_timer() {
    std::optional<Clock::time_point> first;
    for (const auto& connection : connections_) {
      if (connection->has_request()) continue;
      const Clock::time_point due = connection->idle_since() + limits_.idle_timeout;
      if (!first || due < *first) first = due;
    }
    itimerspec timer{};
    if (first) {
      const auto wait = std::max(std::chrono::nanoseconds(1), std::chrono::nanoseconds(*first - Clock::now()));
      timer.it_value.tv_sec = static_cast<time_t>(wait.count() / 1000000000);
      timer.it_value.tv_nsec = static_cast<long>(wait.count() % 1000000000);
    }
    ::timerfd_settime(timer_fd_, 0, &timer, nullptr);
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
  int folder_fd_;
  int timer_fd_;  // the checked folder, so that nothing below goes by a path a link could redirect
  std::string path_;
  std::string name_;  // the socket's name in it
  ino_t inode_;
  ControlSocketLimits limits_;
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

// A descriptor that is closed when it goes out of scope, unless released.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Whoever may write the socket's folder may put a socket of their own in tarvikd's place, and
// every client would then talk to them: only tarvikd's own user or root may.
std::string unsafe_folder_reason(const struct stat& folder) {
  if (!S_ISDIR(folder.st_mode)) return "it is not a folder";
  if (folder.st_uid != ::geteuid() && folder.st_uid != 0) {
    return "it belongs to user " + std::to_string(folder.st_uid) + ", who could replace the socket";
  }
  if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(folder.st_mode & 07777));
    return std::string("others may write it (mode ") + mode +
           "), so they could replace the socket: give it mode 0755 or 0750, or choose another folder";
  }
  return "";
}

// Makes the missing folders of path with mode 0755, whatever the umask, so that the socket's
// clients can reach it and nobody else can write beside it.
void make_folders(const std::filesystem::path& folder, const std::string& socket_path) {
  if (folder.empty() || std::filesystem::exists(folder)) return;
  make_folders(folder.parent_path(), socket_path);
  // The mode meant, not the umask's; one made by someone else in the meantime is judged as any
  // folder found there.
  const mode_t old_mask = ::umask(0);
  const int made = ::mkdir(folder.c_str(), 0755);
  const int error = errno;
  ::umask(old_mask);
  if (made != 0 && error != EEXIST) throw socket_error(socket_path, "making its folder " + folder.string(), error);
}

// The socket's folder, made when missing and refused when someone else may write it.
int open_folder(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  make_folders(folder, path);
  const std::string shown = folder.empty() ? "." : folder.string();
  Descriptor fd(::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) throw socket_error(path, "opening its folder " + shown, errno);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) throw socket_error(path, "looking at its folder " + shown, errno);
  if (const std::string why = unsafe_folder_reason(status); !why.empty()) {
    throw std::runtime_error("control socket " + path + ": its folder " + shown + " is refused: " + why);
  }
  return fd.release();
}

// An old socket is left behind by a tarvikd that was killed; one that still answers belongs to
// a tarvikd that runs, and anything else is not ours to remove.
void remove_old_socket(int folder_fd, const std::string& name, const std::string& path, const sockaddr_un& address) {
  struct stat status {};
  if (::fstatat(folder_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISSOCK(status.st_mode))
    throw std::runtime_error("control socket " + path + ": a file that is no socket is in the way");
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) throw socket_error(path, "socket", errno);
  const bool answered = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  if (answered) throw std::runtime_error("control socket " + path + ": another tarvikd answers on it");
  if (::unlinkat(folder_fd, name.c_str(), 0) != 0) throw socket_error(path, "removing the old socket", errno);
}

// The group's id; none when the group does not exist.
std::optional<gid_t> group_id(const std::string& group) {
  if (group.empty()) return std::nullopt;
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrnam_r(group.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  return found->gr_gid;
}

// Binds with the socket's mode made by the umask (0660: connecting needs write permission), so
// that no chmod by path follows.
int bind_socket(const std::string& path, const sockaddr_un& address) {
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) throw socket_error(path, "socket", errno);
  const mode_t old_mask = ::umask(0117);
  const int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int bind_error = errno;
  ::umask(old_mask);
  if (bound != 0) throw socket_error(path, "bind", bind_error);
  return fd.release();
}

}  // namespace

std::unique_ptr<ControlSocket> open_control_socket(const std::string& path, const std::string& group,
                                                   const ControlSocketLimits& limits) {
  const sockaddr_un address = address_of(path);
  const std::string name = std::filesystem::path(path).filename().string();
  Descriptor folder(open_folder(path));
  remove_old_socket(folder.get(), name, path, address);
  Descriptor fd(bind_socket(path, address));
  try {
    // The socket's file takes the group that made it; fchown on the descriptor would reach the
    // socket, not the file. Nobody else may write the folder, and a link is not followed.
    if (const std::optional<gid_t> gid = group_id(group)) {
      if (::fchownat(folder.get(), name.c_str(), static_cast<uid_t>(-1), *gid, AT_SYMLINK_NOFOLLOW) != 0) {
        throw socket_error(path, "giving it to the group " + group, errno);
      }
    }
    if (::listen(fd.get(), kListenBacklog) != 0) throw socket_error(path, "listen", errno);
    Descriptor timer(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (timer.get() < 0) throw socket_error(path, "timerfd_create", errno);
    struct stat status {};
    if (::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      throw socket_error(path, "stat", errno);
    }
    return std::make_unique<UnixControlSocket>(fd.release(), folder.release(), timer.release(), path, name,
                                               status.st_ino, limits);
  } catch (...) {
    ::unlinkat(folder.get(), name.c_str(), 0);
    throw;
  }
}

}  // namespace tarvik::tarvikd
