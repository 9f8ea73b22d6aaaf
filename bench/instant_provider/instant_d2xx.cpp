// A D2XX provider whose board answers at once: each FT_Write of a request frame queues the
// full, valid reply for its command code, and the next FT_Read hands it over without waiting.
// With the line and the kernel taken away, what a benchmark measures is the library alone.
//
// No allocation, no lock, no system call: one process, one thread, one board.
#include "instant_d2xx.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "canned_reply.h"
#include "d2xx_api.h"

namespace {

uint8_t board;  // its address is the handle
uint8_t pending[tarvik::bench::kLongestReply];
std::size_t pendingLength = 0;
uint64_t requests = 0;
uint8_t replyLengths[256];  // R by command code, as the benchmark program tells it

void queueReply(uint8_t code) {
  pendingLength = tarvik::bench::cannedReply(replyLengths[code], pending);
}

bool isBoard(FT_HANDLE handle) {
  return handle == &board;
}

}  // namespace

extern "C" {

FT_STATUS D2XX_CALL FT_GetLibraryVersion(uint32_t* version) {
  *version = 0x00030118;
  return FT_OK;
}

FT_STATUS D2XX_CALL FT_OpenEx(void* /*arg*/, uint32_t /*flags*/, FT_HANDLE* handle) {
  *handle = &board;
  pendingLength = 0;
  return FT_OK;
}

FT_STATUS D2XX_CALL FT_Close(FT_HANDLE handle) {
  return isBoard(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS D2XX_CALL FT_Purge(FT_HANDLE handle, uint32_t mask) {
  if (!isBoard(handle)) return FT_INVALID_HANDLE;
  if (mask & FT_PURGE_RX) pendingLength = 0;
  return FT_OK;
}

FT_STATUS D2XX_CALL FT_SetBaudRate(FT_HANDLE handle, uint32_t /*baudRate*/) {
  return isBoard(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS D2XX_CALL FT_SetTimeouts(FT_HANDLE handle, uint32_t /*readTimeoutMs*/, uint32_t /*writeTimeoutMs*/) {
  return isBoard(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS D2XX_CALL FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t /*wordLength*/, uint8_t /*stopBits*/,
                                              uint8_t /*parity*/) {
  return isBoard(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS D2XX_CALL FT_SetFlowControl(FT_HANDLE handle, uint16_t /*flowControl*/, uint8_t /*xon*/, uint8_t /*xoff*/) {
  return isBoard(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS D2XX_CALL FT_SetRts(FT_HANDLE handle) {
  return isBoard(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS D2XX_CALL FT_ClrRts(FT_HANDLE handle) {
  return isBoard(handle) ? FT_OK : FT_INVALID_HANDLE;
}

// Byte 2 of a request frame is its command code; a frame too short to have one gets no reply.
FT_STATUS D2XX_CALL FT_Write(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* written) {
  if (!isBoard(handle)) return FT_INVALID_HANDLE;
  ++requests;
  if (length >= 4) queueReply(static_cast<const uint8_t*>(buffer)[2]);
  *written = length;
  return FT_OK;
}

FT_STATUS D2XX_CALL FT_Read(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* received) {
  if (!isBoard(handle)) return FT_INVALID_HANDLE;
  const std::size_t count = length < pendingLength ? length : pendingLength;
  std::memcpy(buffer, pending, count);
  pendingLength = 0;
  *received = static_cast<uint32_t>(count);
  return FT_OK;
}

uint64_t instant_d2xx_requests(void) {
  return requests;
}

void instant_d2xx_set_reply_length(uint8_t code, uint8_t replyLength) {
  replyLengths[code] = replyLength;
}

}  // extern "C"
