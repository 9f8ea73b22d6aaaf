/*
 * Holds the single State behind the fake's D2XX calls and control functions, and the mutex that
 * guards it. The helpers do not lock: the exported function does so first, with a StateLock. A
 * D2XX call then logs itself, asks admit or forced_status whether to go on, and changes the state
 * only if it may.
 */
#include "fake_state.h"

#include <algorithm>
#include <cstring>

namespace tarvik::fake {

namespace {
std::mutex state_mutex;
}  // namespace

StateLock::StateLock() {
  state_mutex.lock();
}

StateLock::~StateLock() {
  state_mutex.unlock();
}

State& state() {
  static State instance;
  return instance;
}

FakeD2xxCall& log_call(uint32_t call, FT_HANDLE handle) {
  FakeD2xxCall record;
  std::memset(&record, 0, sizeof record);
  record.call = call;
  record.handle = reinterpret_cast<uintptr_t>(handle);
  return state().log.emplace_back(record);
}

FT_STATUS forced_status(uint32_t call) {
  State& s = state();
  auto& queued = s.queued_status[call];
  // A queued FT_OK is returned from here too, which lets one call through despite a persistent
  // error.
  if (!queued.empty()) {
    FT_STATUS status = queued.front();
    queued.pop_front();
    return status;
  }
  return s.persistent_status[call];
}

FT_STATUS admit(uint32_t call, FT_HANDLE handle) {
  FT_STATUS forced = forced_status(call);
  if (forced != FT_OK) return forced;
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  // The test for 0 is needed because open_handle is also 0 while the bridge is closed, and a null
  // handle would match it.
  if (value == 0 || value != state().open_handle) return FT_INVALID_HANDLE;
  return FT_OK;
}

uint32_t reported_count(uint32_t call, uint32_t moved) {
  auto& misreported = state().misreported_count[call];
  uint32_t count = misreported.value_or(moved);
  misreported.reset();
  return count;
}

void log_data(FakeD2xxCall& record, const uint8_t* bytes, uint32_t length) {
  record.data_length = length;
  // For 300 bytes, data_length says 300 while data holds the first 256.
  std::memcpy(record.data, bytes, std::min<size_t>(length, sizeof record.data));
}

}  // namespace tarvik::fake
