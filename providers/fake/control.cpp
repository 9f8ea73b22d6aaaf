// The control functions of fake_d2xx.h.
#include <cstring>

#include "fake_d2xx.h"
#include "fake_state.h"

using tarvik::fake::state;

namespace {

// FAKE_D2XX_CALL_COUNT closes the enum, so it equals the number of calls and the size of the
// per-call arrays. The setters test this before indexing them and ignore a number out of range.
bool is_call(uint32_t call) {
  return call < FAKE_D2XX_CALL_COUNT;
}

}  // namespace

extern "C" {

FAKE_D2XX_API void fake_d2xx_reset(void) {
  const tarvik::fake::StateLock lock;
  // The mutex lives outside State, so replacing the whole object does not disturb the lock held
  // here.
  state() = tarvik::fake::State{};
}

FAKE_D2XX_API void fake_d2xx_clear_log(void) {
  const tarvik::fake::StateLock lock;
  state().log.clear();
}

FAKE_D2XX_API void fake_d2xx_set_library_version(uint32_t version) {
  const tarvik::fake::StateLock lock;
  state().library_version = version;
}

FAKE_D2XX_API void fake_d2xx_set_description(const char* description) {
  const tarvik::fake::StateLock lock;
  // Null has to be told apart first, as a std::string cannot be built from it. An empty string
  // still means an attached board.
  if (description == nullptr)
    state().description.reset();
  else
    state().description = std::string(description);
}

FAKE_D2XX_API void fake_d2xx_set_next_handle(uintptr_t handle) {
  const tarvik::fake::StateLock lock;
  state().next_handle = handle;
}

FAKE_D2XX_API uintptr_t fake_d2xx_open_handle(void) {
  const tarvik::fake::StateLock lock;
  return state().open_handle;
}

FAKE_D2XX_API void fake_d2xx_set_status(uint32_t call, uint32_t status) {
  const tarvik::fake::StateLock lock;
  if (is_call(call)) state().persistent_status[call] = status;
}

FAKE_D2XX_API void fake_d2xx_fail_next(uint32_t call, uint32_t status) {
  const tarvik::fake::StateLock lock;
  // Queueing FT_OK and then an error for FT_Read lets the first read through and fails the second;
  // the third follows the persistent status again.
  if (is_call(call)) state().queued_status[call].push_back(status);
}

FAKE_D2XX_API void fake_d2xx_misreport_next_count(uint32_t call, uint32_t count) {
  const tarvik::fake::StateLock lock;
  // Only these two calls report a count. One value is held per call, so setting it again before it
  // is used replaces it, and 0 is a real count, not "off".
  if (call == FAKE_D2XX_WRITE || call == FAKE_D2XX_READ) state().misreported_count[call] = count;
}

FAKE_D2XX_API void fake_d2xx_queue_reply(const uint8_t* bytes, uint32_t length) {
  const tarvik::fake::StateLock lock;
  // Null with length 0 queues an empty reply. It uses up one write, which then gets no bytes and
  // no command reply either.
  if (bytes == nullptr && length != 0) return;
  state().scripted_replies.emplace_back(bytes, bytes + length);
}

FAKE_D2XX_API void fake_d2xx_set_command_reply(uint8_t code, const uint8_t* bytes, uint32_t length) {
  const tarvik::fake::StateLock lock;
  // Null removes the reply whatever the length. A non-null pointer with length 0 instead stores an
  // empty one.
  if (bytes == nullptr)
    state().command_replies.erase(code);
  else
    state().command_replies[code].assign(bytes, bytes + length);
}

FAKE_D2XX_API void fake_d2xx_inject_received(const uint8_t* bytes, uint32_t length) {
  const tarvik::fake::StateLock lock;
  if (bytes == nullptr) return;
  // Needs no open handle, but FT_OpenEx empties the queue, so bytes meant for a session have to be
  // injected after its open.
  state().received.insert(state().received.end(), bytes, bytes + length);
}

FAKE_D2XX_API uint32_t fake_d2xx_received_pending(void) {
  const tarvik::fake::StateLock lock;
  return static_cast<uint32_t>(state().received.size());
}

FAKE_D2XX_API void fake_d2xx_set_read_chunk(uint32_t max_bytes) {
  const tarvik::fake::StateLock lock;
  state().read_chunk = max_bytes;
}

FAKE_D2XX_API void fake_d2xx_queue_late_reply(const uint8_t* bytes, uint32_t length) {
  const tarvik::fake::StateLock lock;
  if (bytes == nullptr && length != 0) return;
  state().late_replies.emplace_back(bytes, bytes + length);
}

FAKE_D2XX_API void fake_d2xx_set_read_delay(uint32_t ms) {
  const tarvik::fake::StateLock lock;
  state().read_delay_ms = ms;
}

FAKE_D2XX_API uint32_t fake_d2xx_call_count(void) {
  const tarvik::fake::StateLock lock;
  return static_cast<uint32_t>(state().log.size());
}

FAKE_D2XX_API int32_t fake_d2xx_get_call(uint32_t index, FakeD2xxCall* record) {
  const tarvik::fake::StateLock lock;
  const auto& log = state().log;
  if (record == nullptr || index >= log.size()) return 0;
  // The caller gets a copy, which stays valid when the log grows or is cleared.
  std::memcpy(record, &log[index], sizeof *record);
  return 1;
}

FAKE_D2XX_API const char* fake_d2xx_call_name(uint32_t call) {
  const tarvik::fake::StateLock lock;
  // The order must follow the enum in fake_d2xx.h, since the call number is the index. The strings
  // are static, so the returned pointer outlives the lock.
  static const char* const names[FAKE_D2XX_CALL_COUNT] = {
      "FT_GetLibraryVersion",      "FT_OpenEx",         "FT_Close",  "FT_Purge",  "FT_SetBaudRate", "FT_SetTimeouts",
      "FT_SetDataCharacteristics", "FT_SetFlowControl", "FT_SetRts", "FT_ClrRts", "FT_Write",       "FT_Read",
      "FT_SetLatencyTimer"};
  return is_call(call) ? names[call] : "?";
}

}  // extern "C"
