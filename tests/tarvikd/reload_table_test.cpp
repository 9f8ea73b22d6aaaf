// What a reload (SIGHUP) does to the board, row by row: new checks, a new port, new watchdog
// times, a port removed. Judged by the simulators' events: a reload never lets a healthy PC's
// board fire, arms a new board before it lets the old one go, and refuses what it cannot arm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>

#include "compressed_config.h"
#include "service_run.h"

namespace tarvik::tarvikd::test {
namespace {

// What the events of the old board (the one tarvikd armed at start) and of a second one show
// after the reload.
struct Expected {
  bool old_fires;
  bool old_disarmed;
  bool second_armed;
  const char* log_text;  // in tarvikd's log after the reload
};

struct ReloadRow {
  const char* name;
  // The configuration after the reload; `second` is a board tarvikd was not given at start.
  std::function<std::string(const Board& old_board, const Board& second, const Scratch&)> config;
  Expected expected;
};

// Names the row in the test's listing.
void PrintTo(const ReloadRow& row, std::ostream* out) {
  *out << row.name;
}

class TarvikdReload : public ::testing::TestWithParam<ReloadRow> {};

TEST_P(TarvikdReload, TicklesArmsOrRefusesAsTheReloadRulesSay) {
  const ReloadRow& row = GetParam();
  Scratch scratch;
  Board board(scratch);
  Board second(scratch, "second-events", "second-board");
  Tarvikd service(scratch, config_for(board, scratch, "check-command = true\n"));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  ASSERT_TRUE(service.wait_for_log("check-command true: passes", kPatience)) << service.log();
  service.rewrite_config(row.config(board, second, scratch));
  const double reloaded = monotonic_now();
  service.signal(SIGHUP);
  ASSERT_TRUE(service.wait_for_log(row.expected.log_text, kPatience)) << service.log();
  // Long enough for a board left untickled to fire.
  sleep_s(2 * kTimeout + kSchedulingSlack);
  const std::vector<Event> old_events = read_events(board.events());
  const std::vector<Event> second_events = read_events(second.events());
  EXPECT_EQ(!events_named(old_events, "fired", reloaded).empty(), row.expected.old_fires) << service.log();
  EXPECT_EQ(!events_named(old_events, "disarmed", reloaded).empty(), row.expected.old_disarmed) << service.log();
  EXPECT_EQ(!events_named(second_events, "armed", reloaded).empty(), row.expected.second_armed) << service.log();
  if (row.expected.second_armed) {
    EXPECT_TRUE(events_named(second_events, "fired").empty()) << service.log();
  }
}

const ReloadRow kRows[] = {
    {"new_slow_passing_check",
     [](const Board& old_board, const Board&, const Scratch& s) {
       return config_for(old_board, s, "check-command = true\ncheck-command = sleep 1.5\ncheck-timeout = 1.9\n");
     },
     {false, false, false, "check-command sleep 1.5: passes"}},
    {"new_failing_check",
     [](const Board& old_board, const Board&, const Scratch& s) {
       return config_for(old_board, s, "check-command = true\ncheck-command = false\n");
     },
     {true, false, false, "holding back"}},
    {"new_passing_check",
     [](const Board& old_board, const Board&, const Scratch& s) {
       return config_for(old_board, s, "check-command = true\ncheck-command = test -d /\n");
     },
     {false, false, false, "check-command test -d /: passes"}},
    {"changed_port_good",
     [](const Board&, const Board& second, const Scratch& s) {
       return config_for(second, s, "check-command = true\n");
     },
     {false, true, true, "is disarmed and let go"}},
    {"changed_port_bad",
     [](const Board& old_board, const Board&, const Scratch& s) {
       std::string text = config_for(old_board, s, "check-command = true\n");
       const std::string port = old_board.link().string();
       return text.replace(text.find(port), port.size(), (s / "no-such-board").string());
     },
     {false, false, false, ".conf:2: port "}},
    {"removed_port",
     [](const Board& old_board, const Board&, const Scratch& s) {
       std::string text = config_for(old_board, s, "check-command = true\n");
       const std::size_t port = text.find("port = ");
       return text.erase(port, text.find('\n', port) + 1 - port);
     },
     {false, true, false, "port removed"}},
};

std::string row_name(const ::testing::TestParamInfo<ReloadRow>& row) {
  return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryRow, TarvikdReload, ::testing::ValuesIn(kRows), row_name);

// The refusal names the file and the line, and the old board keeps being tickled.
TEST(TarvikdReloadRefusal, ABadPortIsRefusedWithItsLineAndTheOldBoardKeepsItsTickles) {
  Scratch scratch;
  Board board(scratch);
  Tarvikd service(scratch, config_for(board, scratch, "check-command = true\n"));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  std::string text = config_for(board, scratch, "check-command = true\n");
  text.replace(text.find("/board"), 6, "/no-such-board");
  service.rewrite_config(text);
  service.signal(SIGHUP);
  ASSERT_TRUE(service.wait_for_log("reload refused", kPatience)) << service.log();
  const double refused = monotonic_now();
  EXPECT_NE(
      service.log().find("reload refused, the configuration in force stays: " + (scratch / "tarvikd.conf").string() +
                         ":2: port " + (scratch / "no-such-board").string() + ": No such file or directory"),
      std::string::npos)
      << service.log();
  sleep_s(1.5 * kInterval);
  EXPECT_FALSE(events_named(read_events(board.events()), "request", refused).empty()) << service.log();
}

// New watchdog times are written and read back at once: after a reload to a time-out of 5 s,
// a tarvikd killed outright leaves the board to fire only after those 5 s.
TEST(TarvikdReloadTimes, ANewTimeOutIsWrittenToTheBoardAtOnce) {
  Scratch scratch;
  Board board(scratch);
  Tarvikd service(scratch, config_for(board, scratch, "check-command = true\n"));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  std::string text = config_for(board, scratch, "check-command = true\n");
  text.replace(text.find("watchdog-timeout = 2"), 20, "watchdog-timeout = 5");
  service.rewrite_config(text);
  const double reloaded = monotonic_now();
  service.signal(SIGHUP);
  ASSERT_TRUE(service.wait_for_log("armed with the new values", kPatience)) << service.log();
  const std::vector<Event> after = events_named(read_events(board.events()), "request", reloaded);
  EXPECT_TRUE(std::ranges::any_of(after, [](const Event& e) { return e.rest == " code=0x04"; })) << service.log();
  service.stop(SIGKILL);
  const std::optional<double> fired = wait_for_event(board.events(), "fired", reloaded, kPatience);
  ASSERT_TRUE(fired) << service.log();
  const std::vector<Event> requests = events_named(read_events(board.events()), "request", reloaded);
  ASSERT_FALSE(requests.empty());
  double last_request = 0;
  for (const Event& request : requests) {
    if (request.time < *fired) last_request = request.time;
  }
  // A board still at 2 s would have fired 2 s after the last request; firing comes late on a
  // loaded machine, never early.
  EXPECT_GE(*fired - last_request, 5 - 0.5) << service.log();
}

}  // namespace
}  // namespace tarvik::tarvikd::test

