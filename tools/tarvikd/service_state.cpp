/*
 * Works out tarvikd's state from the current state and a set of facts, keeping nothing between
 * calls. next_state picks the move, while repair_due and tickle_verdict turn a state into what may
 * be done in it. NeverPassed and HoldingBack are left only on a full pass, so a failing check
 * cannot bring tickling back.
 */
#include "service_state.h"

namespace tarvik::tarvikd {

std::string_view state_name(ServiceState state) {
  switch (state) {
    case ServiceState::NeverPassed:
      return "never passed";
    case ServiceState::Healthy:
      return "healthy";
    case ServiceState::FailingInGrace:
      return "failing within grace";
    case ServiceState::Repairing:
      return "repairing";
    case ServiceState::HoldingBack:
      return "holding back";
    case ServiceState::BoardLost:
      return "board lost";
  }
  return "unknown";
}

ServiceState next_state(ServiceState now, const StateFacts& facts) {
  switch (facts.checks) {
    case ChecksSay::Unknown:
      // Only a run that has not yet passed waits for results; afterwards a check without one
      // (added by a reload) counts as passing.
      if (now == ServiceState::NeverPassed) return now;
      // A missing result is no proof of recovery, so a failure lasts until the checks say Pass.
      if (is_failing(now)) return now;
      [[fallthrough]];
    case ChecksSay::Pass:
      // board_answers counts only here; during a failure a silent board does not change the state.
      return facts.board_answers ? ServiceState::Healthy : ServiceState::BoardLost;
    case ChecksSay::Fail:
      break;
  }
  // A check fails.
  if (now == ServiceState::NeverPassed || now == ServiceState::HoldingBack) return now;
  if (facts.repair_running) return ServiceState::Repairing;
  // A repair that succeeded gets the checks' next word before anything else happens.
  if (now == ServiceState::Repairing && !facts.checked_since_repair) return now;
  if (!facts.grace_over) return ServiceState::FailingInGrace;
  // Repairing comes before the command runs: with grace over and one repair left, repair_due
  // starts it; if the checks still fail afterwards, none is left and the state becomes
  // HoldingBack.
  if (facts.repair_left) return ServiceState::Repairing;
  return ServiceState::HoldingBack;
}

bool repair_due(ServiceState state, const StateFacts& facts) {
  return state == ServiceState::Repairing && !facts.repair_running && facts.checked_since_repair && facts.grace_over &&
         facts.repair_left;
}

Verdict tickle_verdict(ServiceState state) {
  switch (state) {
    case ServiceState::Healthy:
    case ServiceState::FailingInGrace:
    case ServiceState::Repairing:
    case ServiceState::BoardLost:
      return Verdict::Tickle;
    case ServiceState::NeverPassed:
    case ServiceState::HoldingBack:
      return Verdict::Untouched;
  }
  // A value outside the enum leaves the board alone.
  return Verdict::Untouched;
}

bool is_failing(ServiceState state) {
  return state == ServiceState::FailingInGrace || state == ServiceState::Repairing ||
         state == ServiceState::HoldingBack;
}

}  // namespace tarvik::tarvikd
