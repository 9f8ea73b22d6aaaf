// When a socket request may reach the board: only when at its slowest it ends with an interval
// to spare before the board's time-out since the last tickle; else after a tickle, or never.
#include "request_slot.h"

#include <gtest/gtest.h>

namespace tarvik::tarvikd {
namespace {

using std::chrono::milliseconds;

struct SlotRow {
  int watchdog_timeout_s;
  int interval_ms;
  std::optional<int> since_tickle_ms;  // nothing: no tickle yet
  RequestSlot expected;
};

TEST(TarvikdRequestSlot, ARequestGoesToTheBoardOnlyWhenItsWorstCaseLeavesRoomForTheNextTickle) {
  const SlotRow rows[] = {
      {60, 1000, 0, RequestSlot::Now},
      {60, 1000, 57'000, RequestSlot::Now},
      {60, 1000, 57'600, RequestSlot::AfterTickle},
      {60, 1000, std::nullopt, RequestSlot::AfterTickle},
      {2, 500, 0, RequestSlot::Now},
      {2, 500, 10, RequestSlot::AfterTickle},
      {3, 1000, 400, RequestSlot::Now},
      {3, 1000, 600, RequestSlot::AfterTickle},
      // The accepted tightest configuration: a slow call would let the board fire.
      {1, 330, 0, RequestSlot::Never},
      {2, 600, 0, RequestSlot::Never},
  };
  const auto now = std::chrono::steady_clock::now();
  for (const SlotRow& row : rows) {
    Config config;
    config.watchdog_timeout_s = row.watchdog_timeout_s;
    config.interval = milliseconds(row.interval_ms);
    std::optional<std::chrono::steady_clock::time_point> last;
    if (row.since_tickle_ms) last = now - milliseconds(*row.since_tickle_ms);
    EXPECT_EQ(request_slot(now, last, config), row.expected)
        << row.watchdog_timeout_s << " s, " << row.interval_ms << " ms, "
        << (row.since_tickle_ms ? std::to_string(*row.since_tickle_ms) : "no tickle");
  }
}

TEST(TarvikdRequestSlot, TheBusyReasonNamesTheWorstCaseAndTheTimes) {
  Config config;
  config.watchdog_timeout_s = 1;
  config.interval = milliseconds(330);
  EXPECT_EQ(no_slot_reason(config),
            "tarvikd is busy: a board call may take 1500 ms, and with watchdog-timeout 1 s and interval 330 ms it "
            "could keep the next tickle from the board too long; the board is not asked (a longer watchdog-timeout "
            "makes room)");
}

}  // namespace
}  // namespace tarvik::tarvikd
