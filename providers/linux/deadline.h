// The time by which one FT_Read or FT_Write returns, on the monotonic clock so that a change of the
// wall clock neither cuts a call short nor stretches it.
#ifndef TARVIK_PROVIDERS_LINUX_DEADLINE_H
#define TARVIK_PROVIDERS_LINUX_DEADLINE_H

#include <cstdint>

namespace tarvik::provider {

struct Deadline {
  bool unlimited = true;  // no time-out set: the call waits until it is complete, as D2XX does
  int64_t at_ns = 0;
};

int64_t monotonic_now_ns();

// A time-out of 0 ms is no time-out at all.
Deadline deadline_after(int64_t now_ns, uint32_t timeout_ms);

// The wait to hand to ppoll(), in nanoseconds: -1 without a limit, 0 once the deadline has passed,
// otherwise exactly the time left, so the call ends at the deadline and not up to a millisecond after.
int64_t wait_left_ns(const Deadline& deadline, int64_t now_ns);

}  // namespace tarvik::provider

#endif
