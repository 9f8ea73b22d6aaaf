// tarvikd, the library, the Linux provider and the simulator, time-compressed: a watchdog
// time-out of 2 s tickled every 0.5 s. Every judgement comes from the simulator's event file.
#include <gtest/gtest.h>

#include "service_run.h"

namespace tarvikd::test {
namespace {

constexpr double kTimeout = 2;
constexpr double kInterval = 0.5;
// Waiting is generous; the events carry the times that are judged.
constexpr double kPatience = 10;

std::string config_for(const Board& board, const Scratch& scratch, const std::string& more = "") {
  return "# written by the test\nport = " + board.link().string() +
         "\ninterval = 0.5\nwatchdog-timeout = 2\nrearm-time = 1\nsocket = " + (scratch / "tarvikd.sock").string() +
         "\n" + more;
}

void sleep_s(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

TEST(TarvikdService, KeepsAHealthyBoardFromFiringForThreeTimeouts) {
  Scratch scratch;
  Board board(scratch);
  Tarvikd service(
      scratch,
      config_for(board, scratch, "check-command = true\nmetrics-file = " + (scratch / "tarvik.prom").string() + "\n"));
  const std::optional<double> armed = wait_for_event(board.events(), "armed", 0, kPatience);
  ASSERT_TRUE(armed) << service.log();
  sleep_s(3 * kTimeout);
  const std::vector<Event> events = read_events(board.events());
  EXPECT_TRUE(events_named(events, "fired").empty()) << service.log();
  EXPECT_GE(events_named(events, "request", *armed).size(), 3 * kTimeout / kInterval - 2);
  const std::string page = read_text(scratch / "tarvik.prom");
  EXPECT_NE(page.find("tarvik_up 1\n"), std::string::npos) << page;
  EXPECT_NE(page.find("tarvikd_check_passing{check=\"check-command true\"} 1\n"), std::string::npos) << page;
  EXPECT_EQ(service.stop(SIGTERM), 0);
}

TEST(TarvikdService, SendsNothingOnceACheckFailsAndTheBoardFires) {
  Scratch scratch;
  Board board(scratch);
  const std::string sick = (scratch / "sick").string();
  Tarvikd service(scratch, config_for(board, scratch, "check-command = test ! -e " + sick + "\n"));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  std::ofstream{sick};
  const std::optional<double> failed = service.wait_for_log("holding back", kPatience);
  ASSERT_TRUE(failed) << service.log();
  const std::optional<double> fired = wait_for_event(board.events(), "fired", 0, kPatience);
  ASSERT_TRUE(fired) << service.log();
  const std::vector<Event> events = read_events(board.events());
  EXPECT_TRUE(events_named(events, "request", *failed).empty()) << service.log();
  const std::vector<Event> requests = events_named(events, "request");
  ASSERT_FALSE(requests.empty());
  EXPECT_LE(*fired - requests.back().time, kTimeout + 0.1);
}

TEST(TarvikdService, ARepairCommandThatSucceedsForgivesTheFailure) {
  Scratch scratch;
  Board board(scratch);
  const std::string sick = (scratch / "sick").string();
  Tarvikd service(scratch, config_for(board, scratch,
                                      "check-command = test ! -e " + sick + "\nrepair-command = rm " + sick + "\n"));
  const std::optional<double> armed = wait_for_event(board.events(), "armed", 0, kPatience);
  ASSERT_TRUE(armed) << service.log();
  std::ofstream{sick};
  ASSERT_TRUE(service.wait_for_log("repair-command succeeded", kPatience)) << service.log();
  sleep_s(2 * kTimeout);
  EXPECT_TRUE(events_named(read_events(board.events()), "fired").empty()) << service.log();
  EXPECT_FALSE(std::filesystem::exists(sick));
  EXPECT_EQ(service.log().find("holding back"), std::string::npos) << service.log();
}

TEST(TarvikdService, SigtermDisarmsTheBoard) {
  Scratch scratch;
  Board board(scratch);
  Tarvikd service(scratch, config_for(board, scratch));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  const int status = service.stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(wait_for_event(board.events(), "disarmed", 0, 1)) << service.log();
  sleep_s(kTimeout + 0.5);
  EXPECT_TRUE(events_named(read_events(board.events()), "fired").empty());
}

TEST(TarvikdService, SigtermWithKeepArmedLeavesTheBoardToFire) {
  Scratch scratch;
  Board board(scratch);
  Tarvikd service(scratch, config_for(board, scratch, "on-stop = keep-armed\n"));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  const int status = service.stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(wait_for_event(board.events(), "fired", 0, kPatience));
  EXPECT_TRUE(events_named(read_events(board.events()), "disarmed").empty());
}

TEST(TarvikdService, SigkillLeavesTheBoardToFire) {
  Scratch scratch;
  Board board(scratch);
  Tarvikd service(scratch, config_for(board, scratch));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  service.stop(SIGKILL);
  const double killed = monotonic_now();
  const std::optional<double> fired = wait_for_event(board.events(), "fired", 0, kPatience);
  ASSERT_TRUE(fired);
  EXPECT_LE(*fired - killed, kTimeout + 0.1);
}

TEST(TarvikdService, ReconnectsAndArmsASimulatorStartedAgainOnTheSameLink) {
  Scratch scratch;
  Board board(scratch);
  Tarvikd service(scratch, config_for(board, scratch));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  board.kill();
  ASSERT_TRUE(service.wait_for_log("board lost", kPatience)) << service.log();
  sleep_s(kInterval);
  const double started_again = monotonic_now();
  board.start_again(scratch / "events-again");
  const std::optional<double> armed = wait_for_event(board.events(), "armed", 0, kPatience);
  ASSERT_TRUE(armed) << service.log();
  EXPECT_LE(*armed - started_again, 2 * kInterval + 0.2) << service.log();
  EXPECT_NE(service.log().find("the board is back"), std::string::npos) << service.log();
}

TEST(TarvikdService, AHangingCheckDelaysNoTickleUntilItsTimeOutEndsIt) {
  Scratch scratch;
  Board board(scratch);
  const std::string hang = (scratch / "hang").string();
  Tarvikd service(
      scratch,
      config_for(board, scratch, "check-command = test ! -e " + hang + " || exec sleep 60\ncheck-timeout = 1.5\n"));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  std::ofstream{hang};
  const double hung = monotonic_now();
  const std::optional<double> failed = service.wait_for_log("did not finish within 1.5 s", kPatience);
  ASSERT_TRUE(failed) << service.log();
  const std::vector<Event> requests = events_named(read_events(board.events()), "request", hung - kInterval);
  ASSERT_GE(requests.size(), 3u) << service.log();
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_LT(requests[i].time - requests[i - 1].time, 2 * kInterval) << "tickle " << i;
  }
  EXPECT_TRUE(wait_for_event(board.events(), "fired", 0, kPatience));
}

TEST(TarvikdService, StartedFiveTimesWhileACheckFailsNeverTouchesTheBoard) {
  Scratch scratch;
  Board board(scratch);
  for (int run = 0; run < 5; ++run) {
    Tarvikd service(scratch, config_for(board, scratch, "check-command = false\n"), "run" + std::to_string(run));
    ASSERT_TRUE(service.wait_for_log("check-command false: fails", kPatience)) << service.log();
    sleep_s(0.2);
    EXPECT_EQ(service.stop(run % 2 ? SIGTERM : SIGKILL) & 0x7f, run % 2 ? 0 : SIGKILL);
  }
  EXPECT_TRUE(read_events(board.events()).empty()) << read_text(board.events());
}

}  // namespace
}  // namespace tarvikd::test
