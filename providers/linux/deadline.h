// The time by which one FT_Read or FT_Write returns, on the monotonic clock so that a change of the
// wall clock neither cuts a call short nor stretches it.
#pragma once

#include <cstdint>

namespace tarvik::provider {

struct Deadline {
  bool unlimited = true;  // no time-out set: the call waits until it is complete, as D2XX does
  int64_t at_ns = 0;
};

int64_t monotonic_now_ns();

// A time-out of 0 ms is no time-out at all.
Deadline deadline_after(int64_t now_ns, uint32_t timeout_ms);

// The wait to hand to poll(): -1 without a limit, 0 once the deadline has passed, otherwise the time left
// rounded up to whole milliseconds so that the last wait does not end just short of the deadline and spin.
int poll_wait_ms(const Deadline& deadline, int64_t now_ns);

}  // namespace tarvik::provider
