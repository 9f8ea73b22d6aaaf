/*
 * Turns a time-out into a fixed point on the monotonic clock and later that point into the time
 * still left, so repeated waits within one call can share a single limit.
 */
#include "deadline.h"

#include <time.h>

#include "exchange_path.h"

namespace tarvik::provider {

namespace {
constexpr int64_t kNsPerMs = 1'000'000;
}

EXCHANGE_PATH int64_t monotonic_now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

EXCHANGE_PATH Deadline deadline_after(int64_t now_ns, uint32_t timeout_ms) {
  if (timeout_ms == 0) return Deadline{};
  // Widened to 64 bits before multiplying: 5000 ms is 5,000,000,000 ns, more than 32 bits hold.
  return Deadline{false, now_ns + int64_t{timeout_ms} * kNsPerMs};
}

EXCHANGE_PATH int64_t wait_left_ns(const Deadline& deadline, int64_t now_ns) {
  if (deadline.unlimited) return -1;
  // Negative once the deadline has passed; it must become 0, because -1 means no limit.
  const int64_t left_ns = deadline.at_ns - now_ns;
  return left_ns > 0 ? left_ns : 0;
}

}  // namespace tarvik::provider
