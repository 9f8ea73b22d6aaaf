// Time as the board model sees it, injected so that tests can step it by hand.
#ifndef TARVIK_SIM_MODEL_CLOCK_H
#define TARVIK_SIM_MODEL_CLOCK_H

#include <chrono>

namespace tarvik::sim {

using Millis = std::chrono::milliseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  // Time since an arbitrary fixed point; never goes backwards.
  virtual Millis now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  Millis now() const override {
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
  }
};

class ManualClock final : public Clock {
 public:
  Millis now() const override { return now_; }
  void advance(Millis step) { now_ += step; }

 private:
  Millis now_{1'000'000};
};

}  // namespace tarvik::sim

#endif
