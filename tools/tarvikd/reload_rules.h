// What a reload (SIGHUP, or a reload request on the control socket) does for each key that
// changed: one row each. The man page's words for a reload (tarvikd(8), SIGHUP) are these rows.
#ifndef TARVIKD_RELOAD_RULES_H
#define TARVIKD_RELOAD_RULES_H

#include <span>
#include <string>
#include <vector>

#include "config.h"

namespace tarvik::tarvikd {

enum class ReloadEffect {
  // The new port's board is opened and armed while the old one is still tickled; only then is
  // the old one disarmed and let go. A new port that cannot be armed refuses the reload.
  NewPort,
  // The old board is disarmed and let go, and the board is found by its description again.
  Discovery,
  // The connected board is armed with the new time-out, re-arm time and PC reset, read back.
  Rearm,
  // The tickle schedule starts again from the reload, at the new interval.
  NewSchedule,
  NewSocket,
  Realtime,
};

struct ReloadRule {
  const char* keys;
  bool (*applies)(const Config& old, const Config& fresh);
  ReloadEffect effect;
};

std::span<const ReloadRule> reload_rules();

/// The effects of going from `old` to `fresh`, in the order of the table. Checks are always
/// rebuilt: one of the same name keeps its result, a new one counts as passing until its first
/// result, which comes within check-timeout.
std::vector<ReloadEffect> reload_effects(const Config& old, const Config& fresh);

/// Where the key was set ("FILE:LINE" or "--key"), or "default KEY" when it was not.
std::string setting_origin(const ConfigSource& source, const std::string& key);

}  // namespace tarvik::tarvikd

#endif
