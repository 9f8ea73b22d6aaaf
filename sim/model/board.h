// The simulated board's firmware: answers each request frame with one reply frame.
#ifndef TARVIK_SIM_MODEL_BOARD_H
#define TARVIK_SIM_MODEL_BOARD_H

#include <optional>

#include "model/board_state.h"
#include "model/clock.h"
#include "model/frame_parser.h"

namespace tarvik::sim {

class Board {
 public:
  Board(const Clock& clock, const NvSettings& nv);

  // The reply to one request: 0xF0 for a bad checksum, 0xF1 for a code the board does not know
  // or a known code with a length byte other than its own, else status 0 with R - 1 data bytes.
  Bytes answer(const ParsedFrame& request);

  const BoardState& state() const { return state_; }

  // When the watchdog runs out next if no request comes first; nothing while it is off.
  std::optional<Millis> next_firing() const;

  // Lets the time since the last request take effect: the watchdog firing, a relay pulse ending.
  void catch_up(Millis now);

 private:
  const Clock& clock_;
  BoardState state_;
};

}  // namespace tarvik::sim

#endif
