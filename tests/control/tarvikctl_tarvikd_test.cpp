// tarvikctl through the socket of a real tarvikd, which owns the simulated board: the board's
// event file shows every request that reaches it, so a reading answered from tarvikd's cache
// can be seen to touch no board.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "service_run.h"
#include "tool_runner.h"

namespace tarvik::tarvikd::test {
namespace {

using tarvik::test::tool::run_tarvikctl;
using tarvik::test::tool::ToolRun;

constexpr double kPatience = 10;

// A watchdog time-out of 2 s tickled every 0.5 s, healthy while the file `sick` is missing.
class TarvikctlThroughTarvikdTest : public ::testing::Test {
 protected:
  ToolRun tarvikctl(std::vector<std::string> args) {
    args.insert(args.begin(), {"--socket", socket_});
    return run_tarvikctl(args);
  }

  Scratch scratch_;
  Board board_{scratch_};
  std::string sick_ = (scratch_ / "sick").string();
  std::string socket_ = (scratch_ / "tarvikd.sock").string();
  Tarvikd service_{scratch_, "port = " + board_.link().string() +
                                 "\ninterval = 0.5\nwatchdog-timeout = 2\nrearm-time = 1\nsocket = " + socket_ +
                                 "\ncheck-command = test ! -e " + sick_ + "\n"};
};

TEST_F(TarvikctlThroughTarvikdTest, StatusGoesThroughTarvikdWhileHealthy) {
  const std::optional<double> armed = wait_for_event(board_.events(), "armed", 0, kPatience);
  ASSERT_TRUE(armed) << service_.log();
  const double before = monotonic_now();
  const ToolRun status = tarvikctl({"status"});
  ASSERT_EQ(status.exit_code, 0) << status.err << service_.log();
  EXPECT_EQ(status.err, "");
  EXPECT_NE(status.out.find("  D2XX library           03.02.00"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("  Time-out               2 s\n  Re-arm time            1 s\n"), std::string::npos)
      << status.out;
  // The readings tarvikd itself never asks for reached the board, between its tickles.
  int device_info_requests = 0;
  for (const Event& event : events_named(read_events(board_.events()), "request", before)) {
    device_info_requests += event.rest.find("code=0x01") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(device_info_requests, 2) << "WD_GetDeviceInfo and WD_GetMacAddress";

  const ToolRun state = tarvikctl({"service", "--json"});
  ASSERT_EQ(state.exit_code, 0) << state.err;
  const nlohmann::json shown = nlohmann::json::parse(state.out);
  EXPECT_EQ(shown["healthy"], true);
  EXPECT_EQ(shown["armed"], true);
  EXPECT_EQ(shown["board_connected"], true);
}

TEST_F(TarvikctlThroughTarvikdTest, WhileACheckFailsStatusIsAnsweredFromTheCacheAndTouchesNoBoard) {
  ASSERT_TRUE(wait_for_event(board_.events(), "armed", 0, kPatience)) << service_.log();
  const ToolRun healthy = tarvikctl({"status"});
  ASSERT_EQ(healthy.exit_code, 0) << healthy.err << service_.log();

  ASSERT_TRUE(std::ofstream(sick_).good());  // the check fails while the file exists
  ASSERT_TRUE(service_.wait_for_log("holding back", kPatience)) << service_.log();
  const double failing = monotonic_now();
  const ToolRun held = tarvikctl({"status"});
  EXPECT_EQ(held.exit_code, 0) << held.err;
  EXPECT_EQ(held.out, healthy.out);
  EXPECT_NE(held.err.find("tarvikctl: note: tarvikd may not ask the board now"), std::string::npos) << held.err;
  const ToolRun write = tarvikctl({"watchdog", "disable"});
  EXPECT_EQ(write.exit_code, 1);
  EXPECT_NE(write.err.find("did not pass WD_EnableDisable to the board"), std::string::npos) << write.err;
  const ToolRun state = tarvikctl({"service"});
  EXPECT_EQ(state.exit_code, 0) << state.err;
  EXPECT_TRUE(state.out.starts_with("State                check-command test ! -e " + sick_ + " fails since "))
      << state.out;
  EXPECT_NE(state.out.find("\nHealthy              no\n"), std::string::npos) << state.out;

  // The board is left alone, so it fires.
  ASSERT_TRUE(wait_for_event(board_.events(), "fired", 0, kPatience)) << service_.log();
  EXPECT_TRUE(events_named(read_events(board_.events()), "request", failing).empty()) << service_.log();
}

// What a socket client may not change while tarvikd runs, with the key the refusal names.
struct OwnedChange {
  std::vector<std::string> args;
  const char* call;
  const char* where;
};

const OwnedChange kOwnedChanges[] = {
    {{"watchdog", "disable"}, "WD_EnableDisable", "stop tarvikd to disarm it"},
    {{"watchdog", "set", "1", "0"}, "WD_SetWdogTimes", "set watchdog-timeout and rearm-time"},
    {{"pc-reset", "disable"}, "WD_EnableDisablePcReset", "set pc-reset"},
};

TEST_F(TarvikctlThroughTarvikdTest, ASocketClientNeverDisarmsOrRetimesTheBoardHealthyOrNot) {
  const std::optional<double> armed = wait_for_event(board_.events(), "armed", 0, kPatience);
  ASSERT_TRUE(armed) << service_.log();
  for (const bool healthy : {true, false}) {
    if (!healthy) {
      ASSERT_TRUE(std::ofstream(sick_).good());
      ASSERT_TRUE(service_.wait_for_log("holding back", kPatience)) << service_.log();
    }
    for (const OwnedChange& change : kOwnedChanges) {
      const ToolRun refused = tarvikctl(change.args);
      EXPECT_EQ(refused.exit_code, 1) << change.call << ": " << refused.out << refused.err;
      EXPECT_NE(refused.err.find(std::string("did not pass ") + change.call + " to the board: " + change.call +
                                 " with these arguments changes "),
                std::string::npos)
          << refused.err;
      EXPECT_NE(refused.err.find(change.where), std::string::npos) << refused.err;
    }
    if (healthy) {
      // The board still has tarvikd's times, and tarvikd still tickles it.
      const ToolRun times = tarvikctl({"watchdog", "get", "--json"});
      ASSERT_EQ(times.exit_code, 0) << times.err;
      const nlohmann::json shown = nlohmann::json::parse(times.out);
      EXPECT_EQ(shown["timeout_seconds"], 2) << times.out;
      EXPECT_EQ(shown["rearm_seconds"], 1) << times.out;
      EXPECT_FALSE(wait_for_event(board_.events(), "fired", *armed, 3)) << service_.log();
    }
  }
  // Sick, the board is left alone and fires as armed: a disarm would have stopped that.
  ASSERT_TRUE(wait_for_event(board_.events(), "fired", *armed, kPatience)) << service_.log();
  const std::vector<Event> events = read_events(board_.events());
  EXPECT_TRUE(events_named(events, "disarmed").empty()) << service_.log();
  EXPECT_EQ(events_named(events, "armed").size(), 1u) << service_.log();
  EXPECT_NE(events_named(events, "fired").front().rest.find("pc-reset=on"), std::string::npos);
}

}  // namespace
}  // namespace tarvik::tarvikd::test
