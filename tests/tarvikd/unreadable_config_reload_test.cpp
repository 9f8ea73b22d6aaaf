// A reload that finds no regular file where the configuration was keeps the configuration in
// force, checks and all: judged by the simulator's events.
#include <gtest/gtest.h>

#include "service_run.h"

namespace tarvik::tarvikd::test {
namespace {

constexpr double kPatience = 30;

TEST(TarvikdReload, AConfigurationReplacedByAFolderIsRefusedAndItsChecksStay) {
  Scratch scratch;
  Board board(scratch);
  const std::string sick = (scratch / "sick").string();
  Tarvikd service(scratch, "port = " + board.link().string() +
                               "\ninterval = 0.5\nwatchdog-timeout = 2\nrearm-time = 1\nsocket = none\n"
                               "check-command = test ! -e " +
                               sick + "\n");
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();

  const std::filesystem::path config = scratch / "tarvikd.conf";
  std::filesystem::remove(config);
  std::filesystem::create_directory(config);
  service.signal(SIGHUP);
  ASSERT_TRUE(service.wait_for_log("reload refused", kPatience)) << service.log();
  EXPECT_NE(service.log().find(config.string() + ": cannot be read: it is a folder, not a regular file"),
            std::string::npos)
      << service.log();

  // An empty configuration taken instead would have dropped the check, and the board would be
  // tickled on.
  std::ofstream(sick) << "";
  const double failed = monotonic_now();
  EXPECT_TRUE(wait_for_event(board.events(), "fired", failed, kPatience)) << service.log();
}

}  // namespace
}  // namespace tarvik::tarvikd::test