namespace tarvik::tarvikd::test {
namespace {

// `tarvikd --reload`, as the unit's ExecReload runs it: its exit status and words are the
// running tarvikd's verdict.
TEST(TarvikdReloadCommand, ExitsWithTheVerdictOfTheRunningTarvikd) {
  Scratch scratch;
  Board board(scratch);
  Tarvikd service(scratch, config_for(board, scratch, "check-command = true\n"));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  const auto ask = [&] {
    const std::string out = (scratch / "reload.out").string();
    const std::string command =
        std::string(TARVIKD_PATH) + " --config " + (scratch / "tarvikd.conf").string() + " --reload >" + out + " 2>&1";
    const int status = std::system(command.c_str());  // NOLINT(cert-env33-c): a command line of the test's own
    return std::make_pair(WEXITSTATUS(status), read_text(out));
  };
  service.rewrite_config(config_for(board, scratch, "check-command = true\ncheck-command = test -d /\n"));
  const auto taken = ask();
  EXPECT_EQ(taken.first, 0) << taken.second;
  EXPECT_EQ(taken.second, "tarvikd: the configuration is reloaded\n");
  EXPECT_TRUE(service.wait_for_log("check-command test -d /: passes", kPatience)) << service.log();

  std::string text = config_for(board, scratch, "check-command = true\n");
  text.replace(text.find("/board"), 6, "/no-such-board");
  service.rewrite_config(text);
  const double refused = monotonic_now();
  const auto refusal = ask();
  EXPECT_EQ(refusal.first, 1) << refusal.second;
  EXPECT_EQ(refusal.second,
            "tarvikd: reload refused, the configuration in force stays: " + (scratch / "tarvikd.conf").string() +
                ":2: port " + (scratch / "no-such-board").string() + ": No such file or directory\n");
  sleep_s(kTimeout);
  EXPECT_FALSE(events_named(read_events(board.events()), "request", refused).empty()) << service.log();
  EXPECT_TRUE(events_named(read_events(board.events()), "fired").empty()) << service.log();

  // A reload asked on the socket that moves the socket is answered on the old one, and the new
  // one takes the next request (`tarvikd --reload` asks where the new file says).
  text = config_for(board, scratch, "check-command = true\n");
  text.replace(text.find("tarvikd.sock"), 12, "moved.sock");
  service.rewrite_config(text);
  EXPECT_EQ(ask_socket((scratch / "tarvikd.sock").string(), R"({"op":"reload"})"), "{\"reloaded\":true}\n")
      << service.log();
  const auto again = ask();
  EXPECT_EQ(again.first, 0) << again.second << service.log();
  EXPECT_TRUE(events_named(read_events(board.events()), "fired").empty()) << service.log();
}

}  // namespace
}  // namespace tarvik::tarvikd::test
