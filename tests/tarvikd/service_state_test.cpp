// The service's moves between states, and the stop table's rows, without a board.
#include "service_state.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "reload_rules.h"
#include "stop_rules.h"

namespace tarvik::tarvikd {
namespace {

using enum ServiceState;

// Sets only the checks' word. The other facts keep the defaults of StateFacts, so the table rows
// built on this helper depend on those defaults too.
StateFacts passing() {
  StateFacts facts;
  facts.checks = ChecksSay::Pass;
  return facts;
}

// The flags are positional: failing(true, false, true, false) means grace over, no repair running,
// a repair left, and no check result since the last repair. Left out, the last flag says that a
// check has run since.
StateFacts failing(bool grace_over, bool repair_running = false, bool repair_left = false,
                   bool checked_since_repair = true) {
  StateFacts facts;
  facts.checks = ChecksSay::Fail;
  facts.grace_over = grace_over;
  facts.repair_running = repair_running;
  facts.repair_left = repair_left;
  facts.checked_since_repair = checked_since_repair;
  return facts;
}

StateFacts unknown() {
  StateFacts facts;
  facts.checks = ChecksSay::Unknown;
  return facts;
}

// Works on its own copy, so it can wrap the result of another helper: without_board(passing()) is
// a passing service whose board is silent.
StateFacts without_board(StateFacts facts) {
  facts.board_answers = false;
  return facts;
}

struct Move {
  const char* what;
  ServiceState from;
  StateFacts facts;
  ServiceState to;
};

// Each row is one call of next_state; nothing carries over from row to row. The same facts can
// lead to different states: unknown() leaves NeverPassed, Healthy and HoldingBack each where they
// were, and failing(true, false, true) moves Healthy to Repairing but leaves NeverPassed alone.
TEST(TarvikdState, EachMoveGoesWhereTheServicesPromiseSays) {
  const Move moves[] = {
      {"waits for the first results", NeverPassed, unknown(), NeverPassed},
      {"a check failing at start never reaches the board", NeverPassed, failing(true, false, true), NeverPassed},
      {"the first pass", NeverPassed, passing(), Healthy},
      {"a board that does not answer", Healthy, without_board(passing()), BoardLost},
      {"a board that answers again", BoardLost, passing(), Healthy},
      {"a check added by a reload counts as passing", Healthy, unknown(), Healthy},
      {"a failure within grace", Healthy, failing(false), FailingInGrace},
      {"a failure past its grace with a repair left", Healthy, failing(true, false, true), Repairing},
      {"a failure past its grace, no repair", Healthy, failing(true), HoldingBack},
      {"grace ends, no repair", FailingInGrace, failing(true), HoldingBack},
      {"grace ends, a repair left", FailingInGrace, failing(true, false, true), Repairing},
      {"a repair runs", Repairing, failing(true, true, false), Repairing},
      {"a repair succeeded: the check's next word first", Repairing, failing(true, false, true, false), Repairing},
      {"a repair that did not help, one left", Repairing, failing(true, false, true), Repairing},
      {"the last repair did not help", Repairing, failing(true, false, false), HoldingBack},
      {"a repair forgave the failure for failure-grace", Repairing, failing(false, false, false), FailingInGrace},
      {"holding back lasts while a check fails", HoldingBack, failing(false, false, true), HoldingBack},
      {"holding back, the failing check's result still to come", HoldingBack, unknown(), HoldingBack},
      {"passing again ends holding back", HoldingBack, passing(), Healthy},
      {"passing again ends a repair", Repairing, passing(), Healthy},
      {"a board lost while a check fails", BoardLost, failing(false), FailingInGrace},
  };
  for (const Move& move : moves) {
    EXPECT_EQ(state_name(next_state(move.from, move.facts)), state_name(move.to)) << move.what;
  }
}

TEST(TarvikdState, OnlyAStateThatNeverPassedOrHoldsBackLeavesTheBoardUntickled) {
  // The states are listed by hand, here and in the stop table test below. A new state is checked
  // only once it is added to both lists.
  for (const ServiceState state : {NeverPassed, Healthy, FailingInGrace, Repairing, HoldingBack, BoardLost}) {
    const bool untouched = state == NeverPassed || state == HoldingBack;
    // Comparing two booleans checks both directions: the two states named above must give
    // Untouched, and the other four must not.
    EXPECT_EQ(tickle_verdict(state) == Verdict::Untouched, untouched) << state_name(state);
  }
}

TEST(TarvikdStopRules, EveryStateAndOnStopHasOneRowAndOnlyAHealthyPcIsDisarmed) {
  // Collects the pairs met so far. A repeated pair makes insert return false, and the loops
  // further down look for absent ones, so together they demand exactly one row for each of the 12
  // pairs.
  std::set<std::pair<ServiceState, OnStop>> seen;
  for (const StopRule& rule : stop_rules()) {
    EXPECT_TRUE(seen.insert({rule.state, rule.on_stop}).second) << state_name(rule.state);
    if (rule.action == StopAction::Disarm) {
      // The condition is "not failing" rather than "Healthy", which leaves room for BoardLost with
      // on-stop disarm to disarm as well.
      EXPECT_FALSE(is_failing(rule.state)) << state_name(rule.state);
      EXPECT_EQ(rule.on_stop, OnStop::Disarm) << state_name(rule.state);
    }
  }
  for (const ServiceState state : {NeverPassed, Healthy, FailingInGrace, Repairing, HoldingBack, BoardLost}) {
    for (const OnStop on_stop : {OnStop::Disarm, OnStop::KeepArmed}) {
      EXPECT_TRUE(seen.contains({state, on_stop})) << state_name(state);
    }
  }
}

}  // namespace
}  // namespace tarvik::tarvikd

