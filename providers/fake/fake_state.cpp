#include "fake_state.h"

#include <algorithm>
#include <cstring>

namespace fake_d2xx {

namespace {
std::mutex stateMutex;
}  // namespace

StateLock::StateLock() {
  stateMutex.lock();
}

StateLock::~StateLock() {
  stateMutex.unlock();
}

State& state() {
  static State instance;
  return instance;
}

FakeD2xxCall& logCall(uint32_t call, FT_HANDLE handle) {
  FakeD2xxCall record;
  std::memset(&record, 0, sizeof record);
  record.call = call;
  record.handle = reinterpret_cast<uintptr_t>(handle);
  return state().log.emplace_back(record);
}

FT_STATUS forcedStatus(uint32_t call) {
  State& s = state();
  auto& queued = s.queuedStatus[call];
  if (!queued.empty()) {
    FT_STATUS status = queued.front();
    queued.pop_front();
    return status;
  }
  return s.persistentStatus[call];
}

FT_STATUS admit(uint32_t call, FT_HANDLE handle) {
  FT_STATUS forced = forcedStatus(call);
  if (forced != FT_OK) return forced;
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0 || value != state().openHandle) return FT_INVALID_HANDLE;
  return FT_OK;
}

uint32_t reportedCount(uint32_t call, uint32_t moved) {
  auto& misreported = state().misreportedCount[call];
  uint32_t count = misreported.value_or(moved);
  misreported.reset();
  return count;
}

void logData(FakeD2xxCall& record, const uint8_t* bytes, uint32_t length) {
  record.dataLength = length;
  std::memcpy(record.data, bytes, std::min<size_t>(length, sizeof record.data));
}

}  // namespace fake_d2xx
