#include "link/exchange.h"

#include <cstring>

#include "d2xx_api.h"
#include "link/checksum.h"
#include "link/messages.h"
#include "status_texts.h"

namespace tarvik {
namespace {

constexpr uint8_t kStartByte = 0x01;
constexpr uint8_t kBoardSaysBadChecksum = 0xF0;
constexpr uint8_t kBoardSaysUnknownCommand = 0xF1;
constexpr std::size_t kStatusByte = 2;

// A board error reply is recognised at any length, without its checksum; below three bytes
// there is no status byte to look at.
WD_STATUS boardErrorReply(const uint8_t* reply, uint32_t received) {
  if (received <= kStatusByte) return WD_OK;
  if (reply[kStatusByte] == kBoardSaysBadChecksum) {
    setErrorMessage(status::kRequestChecksumText);
    return WD_ERR_REQUEST_CHECKSUM;
  }
  if (reply[kStatusByte] == kBoardSaysUnknownCommand) {
    setErrorMessage(status::kBadCommandText);
    return WD_ERR_BAD_COMMAND;
  }
  return WD_OK;
}

}  // namespace

uint8_t* startRequest(LinkContext& link, const CommandFrame& frame) {
  uint8_t* request = link.request;
  request[1] = frame.requestLength;
  request[2] = frame.code;
  std::memset(request + kFrameOverhead, 0, frame.requestLength);
  return request + kFrameOverhead;
}

WD_STATUS exchange(LinkContext& link, const CommandFrame& frame) {
  const DriverCalls& driver = link.driver;
  uint8_t* const request = link.request;
  uint8_t* const reply = link.reply;

  // Drops whatever arrived since the last exchange, such as the late tail of an earlier reply.
  driver.purge(link.bridge, FT_PURGE_RX);
  const uint32_t expected = uint32_t{frame.replyLength} + kFrameOverhead;
  std::memset(reply, 0, expected);

  const uint32_t requestLength = frame.requestLength;
  request[0] = kStartByte;
  request[requestLength + 2] = frameChecksum(request + 1, requestLength + 1);

  uint32_t written = 0;
  FT_STATUS status = driver.write(link.bridge, request, requestLength + kFrameOverhead, &written);
  link.lastDriverStatus = status;
  if (status != FT_OK) {
    setErrorMessage(status::kWriteFailText, static_cast<int32_t>(status));
    return WD_ERR_WRITE;
  }

  uint32_t received = 0;
  status = driver.read(link.bridge, reply, expected, &received);
  link.lastDriverStatus = status;
  if (status != FT_OK) {
    setErrorMessage(status::kReadFailText, static_cast<int32_t>(status));
    return WD_ERR_READ;
  }

  const WD_STATUS boardError = boardErrorReply(reply, received);
  if (boardError != WD_OK) return boardError;
  if (received != expected) {
    setErrorMessage(status::kReadCountText, static_cast<int32_t>(received));
    setInfoMessage(status::kReadCountInfo, static_cast<int32_t>(expected));
    return WD_ERR_READ;
  }
  const std::size_t covered = std::size_t{frame.replyLength} + 1;
  if (frameChecksum(reply + 1, covered) != reply[covered + 1]) {
    setErrorMessage(status::kReplyChecksumText);
    return WD_ERR_REPLY_CHECKSUM;
  }
  return WD_OK;
}

}  // namespace tarvik
