// The control socket's request parser, and the handler behind it while tarvikd holds back from
// the board: any line either parses into a request that reads back the same, or is refused with
// a reason; and while the host does not allow board requests, no request reaches the board.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "control_host.h"
#include "request_handler.h"
#include "request_parser.h"

namespace {

using nlohmann::json;

[[noreturn]] void oracle(const char* what, std::string_view line) {
  std::fprintf(stderr, "oracle: %s for the line %.*s\n", what, static_cast<int>(line.size()), line.data());
  std::abort();
}

// Holds back: whatever reaches the board would show as a board() call.
class HoldingHost : public tarvik::tarvikd::ControlHost {
 public:
  WD_HANDLE board() override {
    ++board_calls;
    return nullptr;
  }
  bool board_requests_allowed() override { return false; }
  std::string make_room_for_request() override { return {}; }
  json service_state() override { return {{"state", "failing"}}; }
  std::string reload() override { return "reload refused: the fuzzer's host keeps its configuration"; }
  int board_calls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const tarvik::tarvikd::ParsedRequest parsed = tarvik::tarvikd::parse_request(line);
  if (!parsed.request) {
    if (parsed.error.empty()) oracle("a refusal without a reason", line);
    return 0;
  }
  if (!parsed.error.empty()) oracle("a request with an error", line);

  HoldingHost host;
  tarvik::tarvikd::RequestHandler handler;
  const json reply = handler.answer(*parsed.request, host);
  if (host.board_calls != 0) oracle("the board was asked for while the host held back", line);

  if (const auto* board = std::get_if<tarvik::tarvikd::BoardRequest>(&*parsed.request)) {
    if (!tarvik::control::check_values(board->call->inputs, board->args, "argument").empty()) {
      oracle("arguments that do not fit the call", line);
    }
    if (!reply.contains("refused")) oracle("a board request answered while the host held back", line);
    // The request as a client would send it again parses into the same request.
    const json again = {{"call", board->call->name}, {"args", board->args}};
    const tarvik::tarvikd::ParsedRequest reparsed = tarvik::tarvikd::parse_request(again.dump());
    const auto* same = reparsed.request ? std::get_if<tarvik::tarvikd::BoardRequest>(&*reparsed.request) : nullptr;
    if (same == nullptr || same->call != board->call || same->args != board->args) {
      oracle("a request that does not read back the same", line);
    }
  } else if (!reply.contains("service")) {
    oracle("a service request without the state", line);
  }
  return 0;
}
