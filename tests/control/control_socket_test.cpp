// The control socket over a real Unix socket, served from this thread as tarvikd's loop serves
// it: requests in pieces, many at once, malformed and oversized ones, several clients.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "control_host.h"
#include "control_protocol.h"
#include "fake_host.h"

namespace tarvik::tarvikd {
namespace {

using nlohmann::json;
using testing::FakeHost;

// A client on a non-blocking socket, so that this one thread can play both sides.
class Client {
 public:
  explicit Client(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // A Unix socket connects at once while the listener's backlog has room.
    EXPECT_EQ(::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  }
  ~Client() { ::close(fd_); }

  /// Sends what the socket takes now; the rest waits for send_pending().
  void send(const std::string& text) {
    pending_ += text;
    send_pending();
  }
  void send_pending() {
    while (!pending_.empty()) {
      const ssize_t count = ::send(fd_, pending_.data(), pending_.size(), MSG_NOSIGNAL);
      if (count <= 0) return;
      pending_.erase(0, static_cast<std::size_t>(count));
    }
  }
  bool all_sent() const { return pending_.empty(); }
  // Not const: it ends the sending half of the connection this object is.
  void shut_sending() { ::shutdown(fd_, SHUT_WR); }  // NOLINT(readability-make-member-function-const)

  /// Takes in what has arrived; true once the server has closed its side.
  bool receive() {
    char chunk[4096];
    for (;;) {
      const ssize_t count = ::recv(fd_, chunk, sizeof chunk, 0);
      if (count == 0) closed_ = true;
      if (count <= 0) return closed_;
      received_.append(chunk, static_cast<std::size_t>(count));
    }
  }
  std::size_t lines() const { return static_cast<std::size_t>(std::count(received_.begin(), received_.end(), '\n')); }
  json reply(std::size_t index) const {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) start = received_.find('\n', start) + 1;
    return json::parse(received_.substr(start, received_.find('\n', start) - start));
  }
  bool closed() const { return closed_; }

 private:
  int fd_;
  std::string pending_;
  std::string received_;
  bool closed_ = false;
};

class ControlSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarvikd-socket-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/run/tarvikd.sock";
    socket_ = open_control_socket(path_, "");
  }
  void TearDown() override {
    socket_.reset();
    std::filesystem::remove_all(folder_);
  }

  /// One turn of the loop: poll, then serve what is ready.
  void turn(int timeout_ms = 20) {
    std::vector<pollfd> fds;
    socket_->append_poll_fds(fds);
    ::poll(fds.data(), fds.size(), timeout_ms);
    socket_->serve(fds, host_);
  }

  /// Turns the loop until done() holds; false after a generous time.
  bool turn_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      turn();
      if (done()) return true;
    }
    return false;
  }

  std::string folder_;
  std::string path_;
  FakeHost host_;
  std::unique_ptr<ControlSocket> socket_;
};

const std::string kService = "{\"op\":\"service\"}\n";
constexpr std::chrono::milliseconds kShortIdle{200};

TEST_F(ControlSocketTest, ListensInAFolderItMakesWithMode0660AndAnswers) {
  struct stat status {};
  ASSERT_EQ(::stat(path_.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0660u);
  Client client(path_);
  client.send(kService);
  ASSERT_TRUE(turn_until([&] { return client.receive(), client.lines() == 1; }));
  EXPECT_EQ(client.reply(0), json({{"service", host_.service_state()}}));
}

TEST_F(ControlSocketTest, TheSocketGoesToTheGroupWhenItExists) {
  socket_.reset();
  socket_ = open_control_socket(path_, "root");
  struct stat status {};
  ASSERT_EQ(::stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_gid, 0u);
  socket_.reset();
  EXPECT_NO_THROW(socket_ = open_control_socket(path_, "no-such-group-here"));
}

mode_t mode_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Sets the umask for one scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

TEST_F(ControlSocketTest, MissingFoldersAndTheSocketGetTheirModesWhateverTheUmask) {
  socket_.reset();
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    const std::string top = folder_ + "/made-" + std::to_string(mask);
    const std::string path = top + "/tarvik/tarvikd.sock";
    {
      const Umask umask(mask);
      socket_ = open_control_socket(path, "");
    }
    EXPECT_EQ(mode_of(top), 0755u);
    EXPECT_EQ(mode_of(top + "/tarvik"), 0755u);
    EXPECT_EQ(mode_of(path), 0660u);
    Client client(path);
    client.send(kService);
    EXPECT_TRUE(turn_until([&] { return client.receive(), client.lines() == 1; }));
    socket_.reset();
  }
}

