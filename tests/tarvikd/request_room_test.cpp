// With the tightest accepted times (watchdog-timeout 1, interval 0.33) a board call at its
// slowest would let the board fire: every board request is answered busy, and while a client
// keeps asking, the healthy PC's board never fires.
#include <gtest/gtest.h>

#include "compressed_config.h"
#include "service_run.h"

namespace tarvik::tarvikd::test {
namespace {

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
    const std::string reply = ask_socket(socket_path, R"({"call":"WD_GetWdogTimes","args":[]})");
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
