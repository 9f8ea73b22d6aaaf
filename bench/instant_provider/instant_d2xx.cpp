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
std::size_t pending_length = 0;
uint64_t requests = 0;
uint8_t reply_lengths[256];  // R by command code, as the benchmark program tells it

void queue_reply(uint8_t code) {
  pending_length = tarvik::bench::canned_reply(reply_lengths[code], pending);
}

bool is_board(FT_HANDLE handle) {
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
  pending_length = 0;
  return FT_OK;
}

FT_STATUS D2XX_CALL FT_Close(FT_HANDLE handle) {
  return is_board(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS D2XX_CALL FT_Purge(FT_HANDLE handle, uint32_t mask) {
  if (!is_board(handle)) return FT_INVALID_HANDLE;
  if (mask & FT_PURGE_RX) pending_length = 0;
  return FT_OK;
}

FT_STATUS D2XX_CALL FT_SetBaudRate(FT_HANDLE handle, uint32_t /*baudRate*/) {
  return is_board(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS D2XX_CALL FT_SetTimeouts(FT_HANDLE handle, uint32_t /*readTimeoutMs*/, uint32_t /*writeTimeoutMs*/) {
  return is_board(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS D2XX_CALL FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t /*wordLength*/, uint8_t /*stopBits*/,
                                              uint8_t /*parity*/) {
  return is_board(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS D2XX_CALL FT_SetFlowControl(FT_HANDLE handle, uint16_t /*flowControl*/, uint8_t /*xon*/, uint8_t /*xoff*/) {
  return is_board(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS D2XX_CALL FT_SetRts(FT_HANDLE handle) {
  return is_board(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS D2XX_CALL FT_ClrRts(FT_HANDLE handle) {
  return is_board(handle) ? FT_OK : FT_INVALID_HANDLE;
}

// Byte 2 of a request frame is its command code; a frame too short to have one gets no reply.
FT_STATUS D2XX_CALL FT_Write(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* written) {
  if (!is_board(handle)) return FT_INVALID_HANDLE;
  ++requests;
  if (length >= 4) queue_reply(static_cast<const uint8_t*>(buffer)[2]);
  *written = length;
  return FT_OK;
}

FT_STATUS D2XX_CALL FT_Read(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* received) {
  if (!is_board(handle)) return FT_INVALID_HANDLE;
  const std::size_t count = length < pending_length ? length : pending_length;
  std::memcpy(buffer, pending, count);
  pending_length = 0;
  *received = static_cast<uint32_t>(count);
  return FT_OK;
}

uint64_t instant_d2xx_requests(void) {
  return requests;
}

void instant_d2xx_set_reply_length(uint8_t code, uint8_t reply_length) {
  reply_lengths[code] = reply_length;
}

}  // extern "C"
