// tarvikd's state, one of a few named ones, and every move between them in one function.
// What the loop does with the board follows from the state alone (tickle_verdict), and what a
// stop does from the state and on-stop (stop_rules.h).
#ifndef TARVIKD_SERVICE_STATE_H
#define TARVIKD_SERVICE_STATE_H

#include <string_view>

namespace tarvik::tarvikd {

enum class ServiceState {
  NeverPassed,     // the checks have not all passed yet in this run: nothing reaches the board
  Healthy,         // every check passes and the board answers (armed, or being armed)
  FailingInGrace,  // a check fails, for less than failure-grace: tickling goes on
  Repairing,       // a check fails and repair-command runs (or has just succeeded): tickling goes on
  HoldingBack,     // a check fails past its grace and its repairs: nothing goes to the board
  BoardLost,       // every check passes, but the board did not answer: opening it again
  // Maintenance and a loop guard will come here, each with its row in every table.
};

std::string_view state_name(ServiceState state);

/// The checks' results as the state needs them.
enum class ChecksSay {
  Pass,     // every check passes (a check added by a reload counts as passing until its first result)
  Fail,     // a check fails
  Unknown,  // no check fails, but some have had no result yet in this run
};

/// Everything next_state() reads; the loop fills it in from its event sources.
struct StateFacts {
  ChecksSay checks = ChecksSay::Unknown;
  bool board_answers = true;         // the last attempt to open, arm or tickle the board did not fail
  bool grace_over = false;           // the failure is older than failure-grace
  bool repair_running = false;       // repair-command runs now
  bool repair_left = false;          // repair-command is set and this failure has had fewer than repair-maximum
  bool checked_since_repair = true;  // a check result came after the last repair ended
};

/// The state after `facts`, from `now`. Never passed ends with the first pass; a failing check
/// moves on from grace to repair to holding back; passing again ends any failure.
ServiceState next_state(ServiceState now, const StateFacts& facts);

/// A repair-command is to start now: repairing, none running, the last one's outcome seen by
/// the checks, and one left for this failure.
bool repair_due(ServiceState state, const StateFacts& facts);

enum class Verdict {
  Untouched,  // nothing goes to the board
  Tickle,     // tickle it (arming it first when it is not connected)
};

/// What the loop does at a tick in `state`; nothing else decides whether the board is fed.
Verdict tickle_verdict(ServiceState state);

/// A check fails in these states.
bool is_failing(ServiceState state);

}  // namespace tarvik::tarvikd

#endif
