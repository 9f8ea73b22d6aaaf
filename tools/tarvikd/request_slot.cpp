/*
 * Decides from times alone whether a board call fits between two tickles, and words the refusal
 * when it never can.
 */
#include "request_slot.h"

namespace tarvik::tarvikd {

RequestSlot request_slot(std::chrono::steady_clock::time_point now,
                         std::optional<std::chrono::steady_clock::time_point> last_tickle, const Config& config) {
  const Duration timeout = std::chrono::seconds(config.watchdog_timeout_s);
  // With a time-out of 6 s and an interval of 1000 ms, 2500 ms are needed, so Now holds until 3500
  // ms after the last tickle.
  const Duration needed = kWorstBoardCall + config.interval;
  if (needed > timeout) return RequestSlot::Never;
  // Without an earlier tickle there is nothing to measure from, so a tickle has to come first.
  if (last_tickle && now + needed <= *last_tickle + timeout) return RequestSlot::Now;
  return RequestSlot::AfterTickle;
}

std::string no_slot_reason(const Config& config) {
  return "tarvikd is busy: a board call may take " + std::to_string(kWorstBoardCall.count()) +
         " ms, and with watchdog-timeout " + std::to_string(config.watchdog_timeout_s) + " s and interval " +
         std::to_string(config.interval.count()) +
         " ms it could keep the next tickle from the board too long; the board is not asked (a longer "
         "watchdog-timeout makes room)";
}

}  // namespace tarvik::tarvikd
