// With the tightest accepted times (watchdog-timeout 1, interval 0.33) a board call at its
// slowest would let the board fire: every board request is answered busy, and while a client
// keeps asking, the healthy PC's board never fires.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "compressed_config.h"
#include "service_run.h"

namespace tarvik::tarvikd::test {
namespace {

// One request line and its reply line, on a connection of its own.
std::string ask(const std::string& socket_path, const std::string& line) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  std::string reply;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = line + "\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char chunk[4096];
      ssize_t count = 0;
      while (reply.find('\n') == std::string::npos && (count = ::recv(fd, chunk, sizeof chunk, 0)) > 0) {
        reply.append(chunk, static_cast<std::size_t>(count));
      }
    }
  }
  ::close(fd);
  return reply;
}

TEST(TarvikdRequestRoom, WithNoRoomForASlowCallRequestsAreAnsweredBusyAndTheBoardNeverFires) {
  Scratch scratch;
  Board board(scratch);
  const std::string socket_path = (scratch / "tarvikd.sock").string();
  Tarvikd service(scratch, "port = " + board.link().string() +
                               "\ninterval = 0.33\nwatchdog-timeout = 1\nrearm-time = 1\nsocket = " + socket_path +
                               "\ncheck-command = true\ncheck-timeout = 0.5\n");
  const std::optional<double> armed = wait_for_event(board.events(), "armed", 0, kPatience);
  ASSERT_TRUE(armed) << service.log();
  int busy = 0;
  const double end = monotonic_now() + 3;
  while (monotonic_now() < end) {
    const std::string reply = ask(socket_path, R"({"call":"WD_GetWdogTimes","args":[]})");
    if (reply.find("\"busy\":true") != std::string::npos && reply.find("tarvikd is busy: ") != std::string::npos)
      ++busy;
    else
      ADD_FAILURE() << reply;
    sleep_s(0.05);
  }
  EXPECT_GT(busy, 0);
  EXPECT_TRUE(events_named(read_events(board.events()), "fired").empty()) << service.log();
}

}  // namespace
}  // namespace tarvik::tarvikd::test
