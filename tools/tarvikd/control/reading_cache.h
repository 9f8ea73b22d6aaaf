// The last successful answer to each reading request, so that a reading can still be answered,
// with its age, while the board may not be asked.
#ifndef TARVIKD_CONTROL_READING_CACHE_H
#define TARVIKD_CONTROL_READING_CACHE_H

#include <chrono>
#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "request_parser.h"

namespace tarvik::tarvikd {

class ReadingCache {
 public:
  using Clock = std::chrono::steady_clock;

  struct Reading {
    nlohmann::json outputs;
    Clock::time_point seen;
  };

  /// Requests differ by their arguments as well as their call; beyond this many, the oldest
  /// reading makes room.
  static constexpr std::size_t kCapacity = 256;

  void remember(const BoardRequest& request, nlohmann::json outputs, Clock::time_point seen);
  std::optional<Reading> find(const BoardRequest& request) const;
  /// After a request that changed the board, no earlier reading describes it any more.
  void forget_all() { readings_.clear(); }

 private:
  static std::string key_of(const BoardRequest& request);

  std::map<std::string, Reading> readings_;
};

}  // namespace tarvik::tarvikd

#endif