namespace tarvik::tarvikd {
namespace {

struct ReloadCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*change)(Config&);
  std::vector<ReloadEffect> expected;
};

TEST(TarvikdReloadRules, EachChangeHasItsEffectAndNoOther) {
  const ReloadCase cases[] = {
      {"nothing", [](Config&) {}, {}},
      {"a check", [](Config& c) { c.check_commands.push_back("true"); }, {}},
      {"a new port", [](Config& c) { c.port = "/dev/ttyUSB1"; }, {ReloadEffect::NewPort}},
      {"port removed", [](Config& c) { c.port.clear(); }, {ReloadEffect::Discovery}},
      {"watchdog-timeout", [](Config& c) { c.watchdog_timeout_s = 90; }, {ReloadEffect::Rearm}},
      {"rearm-time", [](Config& c) { c.rearm_time_s = 10; }, {ReloadEffect::Rearm}},
      {"pc-reset", [](Config& c) { c.pc_reset = false; }, {ReloadEffect::Rearm}},
      {"interval", [](Config& c) { c.interval = std::chrono::milliseconds(500); }, {ReloadEffect::NewSchedule}},
      {"socket", [](Config& c) { c.socket = "/tmp/s"; }, {ReloadEffect::NewSocket}},
      {"realtime", [](Config& c) { c.realtime = true; }, {ReloadEffect::Realtime}},
      {"port and time-out",
       [](Config& c) {
         c.port = "/dev/ttyUSB1";
         c.watchdog_timeout_s = 90;
       },
       {ReloadEffect::NewPort, ReloadEffect::Rearm}},
  };
  // The port must be set here: clearing it has to be a change for "port removed" to give
  // Discovery. The other fields keep their defaults, so a case must pick a value that differs from
  // the default.
  Config old;
  old.port = "/dev/ttyUSB0";
  for (const ReloadCase& reload : cases) {
    // A fresh copy for each case keeps one case's change out of the next.
    Config fresh = old;
    reload.change(fresh);
    // Vectors compare by length and order, so an extra effect fails, and so would Rearm before
    // NewPort in the last case.
    EXPECT_EQ(reload_effects(old, fresh), reload.expected) << reload.what;
  }
}

}  // namespace
}  // namespace tarvik::tarvikd
