/*
 * Keeps readings in a map under a text key made from the call's name and its arguments; storing
 * and looking up meet because both build that key the same way.
 */
#include "reading_cache.h"

#include <algorithm>

namespace tarvik::tarvikd {

std::string ReadingCache::key_of(const BoardRequest& request) {
  return std::string(request.call->name) + request.args.dump();
}

void ReadingCache::remember(const BoardRequest& request, nlohmann::json outputs, Clock::time_point seen) {
  std::string key = key_of(request);
  // Only a new key needs room: at 256 entries, repeating a known request replaces its reading,
  // while another one first drops the oldest.
  if (readings_.size() >= kCapacity && !readings_.contains(key)) {
    const auto oldest = std::min_element(readings_.begin(), readings_.end(),
                                         [](const auto& a, const auto& b) { return a.second.seen < b.second.seen; });
    readings_.erase(oldest);
  }
  readings_[std::move(key)] = Reading{std::move(outputs), seen};
}

std::optional<ReadingCache::Reading> ReadingCache::find(const BoardRequest& request) const {
  const auto found = readings_.find(key_of(request));
  if (found == readings_.end()) return std::nullopt;
  return found->second;
}

}  // namespace tarvik::tarvikd
