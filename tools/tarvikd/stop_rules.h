// What SIGTERM or SIGINT does to the board: one row per state and on-stop. The man page's table
// (tarvikd(8), SIGNALS) and the README's sentence say these rows in words.
#ifndef TARVIKD_STOP_RULES_H
#define TARVIKD_STOP_RULES_H

#include <span>

#include "config.h"
#include "service_state.h"

namespace tarvik::tarvikd {

enum class StopAction {
  Untouched,   // nothing is sent: whatever an earlier run left on the board stays
  Disarm,      // the watchdog is turned off (the board opened again if it was lost)
  StaysArmed,  // nothing is sent: the armed board resets the PC after its time-out
};

struct StopRule {
  ServiceState state;
  OnStop on_stop;
  StopAction action;
  const char* why;  // the log line's reason
};

std::span<const StopRule> stop_rules();

/// The row for this state and on-stop.
const StopRule& stop_rule(ServiceState state, OnStop on_stop);

}  // namespace tarvik::tarvikd

#endif
