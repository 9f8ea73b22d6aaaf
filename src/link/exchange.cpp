#include "link/exchange.h"

#include <cstring>

#include "d2xx_api.h"
#include "link/checksum.h"
#include "link/connection.h"
#include "link/messages.h"

namespace tarvik {
namespace {

constexpr uint8_t kStartByte = 0x01;
constexpr uint8_t kBoardSaysBadChecksum = 0xF0;
constexpr uint8_t kBoardSaysUnknownCommand = 0xF1;
constexpr std::size_t kStatusByte = 2;
constexpr std::size_t kFrameOverhead = 3;

uint8_t requestBuffer[kFrameBufferSize];
uint8_t replyBuffer[kFrameBufferSize];

// A board error reply is recognised at any length, without its checksum; below three bytes
// there is no status byte to look at.
WD_STATUS boardErrorReply(uint32_t received) {
  if (received <= kStatusByte) return WD_OK;
  if (replyBuffer[kStatusByte] == kBoardSaysBadChecksum) {
    setErrorMessage("WD board says our CSum was Invalid");
    return WD_ERR_REQUEST_CHECKSUM;
  }
  if (replyBuffer[kStatusByte] == kBoardSaysUnknownCommand) {
    setErrorMessage("Invalid command - WD may need newer firmware");
    return WD_ERR_BAD_COMMAND;
  }
  return WD_OK;
}

}  // namespace

void clearRequest() {
  std::memset(requestBuffer, 0, sizeof requestBuffer);
}

uint8_t* startRequest(const CommandFrame& frame) {
  requestBuffer[1] = frame.requestLength;
  requestBuffer[2] = frame.code;
  return requestBuffer + kFrameOverhead;
}

const uint8_t* replyData() {
  return replyBuffer + kFrameOverhead;
}

WD_STATUS TarvikBuffTxRX(int32_t replyLen) {
  const FT_HANDLE ftHandle = driverHandle();

  // Drops whatever arrived since the last exchange, such as the late tail of an earlier reply.
  FT_Purge(ftHandle, FT_PURGE_RX);
  std::memset(replyBuffer, 0, sizeof replyBuffer);

  const uint32_t requestLength = requestBuffer[1];
  requestBuffer[0] = kStartByte;
  requestBuffer[requestLength + 2] = frameChecksum(requestBuffer + 1, requestLength + 1);

  uint32_t written = 0;
  FT_STATUS status = FT_Write(ftHandle, requestBuffer, requestLength + kFrameOverhead, &written);
  recordDriverStatus(status);
  if (status != FT_OK) {
    setErrorMessage("WD Write Fail - Extended FT Code = %d", static_cast<int32_t>(status));
    return WD_ERR_WRITE;
  }

  const uint32_t expected = static_cast<uint32_t>(replyLen) + kFrameOverhead;
  uint32_t received = 0;
  status = FT_Read(ftHandle, replyBuffer, expected, &received);
  recordDriverStatus(status);
  if (status != FT_OK) {
    setErrorMessage("WD Read Fail - Extended FT Code = %d", static_cast<int32_t>(status));
    return WD_ERR_READ;
  }

  const WD_STATUS boardError = boardErrorReply(received);
  if (boardError != WD_OK) return boardError;
  if (received != expected) {
    setErrorMessage("WD Read Count Fail - RxCount = %d", static_cast<int32_t>(received));
    setInfoMessage("Bytes read should be = %d", static_cast<int32_t>(expected));
    return WD_ERR_READ;
  }
  const auto covered = static_cast<std::size_t>(replyLen) + 1;
  if (frameChecksum(replyBuffer + 1, covered) != replyBuffer[covered + 1]) {
    setErrorMessage("** ERROR ** in TarvikBuffTxRX() - CheckSum Error\n");
    return WD_ERR_REPLY_CHECKSUM;
  }
  return WD_OK;
}

}  // namespace tarvik
