/*
 * Turns each way an exchange can fail into a status and its texts, keeping the driver's own status
 * number in the text for a failed write or read.
 */
#include "link/exchange.h"

#include "link/messages.h"
#include "status_texts.h"

namespace tarvik {

WD_STATUS write_failed(FT_STATUS status) {
  set_error_message(status::kWriteFailText, static_cast<int32_t>(status));
  return WD_ERR_WRITE;
}

WD_STATUS read_failed(FT_STATUS status) {
  set_error_message(status::kReadFailText, static_cast<int32_t>(status));
  return WD_ERR_READ;
}

// The board's error codes are tested before the length, since an error reply may be short: 3 bytes
// ending in F0 where 6 were expected give WD_ERR_REQUEST_CHECKSUM, not WD_ERR_READ.
WD_STATUS unexpected_reply(const uint8_t* reply, uint32_t received, uint32_t expected) {
  if (received > kStatusByte && reply[kStatusByte] == kBoardSaysBadChecksum) {
    set_error_message(status::kRequestChecksumText);
    return WD_ERR_REQUEST_CHECKSUM;
  }
  if (received > kStatusByte && reply[kStatusByte] == kBoardSaysUnknownCommand) {
    set_error_message(status::kBadCommandText);
    return WD_ERR_BAD_COMMAND;
  }
  if (received != expected) {
    set_error_message(status::kReadCountText, static_cast<int32_t>(received));
    set_info_message(status::kReadCountInfo, static_cast<int32_t>(expected));
    return WD_ERR_READ;
  }
  return WD_OK;
}

WD_STATUS reply_checksum_wrong() {
  set_error_message(status::kReplyChecksumText);
  return WD_ERR_REPLY_CHECKSUM;
}

}  // namespace tarvik