TEST_F(ControlSocketTest, AFolderSomeoneElseMayWriteIsRefusedWithTheReason) {
  socket_.reset();
  struct Case {
    mode_t mode;
    const char* why;
  };
  // Sticky or not: whoever may write the folder may put their own socket there before tarvikd.
  const Case cases[] = {{0777, "others may write it (mode 0777)"},
                        {01777, "others may write it (mode 1777)"},
                        {0775, "others may write it (mode 0775)"},
                        {0757, "others may write it (mode 0757)"}};
  for (const Case& refused : cases) {
    const std::string folder = folder_ + "/open-" + std::to_string(refused.mode);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), refused.mode), 0);
    const std::string path = folder + "/tarvikd.sock";
    try {
      open_control_socket(path, "");
      ADD_FAILURE() << "a socket was made in a folder of mode " << refused.mode;
    } catch (const std::runtime_error& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find("control socket " + path + ": its folder " + folder + " is refused: " + refused.why),
                std::string::npos)
          << text;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
  }
  if (::geteuid() != 0) return;  // only root can give a folder to someone else
  const std::string theirs = folder_ + "/theirs";
  ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  try {
    open_control_socket(theirs + "/tarvikd.sock", "");
    ADD_FAILURE() << "a socket was made in another user's folder";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("it belongs to user 65534, who could replace the socket"),
              std::string::npos)
        << error.what();
  }
}

TEST_F(ControlSocketTest, AConnectionLeftIdleIsClosedWithTheReasonAndABusyOneIsAnswered) {
  socket_.reset();
  socket_ = open_control_socket(path_, "", {.connections = 32, .per_user = 8, .idle_timeout = kShortIdle});
  Client idle(path_);
  Client busy(path_);
  busy.send(kService);
  ASSERT_TRUE(turn_until([&] { return busy.receive(), busy.lines() == 1; }));
  EXPECT_EQ(busy.reply(0), json({{"service", host_.service_state()}}));
  // The loop is told when: it polls without a time-out of its own here.
  ASSERT_TRUE(turn_until([&] { return idle.receive(); }));
  ASSERT_EQ(idle.lines(), 1u);
  EXPECT_EQ(idle.reply(0), json({{"error", "idle for 0.2 s: tarvikd closes the connection"}}));
  ASSERT_TRUE(turn_until([&] { return busy.receive(); })) << "idle since its answer";
}

// A child process that connects as another user and reports through a pipe.
class Peer {
 public:
  Peer(uid_t user, const std::function<int()>& body) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      const gid_t group = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 || ::setresuid(user, user, user) != 0) {
        ::_exit(90);
      }
      const char outcome = static_cast<char>(body());
      [[maybe_unused]] const ssize_t written = ::write(fds[1], &outcome, 1);
      for (;;) ::pause();  // holds its connections open until the test kills it
    }
    ::close(fds[1]);
    pid_ = pid;
    result_fd_ = fds[0];
  }
  ~Peer() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(result_fd_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  /// What the body returned, once it has.
  std::optional<int> result() const {
    pollfd ready{result_fd_, POLLIN, 0};
    if (::poll(&ready, 1, 0) != 1) return std::nullopt;
    char value = 0;
    if (::read(result_fd_, &value, 1) != 1) return -1;
    return value;
  }

 private:
  pid_t pid_;
  int result_fd_;
};

