// What SIGTERM does in each state of the service, with each on-stop: every row of the stop
// table, judged by the simulator's events after the stop. A stop disarms only a healthy PC's
// board; in every other state the board is left as it is, so that a sick PC is reset.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "compressed_config.h"
#include "service_run.h"

namespace tarvik::tarvikd::test {
namespace {

enum class AfterStop { Disarmed, Fired };

struct StopRow {
  const char* name;
  const char* on_stop;
  AfterStop expected;
};

// Each row's state, brought about against the board; the config lines it needs.
struct StateSetup {
  std::string more;
  std::vector<std::string> board_options;
  // Brings the running service into the row's state; may stop it (SIGSTOP) to hold it there.
  std::function<void(Tarvikd&, Board&, const Scratch&)> reach;
};

StateSetup setup_for(const std::string& state, const Scratch& scratch) {
  const std::string sick = (scratch / "sick").string();
  const auto make_sick = [sick](const Tarvikd& service, const Board& board, const Scratch&) {
    ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
    std::ofstream(sick).close();
  };
  if (state == "healthy") {
    return {"check-command = true\n", {}, [](const Tarvikd& service, const Board& board, const Scratch&) {
              ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
            }};
  }
  if (state == "failing within grace") {
    return {"check-command = test ! -e " + sick + "\nfailure-grace = 60\n",
            {},
            [make_sick](Tarvikd& service, Board& board, const Scratch& s) {
              make_sick(service, board, s);
              ASSERT_TRUE(service.wait_for_log(": fails: exited with status 1", kPatience)) << service.log();
            }};
  }
  if (state == "repairing") {
    return {"check-command = test ! -e " + sick + "\nrepair-command = exec sleep 60\nrepair-timeout = 100\n",
            {},
            [make_sick](Tarvikd& service, Board& board, const Scratch& s) {
              make_sick(service, board, s);
              ASSERT_TRUE(service.wait_for_log("running repair-command", kPatience)) << service.log();
            }};
  }
  if (state == "holding back") {
    return {
        "check-command = test ! -e " + sick + "\n", {}, [make_sick](Tarvikd& service, Board& board, const Scratch& s) {
          make_sick(service, board, s);
          ASSERT_TRUE(service.wait_for_log("holding back", kPatience)) << service.log();
        }};
  }
  if (state == "board lost") {
    // Every eighth request goes unanswered: a tickle fails and the board is lost while it still
    // counts down. With its link moved away tarvikd cannot open it again; held still (SIGSTOP),
    // it gets the link back and the stop at once, so that the stop finds it in that state.
    return {"check-command = true\n",
            {"--fault", "silent", "--fault-every", "8"},
            [](const Tarvikd& service, const Board& board, const Scratch& s) {
              ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
              ASSERT_TRUE(service.wait_for_log("board lost", kPatience)) << service.log();
              std::filesystem::rename(board.link(), s / "away");
              sleep_s(kInterval);
              service.signal(SIGSTOP);
              std::filesystem::rename(s / "away", board.link());
            }};
  }
  return {};
}

// Names the row in the test's listing.
void PrintTo(const StopRow& row, std::ostream* out) {
  *out << std::string(row.name) + ", on-stop = " + row.on_stop;
}

class TarvikdStop : public ::testing::TestWithParam<StopRow> {};

TEST_P(TarvikdStop, LeavesTheBoardAsTheStopTableSays) {
  const StopRow& row = GetParam();
  Scratch scratch;
  const std::string state = row.name;
  const StateSetup setup = setup_for(state, scratch);
  Board board(scratch, "events", "board", setup.board_options);
  const std::string on_stop = std::string("on-stop = ") + row.on_stop + "\n";
  double stopped = 0;
  std::string log;
  if (state == "never passed") {
    // A board armed by an earlier run, killed outright; this run's checks never pass.
    {
      Tarvikd earlier(scratch, config_for(board, scratch), "earlier");
      ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << earlier.log();
      earlier.stop(SIGKILL);
    }
    Tarvikd service(scratch, config_for(board, scratch, "check-command = false\n" + on_stop));
    ASSERT_TRUE(service.wait_for_log("check-command false: fails", kPatience)) << service.log();
    stopped = monotonic_now();
    EXPECT_EQ(service.stop(SIGTERM), 0);
    log = service.log();
  } else {
    Tarvikd service(scratch, config_for(board, scratch, setup.more + on_stop));
    setup.reach(service, board, scratch);
    if (HasFatalFailure()) return;
    stopped = monotonic_now();
    service.signal(SIGTERM);
    service.signal(SIGCONT);
    EXPECT_EQ(service.stop(SIGTERM), 0);
    log = service.log();
  }
  if (row.expected == AfterStop::Disarmed) {
    EXPECT_TRUE(wait_for_event(board.events(), "disarmed", stopped, kPatience)) << log;
    sleep_s(kTimeout + kSchedulingSlack);
    EXPECT_TRUE(events_named(read_events(board.events()), "fired", stopped).empty()) << log;
  } else {
    EXPECT_TRUE(wait_for_event(board.events(), "fired", stopped, kPatience)) << log;
    EXPECT_TRUE(events_named(read_events(board.events()), "disarmed", stopped).empty()) << log;
  }
}

// The man page's table (tarvikd(8), SIGNALS), row by row.
const StopRow kRows[] = {
    {"never passed", "disarm", AfterStop::Fired},
    {"never passed", "keep-armed", AfterStop::Fired},
    {"healthy", "disarm", AfterStop::Disarmed},
    {"healthy", "keep-armed", AfterStop::Fired},
    {"failing within grace", "disarm", AfterStop::Fired},
    {"failing within grace", "keep-armed", AfterStop::Fired},
    {"repairing", "disarm", AfterStop::Fired},
    {"repairing", "keep-armed", AfterStop::Fired},
    {"holding back", "disarm", AfterStop::Fired},
    {"holding back", "keep-armed", AfterStop::Fired},
    {"board lost", "disarm", AfterStop::Disarmed},
    {"board lost", "keep-armed", AfterStop::Fired},
};

std::string row_name(const ::testing::TestParamInfo<StopRow>& row) {
  std::string name = std::string(row.param.name) + " " + row.param.on_stop;
  for (char& c : name) {
    if (c == ' ' || c == '-') c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryRow, TarvikdStop, ::testing::ValuesIn(kRows), row_name);

}  // namespace
}  // namespace tarvik::tarvikd::test
