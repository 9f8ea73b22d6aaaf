// Answers parsed control requests: refuses a change of a setting tarvikd owns at any time,
// passes other board requests to the board while the host allows it, and otherwise answers
// readings from the cache and refuses everything else, so that no request reaches the board then.
#ifndef TARVIKD_CONTROL_REQUEST_HANDLER_H
#define TARVIKD_CONTROL_REQUEST_HANDLER_H

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "control_host.h"
#include "reading_cache.h"
#include "request_parser.h"

namespace tarvik::tarvikd {

class RequestHandler {
 public:
  using Clock = std::function<ReadingCache::Clock::time_point()>;

  explicit RequestHandler(Clock clock = ReadingCache::Clock::now) : clock_(std::move(clock)) {}

  /// The reply object, without its line feed. `may_reload`: the client is root or the
  /// socket's owner, the only ones a reload request is taken from.
  nlohmann::json answer(const Request& request, ControlHost& host, bool may_reload = false);

  /// The reply to a line that is no request; its connection is closed after it.
  static nlohmann::json error_reply(const std::string& error) { return {{"error", error}}; }

 private:
  nlohmann::json answer_board(const BoardRequest& request, ControlHost& host);
  nlohmann::json answer_held_back(const BoardRequest& request, const std::string& reason);

  Clock clock_;
  ReadingCache cache_;
};

}  // namespace tarvik::tarvikd

#endif
