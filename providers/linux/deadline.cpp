#include "deadline.h"

#include <time.h>

#include <climits>

namespace tarvik::provider {

namespace {
constexpr int64_t kNsPerMs = 1'000'000;
}

int64_t monotonic_now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

Deadline deadline_after(int64_t now_ns, uint32_t timeout_ms) {
  if (timeout_ms == 0) return Deadline{};
  return Deadline{false, now_ns + int64_t{timeout_ms} * kNsPerMs};
}

int poll_wait_ms(const Deadline& deadline, int64_t now_ns) {
  if (deadline.unlimited) return -1;
  const int64_t left_ns = deadline.at_ns - now_ns;
  if (left_ns <= 0) return 0;
  const int64_t left_ms = (left_ns + kNsPerMs - 1) / kNsPerMs;
  return left_ms > INT_MAX ? INT_MAX : static_cast<int>(left_ms);
}

}  // namespace tarvik::provider
