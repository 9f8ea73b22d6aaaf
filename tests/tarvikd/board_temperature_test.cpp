// max-board-temperature does not latch: once the board has fired, tarvikd reads the
// temperature again (a tickle a time-out at most) and resumes when it is back under the limit;
// and with pc-reset = no nothing it logs claims a reset.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "compressed_config.h"
#include "frames.h"
#include "service_run.h"

namespace tarvik::tarvikd::test {
namespace {

TEST(TarvikdTemperature, ABoardBackUnderTheLimitIsTickledAgain) {
  // The test cools the board by its temperature offset, through the port tarvikd holds.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to open the port beside tarvikd";
  Scratch scratch;
  Board board(scratch);
  // The simulated board reads 28 to 32 degrees.
  Tarvikd service(scratch, config_for(board, scratch, "max-board-temperature = 20\npc-reset = no\n"));
  ASSERT_TRUE(service.wait_for_log("holding back", kPatience)) << service.log();
  const std::optional<double> fired = wait_for_event(board.events(), "fired", 0, kPatience);
  ASSERT_TRUE(fired) << service.log();
  // An offset of -16 (five bits, 0x10), written: the board reads 12 to 16 degrees from now on.
  const int fd = ::open(board.link().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const tarvik::test::Bytes cooler = tarvik::test::request_frame(0x09, {0x10, 0x01});
  ASSERT_EQ(::write(fd, cooler.data(), cooler.size()), static_cast<ssize_t>(cooler.size()));
  ::close(fd);
  const std::optional<double> resumed = service.wait_for_log("tickling resumes", kPatience);
  ASSERT_TRUE(resumed) << service.log();
  sleep_s(2 * kTimeout);
  EXPECT_TRUE(events_named(read_events(board.events()), "fired", *resumed).empty()) << service.log();
  EXPECT_GE(events_named(read_events(board.events()), "request", *resumed).size(), 2u) << service.log();
  const std::string log = service.log();
  EXPECT_NE(log.find("pc-reset = no, so the PC is not reset"), std::string::npos) << log;
  EXPECT_EQ(log.find("resets the PC"), std::string::npos) << log;
}

}  // namespace
}  // namespace tarvik::tarvikd::test