// Clients in a Peer: opens `connections`, sends each the request, and gives the number of
// replies whose text holds `expected`, as soon as `wanted` have come (or all it got in 5 s).
int connect_and_count(const std::string& path, int connections, const std::string& request, const std::string& expected,
                      int wanted) {
  std::vector<pollfd> fds;
  for (int i = 0; i < connections; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 100;
    // A client refused at once may find the connection closed before its request goes out; the
    // refusal is still there to read.
    if (!request.empty()) (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    fds.push_back({fd, POLLIN, 0});
  }
  int matching = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (matching < wanted && std::chrono::steady_clock::now() < end) {
    if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
    for (pollfd& polled : fds) {
      if (polled.revents == 0 || polled.fd < 0) continue;
      char reply[512] = {};
      if (::recv(polled.fd, reply, sizeof reply - 1, MSG_DONTWAIT) > 0 &&
          std::string(reply).find(expected) != std::string::npos) {
        ++matching;
      }
      polled.fd = -polled.fd - 1;  // answered: not polled again, still open
    }
  }
  return matching;
}

TEST_F(ControlSocketTest, ManyIdleConnectionsOfOneUserLockOutNeitherAnotherUserNorRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to connect as two other users";
  socket_.reset();
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  socket_ = open_control_socket(path_, "nogroup");
  // 40 idle connections of one user: 8 are taken, each one more is refused at once.
  const Peer crowd(65534, [&] {
    return connect_and_count(path_, 40, "", "as many as one user may have; close one and try again", 32);
  });
  std::optional<int> refused;
  ASSERT_TRUE(turn_until([&] { return (refused = crowd.result()).has_value(); }));
  EXPECT_EQ(*refused, 32);
  const Peer other(65533, [&] { return connect_and_count(path_, 1, kService, "\"service\"", 1); });
  std::optional<int> answered;
  ASSERT_TRUE(turn_until([&] { return (answered = other.result()).has_value(); }));
  EXPECT_EQ(*answered, 1) << "another user was locked out";

  // The rest of the slots taken by users that each stay within their own limit.
  std::vector<std::unique_ptr<Peer>> crowds;
  for (uid_t user = 65500; user < 65504; ++user) {
    crowds.push_back(std::make_unique<Peer>(user, [&] { return connect_and_count(path_, 8, "", "-", 0); }));
    std::optional<int> done;
    ASSERT_TRUE(turn_until([&] { return (done = crowds.back()->result()).has_value(); }));
  }
  const Peer late(65533, [&] { return connect_and_count(path_, 1, kService, "too many clients", 1); });
  std::optional<int> locked_out;
  ASSERT_TRUE(turn_until([&] { return (locked_out = late.result()).has_value(); }));
  EXPECT_EQ(*locked_out, 1) << "all slots are taken, for all but root";
  Client root(path_);
  root.send(kService);
  ASSERT_TRUE(turn_until([&] { return root.receive(), root.lines() == 1; }));
  EXPECT_EQ(root.reply(0), json({{"service", host_.service_state()}})) << "root was locked out";
}

TEST_F(ControlSocketTest, ARequestInPiecesIsAnsweredOnceWhole) {
  Client client(path_);
  client.send("{\"op\":");
  for (int i = 0; i < 5; ++i) turn(1);
  client.receive();
  EXPECT_EQ(client.lines(), 0u);
  client.send("\"service\"}\n");
  EXPECT_TRUE(turn_until([&] { return client.receive(), client.lines() == 1; }));
}

TEST_F(ControlSocketTest, OneTurnAnswersABoundedNumberOfRequestsAndTheRestInTheNextTurns) {
  Client client(path_);
  std::string burst;
  for (int i = 0; i < 20; ++i) burst += kService;
  client.send(burst);
  turn(1000);  // accepts the connection
  turn(1000);  // reads the burst and answers some of it
  client.receive();
  EXPECT_GT(client.lines(), 0u);
  EXPECT_LE(client.lines(), 8u);
  EXPECT_TRUE(turn_until([&] { return client.receive(), client.lines() == 20; }));
}

TEST_F(ControlSocketTest, AMalformedRequestIsAnsweredWithAnErrorAndClosedWhileOthersGoOn) {
  Client bad(path_), good(path_);
  bad.send("{\"op\":\"service\"} trailing words\n" + kService);
  good.send(kService);
  ASSERT_TRUE(turn_until([&] { return bad.receive() && good.receive(), good.lines() == 1 && bad.closed(); }));
  ASSERT_EQ(bad.lines(), 1u);
  EXPECT_EQ(bad.reply(0), json({{"error", "the request is not JSON"}}));
  good.send(kService);
  EXPECT_TRUE(turn_until([&] { return good.receive(), good.lines() == 2; }));
  EXPECT_FALSE(good.closed());
}

TEST_F(ControlSocketTest, ARequestLongerThanTheLimitIsAnsweredWithAnErrorAndClosed) {
  Client client(path_);
  client.send(std::string(tarvik::control::kMaxRequestBytes + 1, ' '));
  ASSERT_TRUE(turn_until([&] { return client.send_pending(), client.receive(); }));
  ASSERT_EQ(client.lines(), 1u);
  EXPECT_EQ(client.reply(0), json({{"error", "the request is longer than 65536 bytes"}}));
  Client next(path_);
  next.send(kService);
  EXPECT_TRUE(turn_until([&] { return next.receive(), next.lines() == 1; }));
}

TEST_F(ControlSocketTest, ARequestAsLongAsTheLimitIsTaken) {
  Client client(path_);
  const std::string padding(tarvik::control::kMaxRequestBytes - kService.size() + 1, ' ');
  client.send(padding + kService);
  ASSERT_TRUE(turn_until([&] { return client.send_pending(), client.receive(), client.lines() == 1; }));
  EXPECT_TRUE(client.reply(0).contains("service"));
}

TEST_F(ControlSocketTest, AClientThatStopsSendingGetsItsLastRequestAnsweredThenTheConnectionCloses) {
  Client client(path_);
  client.send("{\"op\":\"service\"}");  // no line feed
  client.shut_sending();
  ASSERT_TRUE(turn_until([&] { return client.receive(); }));
  EXPECT_EQ(client.lines(), 1u);
}

TEST_F(ControlSocketTest, AnOldSocketIsReplacedButOneThatAnswersOrAnotherFileIsNot) {
  EXPECT_THROW(open_control_socket(path_, ""), std::runtime_error);

  // A socket left behind by a tarvikd that was killed: bound, never unlinked.
  socket_.reset();
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(stale);
  EXPECT_NO_THROW(socket_ = open_control_socket(path_, ""));

  socket_.reset();
  EXPECT_FALSE(std::filesystem::exists(path_)) << "the socket is removed when it closes";
  { std::ofstream(path_) << "not a socket"; }
  try {
    open_control_socket(path_, "");
    ADD_FAILURE() << "a plain file was replaced";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(path_), std::string::npos) << error.what();
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(path_));
}

}  // namespace
}  // namespace tarvik::tarvikd
