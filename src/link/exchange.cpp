#include "link/exchange.h"

#include "link/messages.h"
#include "status_texts.h"

namespace tarvik {

WD_STATUS writeFailed(FT_STATUS status) {
  setErrorMessage(status::kWriteFailText, static_cast<int32_t>(status));
  return WD_ERR_WRITE;
}

WD_STATUS readFailed(FT_STATUS status) {
  setErrorMessage(status::kReadFailText, static_cast<int32_t>(status));
  return WD_ERR_READ;
}

WD_STATUS unexpectedReply(const uint8_t* reply, uint32_t received, uint32_t expected) {
  if (received > kStatusByte && reply[kStatusByte] == kBoardSaysBadChecksum) {
    setErrorMessage(status::kRequestChecksumText);
    return WD_ERR_REQUEST_CHECKSUM;
  }
  if (received > kStatusByte && reply[kStatusByte] == kBoardSaysUnknownCommand) {
    setErrorMessage(status::kBadCommandText);
    return WD_ERR_BAD_COMMAND;
  }
  if (received != expected) {
    setErrorMessage(status::kReadCountText, static_cast<int32_t>(received));
    setInfoMessage(status::kReadCountInfo, static_cast<int32_t>(expected));
    return WD_ERR_READ;
  }
  return WD_OK;
}

WD_STATUS replyChecksumWrong() {
  setErrorMessage(status::kReplyChecksumText);
  return WD_ERR_REPLY_CHECKSUM;
}

}  // namespace tarvik
