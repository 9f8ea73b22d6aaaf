// A board whose watchdog is turned off behind tarvikd's back (another host on the line, a
// board that lost power) is found by tarvikd's read-back and armed again while it is healthy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "compressed_config.h"
#include "frames.h"
#include "service_run.h"

namespace tarvik::tarvikd::test {
namespace {

TEST(TarvikdReadBack, ABoardDisarmedBehindItsBackIsArmedAgain) {
  // tarvikd holds the port exclusively; only root may open it beside it.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to open the port beside tarvikd";
  Scratch scratch;
  Board board(scratch);
  Tarvikd service(scratch, config_for(board, scratch, "check-command = true\n"));
  const std::optional<double> armed = wait_for_event(board.events(), "armed", 0, kPatience);
  ASSERT_TRUE(armed) << service.log();
  const int fd = ::open(board.link().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const tarvik::test::Bytes disable = tarvik::test::request_frame(0x07, {0x00});
  ASSERT_EQ(::write(fd, disable.data(), disable.size()), static_cast<ssize_t>(disable.size()));
  const std::optional<double> disarmed = wait_for_event(board.events(), "disarmed", *armed, kPatience);
  ::close(fd);
  ASSERT_TRUE(disarmed) << service.log();
  // The read-back comes every ten tickles here (every minute at most with longer intervals).
  EXPECT_TRUE(wait_for_event(board.events(), "armed", *disarmed, 10 * kInterval + 10 * kSchedulingSlack))
      << service.log();
  EXPECT_TRUE(service.wait_for_log("the board is not as configured (the watchdog is off)", 1)) << service.log();
}

}  // namespace
}  // namespace tarvik::tarvikd::test
