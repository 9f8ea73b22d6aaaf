#include "stop_rules.h"

#include <array>
#include <stdexcept>

namespace tarvik::tarvikd {
namespace {

using enum ServiceState;
constexpr OnStop kDisarm = OnStop::Disarm;
constexpr OnStop kKeepArmed = OnStop::KeepArmed;

// A stop never vouches for a PC whose checks do not pass: only a healthy one is disarmed.
constexpr std::array kRules{
    StopRule{NeverPassed, kDisarm, StopAction::Untouched,
             "the checks never passed in this run: the board is not touched"},
    StopRule{NeverPassed, kKeepArmed, StopAction::Untouched,
             "the checks never passed in this run: the board is not touched"},
    StopRule{Healthy, kDisarm, StopAction::Disarm, "every check passes and on-stop = disarm"},
    StopRule{Healthy, kKeepArmed, StopAction::StaysArmed, "on-stop = keep-armed"},
    StopRule{FailingInGrace, kDisarm, StopAction::StaysArmed, "a check fails (within failure-grace)"},
    StopRule{FailingInGrace, kKeepArmed, StopAction::StaysArmed, "a check fails (within failure-grace)"},
    StopRule{Repairing, kDisarm, StopAction::StaysArmed, "a check fails (repair-command runs)"},
    StopRule{Repairing, kKeepArmed, StopAction::StaysArmed, "a check fails (repair-command runs)"},
    StopRule{HoldingBack, kDisarm, StopAction::StaysArmed, "a check fails"},
    StopRule{HoldingBack, kKeepArmed, StopAction::StaysArmed, "a check fails"},
    // A board lost a moment ago may still count down: one attempt to reach it.
    StopRule{BoardLost, kDisarm, StopAction::Disarm, "every check passes and on-stop = disarm"},
    StopRule{BoardLost, kKeepArmed, StopAction::StaysArmed, "on-stop = keep-armed"},
};

}  // namespace

std::span<const StopRule> stop_rules() {
  return kRules;
}

const StopRule& stop_rule(ServiceState state, OnStop on_stop) {
  for (const StopRule& rule : kRules) {
    if (rule.state == state && rule.on_stop == on_stop) return rule;
  }
  throw std::logic_error("no stop rule for the state " + std::string(state_name(state)));
}

}  // namespace tarvik::tarvikd
