// The longest a PC that falls sick goes on being tickled: the bound tarvikd promises, from the
// configuration alone.
#ifndef TARVIKD_WORST_CASE_H
#define TARVIKD_WORST_CASE_H

#include <optional>
#include <string>
#include <vector>

#include "config.h"

namespace tarvik::tarvikd {

/// One part of the worst case, named by the keys it comes from.
struct WorstCaseTerm {
  std::string keys;  // "check-timeout", "repair-maximum 1 x (interval + repair-timeout + interval + check-timeout)"
  Duration duration;
};

/// From the moment a check would first fail to the board's firing: the check's next turn
/// (interval) and its time-out (a hang is found only when it ends), failure-grace, then for each
/// repair that repair-maximum allows the tick it starts on, its time-out and the new grace a
/// repair that exits 0 gives, and last the board's own time-out after the last tickle.
std::vector<WorstCaseTerm> worst_case_terms(const Config& config);
Duration worst_case_to_reset(const Config& config);

/// "from a failing check to the reset: at most 66 s (interval 1 s + check-timeout 5 s + ...)".
std::string worst_case_text(const Config& config);

/// More than twice watchdog-timeout is more than an administrator who chose that time-out can
/// expect: the warning names the keys that add the most.
std::optional<std::string> worst_case_warning(const Config& config);

}  // namespace tarvik::tarvikd

#endif
