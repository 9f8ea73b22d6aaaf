/*
 * Turns a parsed request into one JSON reply: a board reply, a refusal, the service state or the
 * verdict on a reload. A board request is tested in order for ownership, permission to ask, a
 * connected board and room for the request, and the first test that fails decides the reply.
 * Successful readings go into the cache, which answers for the board while it is held back or not
 * connected; a successful change or reload empties it.
 */
#include "request_handler.h"

#include <chrono>
#include <cmath>

#include "owned_settings.h"

namespace tarvik::tarvikd {
namespace {

using nlohmann::json;

json board_reply(WD_STATUS status, json outputs, std::string error_text, std::string info_text) {
  return {{"status", status},
          {"outputs", std::move(outputs)},
          {"error_text", std::move(error_text)},
          {"info_text", std::move(info_text)}};
}

json refusal(const std::string& reason) {
  return {{"refused", reason}};
}

}  // namespace

json RequestHandler::answer(const Request& request, ControlHost& host, bool may_reload) {
  if (const auto* board_request = std::get_if<BoardRequest>(&request)) return answer_board(*board_request, host);
  if (std::holds_alternative<ReloadRequest>(request)) {
    if (!may_reload) return refusal("only root or the socket's owner may ask tarvikd to reload");
    const std::string why = host.reload();
    if (!why.empty()) return refusal("reload refused, the configuration in force stays: " + why);
    // Reached only after a successful reload; a refused one keeps the readings along with the
    // configuration.
    cache_.forget_all();
    return {{"reloaded", true}};
  }
  return {{"service", host.service_state()}};
}

json RequestHandler::answer_board(const BoardRequest& request, ControlHost& host) {
  // Decided on the request alone, so that the answer is the same healthy or failing.
  if (const std::optional<std::string> owned = owned_setting_refusal(request)) return refusal(*owned);
  // Any valid request tickles the board: whether it may be asked is settled before anything else.
  if (!host.board_requests_allowed()) {
    return answer_held_back(request,
                            "tarvikd is holding back from the board because its health checks do not pass "
                            "(tarvikctl service shows which)");
  }
  WD_HANDLE board = host.board();
  if (board == nullptr) return answer_held_back(request, "the board is not connected to tarvikd");
  if (const std::string busy = host.make_room_for_request(); !busy.empty()) {
    json reply = refusal(busy);
    reply["busy"] = true;
    return reply;
  }
  // Asked again because making room runs host code in between: the call below must use the handle
  // that holds now, which may be none.
  board = host.board();
  if (board == nullptr) return answer_held_back(request, "the board is not connected to tarvikd");

  json outputs = json::array();
  const WD_STATUS status = request.call->invoke(board, request.args, outputs);
  char error_text[WD_MESSAGE_SIZE] = {};
  char info_text[WD_MESSAGE_SIZE] = {};
  WD_GetErrorInfoMsg(error_text, info_text);
  if (status == WD_OK) {
    // The arguments, too, decide whether a call only reads. A call that fails neither stores nor
    // drops a reading.
    if (request.call->only_reads(request.args)) {
      cache_.remember(request, outputs, clock_());
    } else {
      cache_.forget_all();
    }
  }
  return board_reply(status, std::move(outputs), error_text, info_text);
}

json RequestHandler::answer_held_back(const BoardRequest& request, const std::string& reason) {
  const std::string call(request.call->name);
  // A change cannot be answered from a reading, so it is refused before the cache is looked at.
  if (!request.call->only_reads(request.args))
    return refusal(reason + "; " + call + " with these arguments changes the board");
  const std::optional<ReadingCache::Reading> reading = cache_.find(request);
  if (!reading) return refusal(reason + ", and it has no earlier reading of " + call + " with these arguments");
  const std::chrono::duration<double> age = clock_() - reading->seen;
  json reply = board_reply(WD_OK, reading->outputs, "", "");
  reply["cached"] = true;
  // To a tenth of a second: 12.34 becomes 123.4, rounds to 123 and is sent as 12.3.
  reply["age_seconds"] = std::round(age.count() * 10) / 10;
  return reply;
}

}  // namespace tarvik::tarvikd
