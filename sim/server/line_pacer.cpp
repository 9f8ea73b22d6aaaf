/*
 * Two independent marks, rx_free_ and tx_free_, hold when each direction falls free; new bytes
 * start there or at their own time, whichever is later.
 */
#include "server/line_pacer.h"

#include <algorithm>

namespace tarvik::sim {

Nanos line_time(std::size_t count) {
  // Multiplying first keeps the fraction: one byte takes 541477 ns.
  return Nanos(static_cast<std::int64_t>(count) * kBitsPerByte * 1'000'000'000 / kLineBaud);
}

Nanos LinePacer::received(Nanos now, std::size_t count) {
  if (!enabled_) return now;
  rx_free_ = std::max(rx_free_, now) + line_time(count);
  return rx_free_;
}

std::vector<Nanos> LinePacer::transmit(Nanos earliest, std::size_t count) {
  std::vector<Nanos> done(count, earliest);
  if (!enabled_) return done;
  const Nanos start = std::max(tx_free_, earliest);
  for (std::size_t i = 0; i < count; ++i) done[i] = start + line_time(i + 1);
  if (count > 0) tx_free_ = done.back();
  return done;
}

}  // namespace tarvik::sim
