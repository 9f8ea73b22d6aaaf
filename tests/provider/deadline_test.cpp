// The arithmetic of one total time-out per call.
#include "deadline.h"

#include <gtest/gtest.h>

using tarvik::provider::Deadline;
using tarvik::provider::deadline_after;
using tarvik::provider::wait_left_ns;

namespace {

constexpr int64_t kMs = 1'000'000;

TEST(Deadline, WaitIsExactlyTheTimeLeft) {
  const int64_t start = 5'000 * kMs;
  const Deadline deadline = deadline_after(start, 750);
  struct Case {
    int64_t now_ns;
    int64_t wait_ns;
  };
  const Case cases[] = {
      {start, 750 * kMs},         {start + 1, 750 * kMs - 1},
      {start + 750 * kMs - 1, 1},  // the last wait reaches the deadline instead of returning at once
      {start + 750 * kMs, 0},      // due: no wait, the call returns
      {start + 10'000 * kMs, 0},   // long past
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now_ns - start);
    EXPECT_EQ(wait_left_ns(deadline, c.now_ns), c.wait_ns);
  }
}

TEST(Deadline, ZeroMeansNoTimeOut) {
  const Deadline deadline = deadline_after(123, 0);
  EXPECT_TRUE(deadline.unlimited);
  EXPECT_EQ(wait_left_ns(deadline, INT64_MAX / 2), -1);
}

TEST(Deadline, LongestTimeOutDoesNotOverflowTheWait) {
  const Deadline deadline = deadline_after(0, UINT32_MAX);
  EXPECT_EQ(wait_left_ns(deadline, 0), int64_t{UINT32_MAX} * kMs);
  EXPECT_EQ(wait_left_ns(deadline, (int64_t{UINT32_MAX} - 10) * kMs), 10 * kMs);
}

}  // namespace
