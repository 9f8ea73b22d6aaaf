// The control functions of fake_d2xx.h.
#include <cstring>

#include "fake_d2xx.h"
#include "fake_state.h"

using fake_d2xx::state;

namespace {

bool isCall(uint32_t call) {
  return call < FAKE_D2XX_CALL_COUNT;
}

}  // namespace

extern "C" {

FAKE_D2XX_API void fake_d2xx_reset(void) {
  const fake_d2xx::StateLock lock;
  state() = fake_d2xx::State{};
}

FAKE_D2XX_API void fake_d2xx_clear_log(void) {
  const fake_d2xx::StateLock lock;
  state().log.clear();
}

FAKE_D2XX_API void fake_d2xx_set_library_version(uint32_t version) {
  const fake_d2xx::StateLock lock;
  state().libraryVersion = version;
}

FAKE_D2XX_API void fake_d2xx_set_description(const char* description) {
  const fake_d2xx::StateLock lock;
  if (description == nullptr)
    state().description.reset();
  else
    state().description = std::string(description);
}

FAKE_D2XX_API void fake_d2xx_set_next_handle(uintptr_t handle) {
  const fake_d2xx::StateLock lock;
  state().nextHandle = handle;
}

FAKE_D2XX_API uintptr_t fake_d2xx_open_handle(void) {
  const fake_d2xx::StateLock lock;
  return state().openHandle;
}

FAKE_D2XX_API void fake_d2xx_set_status(uint32_t call, uint32_t status) {
  const fake_d2xx::StateLock lock;
  if (isCall(call)) state().persistentStatus[call] = status;
}

FAKE_D2XX_API void fake_d2xx_fail_next(uint32_t call, uint32_t status) {
  const fake_d2xx::StateLock lock;
  if (isCall(call)) state().queuedStatus[call].push_back(status);
}

FAKE_D2XX_API void fake_d2xx_misreport_next_count(uint32_t call, uint32_t count) {
  const fake_d2xx::StateLock lock;
  if (call == FAKE_D2XX_WRITE || call == FAKE_D2XX_READ) state().misreportedCount[call] = count;
}

FAKE_D2XX_API void fake_d2xx_queue_reply(const uint8_t* bytes, uint32_t length) {
  const fake_d2xx::StateLock lock;
  if (bytes == nullptr && length != 0) return;
  state().scriptedReplies.emplace_back(bytes, bytes + length);
}

FAKE_D2XX_API void fake_d2xx_set_command_reply(uint8_t code, const uint8_t* bytes, uint32_t length) {
  const fake_d2xx::StateLock lock;
  if (bytes == nullptr)
    state().commandReplies.erase(code);
  else
    state().commandReplies[code].assign(bytes, bytes + length);
}

FAKE_D2XX_API void fake_d2xx_inject_received(const uint8_t* bytes, uint32_t length) {
  const fake_d2xx::StateLock lock;
  if (bytes == nullptr) return;
  state().received.insert(state().received.end(), bytes, bytes + length);
}

FAKE_D2XX_API uint32_t fake_d2xx_received_pending(void) {
  const fake_d2xx::StateLock lock;
  return static_cast<uint32_t>(state().received.size());
}

FAKE_D2XX_API void fake_d2xx_set_read_chunk(uint32_t maxBytes) {
  const fake_d2xx::StateLock lock;
  state().readChunk = maxBytes;
}

FAKE_D2XX_API uint32_t fake_d2xx_call_count(void) {
  const fake_d2xx::StateLock lock;
  return static_cast<uint32_t>(state().log.size());
}

FAKE_D2XX_API int32_t fake_d2xx_get_call(uint32_t index, FakeD2xxCall* record) {
  const fake_d2xx::StateLock lock;
  const auto& log = state().log;
  if (record == nullptr || index >= log.size()) return 0;
  std::memcpy(record, &log[index], sizeof *record);
  return 1;
}

FAKE_D2XX_API const char* fake_d2xx_call_name(uint32_t call) {
  const fake_d2xx::StateLock lock;
  static const char* const names[FAKE_D2XX_CALL_COUNT] = {
      "FT_GetLibraryVersion",      "FT_OpenEx",         "FT_Close",  "FT_Purge",  "FT_SetBaudRate", "FT_SetTimeouts",
      "FT_SetDataCharacteristics", "FT_SetFlowControl", "FT_SetRts", "FT_ClrRts", "FT_Write",       "FT_Read",
      "FT_SetLatencyTimer"};
  return isCall(call) ? names[call] : "?";
}

}  // extern "C"
