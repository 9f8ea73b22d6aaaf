/*
 * Turns the configuration into the longest time from a failing check to the board's firing. The
 * total, the log text and the warning all build on the list from worst_case_terms, so a term added
 * there reaches all three. Nothing is kept between calls; the list is worked out afresh.
 */
#include "worst_case.h"

#include <algorithm>
#include <sstream>

namespace tarvik::tarvikd {
namespace {

std::string seconds(Duration duration) {
  // Dividing as a double keeps fractions: a count of 1500 gives "1.5 s".
  std::ostringstream text;
  text << static_cast<double>(duration.count()) / 1000 << " s";
  return text.str();
}

}  // namespace

std::vector<WorstCaseTerm> worst_case_terms(const Config& config) {
  std::vector<WorstCaseTerm> terms{
      {"interval", config.interval},
      {"check-timeout", config.check_timeout},
      {"failure-grace", config.failure_grace},
  };
  // Without a repair command the repair keys add nothing, whatever their values.
  if (!config.repair_command.empty()) {
    terms.push_back({"repair-maximum " + std::to_string(config.repair_maximum) +
                         " x (interval + repair-timeout + interval + check-timeout)",
                     config.repair_maximum * (2 * config.interval + config.repair_timeout + config.check_timeout)});
  }
  terms.push_back({"watchdog-timeout", std::chrono::seconds(config.watchdog_timeout_s)});
  return terms;
}

Duration worst_case_to_reset(const Config& config) {
  Duration total{0};
  for (const WorstCaseTerm& term : worst_case_terms(config)) total += term.duration;
  return total;
}

std::string worst_case_text(const Config& config) {
  std::string parts;
  for (const WorstCaseTerm& term : worst_case_terms(config)) {
    parts += (parts.empty() ? "" : " + ") + term.keys + " " + seconds(term.duration);
  }
  const char* const end = config.pc_reset ? "the reset" : "the board's firing (pc-reset = no: no reset)";
  return std::string("from a failing check to ") + end + ": at most " + seconds(worst_case_to_reset(config)) + " (" +
         parts + ")";
}

std::optional<std::string> worst_case_warning(const Config& config) {
  const Duration watchdog_timeout = std::chrono::seconds(config.watchdog_timeout_s);
  const Duration total = worst_case_to_reset(config);
  // Exactly twice is still quiet. With watchdog-timeout 60 s, interval 1 s and check-timeout 5 s,
  // a failure-grace of 60 s totals 126 s and warns.
  if (total <= 2 * watchdog_timeout) return std::nullopt;
  std::vector<WorstCaseTerm> added = worst_case_terms(config);
  // The literal must match the key worst_case_terms pushes, or the board's own time-out would be
  // named among the delays before it.
  std::erase_if(
      added, [](const WorstCaseTerm& term) { return term.keys == "watchdog-timeout" || term.duration == Duration{0}; });
  // Longest first; equal durations keep the order of the terms.
  std::ranges::stable_sort(added, std::ranges::greater{}, &WorstCaseTerm::duration);
  std::string names;
  for (const WorstCaseTerm& term : added)
    names += (names.empty() ? "" : ", ") + term.keys + " " + seconds(term.duration);
  return "a PC that hangs is reset only after up to " + seconds(total) + ", more than twice watchdog-timeout " +
         seconds(watchdog_timeout) + ": " + names + " add " + seconds(total - watchdog_timeout) +
         " before the board's own time-out";
}

}  // namespace tarvik::tarvikd
