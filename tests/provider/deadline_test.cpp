// The arithmetic of one total time-out per call.
#include "deadline.h"

#include <gtest/gtest.h>

#include <climits>

using tarvik::provider::Deadline;
using tarvik::provider::deadline_after;
using tarvik::provider::poll_wait_ms;

namespace {

constexpr int64_t kMs = 1'000'000;

TEST(Deadline, WaitIsTheTimeLeftRoundedUp) {
  const int64_t start = 5'000 * kMs;
  const Deadline deadline = deadline_after(start, 750);
  struct Case {
    int64_t now_ns;
    int wait_ms;
  };
  const Case cases[] = {
      {start, 750},
      {start + 1, 750},            // a part of a millisecond left still counts as one
      {start + 749 * kMs + 1, 1},  // the last wait reaches the deadline instead of returning at once
      {start + 750 * kMs, 0},      // due: no wait, the call returns
      {start + 10'000 * kMs, 0},   // long past
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now_ns - start);
    EXPECT_EQ(poll_wait_ms(deadline, c.now_ns), c.wait_ms);
  }
}

TEST(Deadline, ZeroMeansNoTimeOut) {
  const Deadline deadline = deadline_after(123, 0);
  EXPECT_TRUE(deadline.unlimited);
  EXPECT_EQ(poll_wait_ms(deadline, INT64_MAX / 2), -1);
}

TEST(Deadline, LongestTimeOutDoesNotOverflowTheWait) {
  const Deadline deadline = deadline_after(0, UINT32_MAX);
  EXPECT_EQ(poll_wait_ms(deadline, 0), INT_MAX);
  EXPECT_EQ(poll_wait_ms(deadline, (int64_t{UINT32_MAX} - 10) * kMs), 10);
}

}  // namespace
