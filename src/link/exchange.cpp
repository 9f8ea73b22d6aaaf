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

WD_STATUS unexpected_reply(LinkContext& link, uint32_t received, uint32_t expected) {
  const uint8_t* const reply = link.reply;
  if (received > kStatusByte && reply[kStatusByte] == kBoardSaysBadChecksum) {
    set_error_message(status::kRequestChecksumText);
    return WD_ERR_REQUEST_CHECKSUM;
  }
  if (received > kStatusByte && reply[kStatusByte] == kBoardSaysUnknownCommand) {
    set_error_message(status::kBadCommandText);
    return WD_ERR_BAD_COMMAND;
  }
  if (received != expected) {
    link.reply_may_still_come = true;
    set_error_message(status::kReadCountText, static_cast<int32_t>(received));
    set_info_message(status::kReadCountInfo, static_cast<int32_t>(expected));
    return WD_ERR_READ;
  }
  return WD_OK;
}

void let_line_fall_quiet(LinkContext& link) {
  const DriverCalls& driver = link.driver;
  // A read now waits kQuietMs in all, or less with a full buffer: one that brings nothing has
  // found the line quiet that long.
  link.last_driver_status = driver.set_timeouts(link.bridge, kQuietMs, kLineTimeoutMs);
  if (link.last_driver_status == FT_OK) {
    for (int read = 0; read < kMostQuietReads; ++read) {
      uint32_t received = 0;
      if (driver.read(link.bridge, link.reply, kFrameBufferSize, &received) != FT_OK || received == 0) break;
    }
  }
  link.last_driver_status = driver.set_timeouts(link.bridge, kLineTimeoutMs, kLineTimeoutMs);
  // Until the line has its own time-out back, each exchange tries again.
  link.reply_may_still_come = link.last_driver_status != FT_OK;
}

WD_STATUS reply_checksum_wrong() {
  set_error_message(status::kReplyChecksumText);
  return WD_ERR_REPLY_CHECKSUM;
}

}  // namespace tarvik
