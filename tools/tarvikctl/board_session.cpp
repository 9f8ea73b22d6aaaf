#include "board_session.h"

#include <utility>

#include "status_names.h"

namespace tarvikctl {

LibraryTexts library_texts() {
  char error[WD_MESSAGE_SIZE] = {};
  char info[WD_MESSAGE_SIZE] = {};
  WD_GetErrorInfoMsg(error, info);
  return {error, info};
}

BoardError::BoardError(std::string function, WD_STATUS status, LibraryTexts texts)
    : std::runtime_error(function + " failed with " + std::string(status_name(status))),
      function_(std::move(function)),
      status_(status),
      texts_(std::move(texts)) {}

void check(WD_STATUS status, const char* function) {
  if (status != WD_OK) throw BoardError(function, status, library_texts());
}

BoardSession::BoardSession() {
  const WD_STATUS status = WD_Open(&handle_);
  // Status 6 hands out a handle with the bridge open: it still has to be closed.
  open_ = status == WD_OK || status == WD_ERR_COMM_INIT;
  LibraryTexts texts = library_texts();
  if (status != WD_OK) {
    if (open_) WD_Close(handle_);
    throw BoardError("WD_Open", status, std::move(texts));
  }
  driver_version_line_ = std::move(texts.info);
}

BoardSession::~BoardSession() {
  if (open_) WD_Close(handle_);
}

void BoardSession::close() {
  open_ = false;
  check(WD_Close(handle_), "WD_Close");
}

}  // namespace tarvikctl
