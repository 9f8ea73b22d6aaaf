/*
 * Turns failed statuses into BoardError by two paths: check() serves direct library calls and
 * fetches the texts itself, while BoardSession::call() goes through the backend and uses the texts
 * in its reply.
 */
#include "board_session.h"

#include <utility>

#include "status_names.h"

namespace tarvik::tarvikctl {

LibraryTexts library_texts() {
  char error[WD_MESSAGE_SIZE] = {};
  char info[WD_MESSAGE_SIZE] = {};
  WD_GetErrorInfoMsg(error, info);
  return {error, info};
}

// The base class is initialized first, so the message is built before function is moved from.
BoardError::BoardError(std::string function, WD_STATUS status, LibraryTexts texts)
    : std::runtime_error(function + " failed with " + std::string(status_name(status))),
      function_(std::move(function)),
      status_(status),
      texts_(std::move(texts)) {}

void check(WD_STATUS status, const char* function) {
  if (status != WD_OK) throw BoardError(function, status, library_texts());
}

nlohmann::json BoardSession::call(std::string_view function, const nlohmann::json& args) {
  const tarvik::control::BoardCall* board_call = tarvik::control::find_board_call(function);
  // An unknown name is a mistake in the calling code, not a board failure, so it is no BoardError.
  if (board_call == nullptr) throw std::logic_error("no board call " + std::string(function));
  CallReply reply = backend_->call(*board_call, args);
  if (reply.status != WD_OK) throw BoardError(std::string(function), reply.status, std::move(reply.texts));
  // Only successful replies with an age get here, one entry per call, repeats included.
  if (reply.age_seconds) cached_readings_.push_back({std::string(function), *reply.age_seconds});
  return std::move(reply.outputs);
}

}  // namespace tarvik::tarvikctl
