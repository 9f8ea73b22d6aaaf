// The control socket over a real Unix socket, served from this thread as tarvikd's loop serves
// it: requests in pieces, many at once, malformed and oversized ones, several clients.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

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
