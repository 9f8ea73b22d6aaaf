// What tarvikd's loop waits for in one turn: the descriptors each event source asks to have
// polled, and the earliest moment one of them must be looked at again.
#ifndef TARVIKD_LOOP_WANTS_H
#define TARVIKD_LOOP_WANTS_H

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace tarvik::tarvikd {

class LoopWants {
 public:
  using Clock = std::chrono::steady_clock;

  /// The descriptors of one source; the index of its first one, for seen().
  std::size_t add_fds(const std::vector<pollfd>& fds) {
    const std::size_t first = fds_.size();
    fds_.insert(fds_.end(), fds.begin(), fds.end());
    return first;
  }
  void wake_by(std::optional<Clock::time_point> when) {
    if (when && (!deadline_ || *when < *deadline_)) deadline_ = when;
  }

  std::vector<pollfd>& fds() { return fds_; }
  const std::vector<pollfd>& fds() const { return fds_; }
  std::optional<Clock::time_point> deadline() const { return deadline_; }
  /// The polled descriptors from `first` on, `count` of them, with what the poll found.
  std::vector<pollfd> seen(std::size_t first, std::size_t count) const {
    return {fds_.begin() + static_cast<std::ptrdiff_t>(first),
            fds_.begin() + static_cast<std::ptrdiff_t>(first + count)};
  }

 private:
  std::vector<pollfd> fds_;
  std::optional<Clock::time_point> deadline_;
};

}  // namespace tarvik::tarvikd

#endif
