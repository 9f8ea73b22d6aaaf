// Times bytes as a serial line at the board's speed would deliver them.
#ifndef TARVIK_SIM_SERVER_LINE_PACER_H
#define TARVIK_SIM_SERVER_LINE_PACER_H

#include <chrono>
#include <cstdint>
#include <vector>

namespace tarvik::sim {

using Nanos = std::chrono::nanoseconds;

inline constexpr std::int64_t kLineBaud = 18468;
inline constexpr std::int64_t kBitsPerByte = 10;  // start bit, 8 data bits, stop bit

// Time for `count` bytes on the line, rounded down; computed from the count, not summed per byte,
// so that long runs do not drift.
Nanos line_time(std::size_t count);

// The two directions of the line, on absolute times of one monotonic clock. With pacing off every
// time is "now": bytes arrive and leave at once.
class LinePacer {
 public:
  explicit LinePacer(bool enabled) : enabled_(enabled) {}

  // `count` request bytes were read at `now`; returns when the last of them would have finished
  // arriving (they cannot have started before the previous ones finished).
  Nanos received(Nanos now, std::size_t count);

  // The times at which each of `count` reply bytes has fully left, starting no earlier than
  // `earliest` and after the bytes scheduled before.
  std::vector<Nanos> transmit(Nanos earliest, std::size_t count);

 private:
  bool enabled_;
  Nanos rx_free_{0};
  Nanos tx_free_{0};
};

}  // namespace tarvik::sim

#endif
