// The D2XX calls over the fake bridge. Each logs itself, then either fails as forced or acts.
#include <algorithm>
#include <cstring>

#include "d2xx_api.h"
#include "fake_state.h"

using fake_d2xx::admit;
using fake_d2xx::logCall;
using fake_d2xx::state;

namespace {

// Default handles look nothing like small integers or each other, and are never null.
constexpr uintptr_t kFirstHandle = 0x7A100;
constexpr uintptr_t kHandleStep = 0x100;
// Where a request frame carries its command code: 01 N code ...
constexpr uint32_t kCommandByte = 2;

FT_STATUS finish(FakeD2xxCall& record, FT_STATUS status) {
  record.status = status;
  return status;
}

// A call that only takes a handle and, when admitted, changes nothing the log does not show.
FT_STATUS settingCall(uint32_t call, FT_HANDLE handle, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0) {
  FakeD2xxCall& record = logCall(call, handle);
  record.args[0] = a0;
  record.args[1] = a1;
  record.args[2] = a2;
  return finish(record, admit(call, handle));
}

void copyDescription(FakeD2xxCall& record, const char* text) {
  size_t length = 0;
  while (length + 1 < sizeof record.description && text[length] != '\0') ++length;
  std::memcpy(record.description, text, length);
}

uintptr_t handOutHandle() {
  auto& s = state();
  uintptr_t value = s.nextHandle != 0 ? s.nextHandle : kFirstHandle + kHandleStep * s.opens;
  s.nextHandle = 0;
  ++s.opens;
  return value;
}

}  // namespace

extern "C" {

D2XX_EXPORT FT_STATUS D2XX_CALL FT_GetLibraryVersion(uint32_t* version) {
  const fake_d2xx::StateLock lock;
  FakeD2xxCall& record = logCall(FAKE_D2XX_GET_LIBRARY_VERSION, nullptr);
  FT_STATUS forced = fake_d2xx::forcedStatus(FAKE_D2XX_GET_LIBRARY_VERSION);
  if (forced != FT_OK) return finish(record, forced);
  if (version == nullptr) return finish(record, FT_INVALID_PARAMETER);
  *version = state().libraryVersion;
  record.args[0] = *version;
  return finish(record, FT_OK);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_OpenEx(void* arg, uint32_t flags, FT_HANDLE* handle) {
  const fake_d2xx::StateLock lock;
  FakeD2xxCall& record = logCall(FAKE_D2XX_OPEN_EX, nullptr);
  record.args[0] = flags;
  bool byString = flags == FT_OPEN_BY_DESCRIPTION || flags == FT_OPEN_BY_SERIAL_NUMBER;
  if (byString && arg != nullptr) copyDescription(record, static_cast<const char*>(arg));

  FT_STATUS forced = fake_d2xx::forcedStatus(FAKE_D2XX_OPEN_EX);
  if (forced != FT_OK) return finish(record, forced);
  if (handle == nullptr || arg == nullptr) return finish(record, FT_INVALID_PARAMETER);

  auto& s = state();
  // Compared in full, not through the logged copy, so a long near-miss is no match.
  bool matches =
      flags == FT_OPEN_BY_DESCRIPTION && s.description.has_value() && *s.description == static_cast<const char*>(arg);
  if (!matches) return finish(record, FT_DEVICE_NOT_FOUND);
  if (s.openHandle != 0) return finish(record, FT_DEVICE_NOT_OPENED);

  s.openHandle = handOutHandle();
  s.received.clear();
  *handle = reinterpret_cast<FT_HANDLE>(s.openHandle);
  record.handle = s.openHandle;
  return finish(record, FT_OK);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_Close(FT_HANDLE handle) {
  const fake_d2xx::StateLock lock;
  FakeD2xxCall& record = logCall(FAKE_D2XX_CLOSE, handle);
  FT_STATUS status = admit(FAKE_D2XX_CLOSE, handle);
  if (status == FT_OK) state().openHandle = 0;
  return finish(record, status);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_Purge(FT_HANDLE handle, uint32_t mask) {
  const fake_d2xx::StateLock lock;
  FakeD2xxCall& record = logCall(FAKE_D2XX_PURGE, handle);
  record.args[0] = mask;
  FT_STATUS status = admit(FAKE_D2XX_PURGE, handle);
  // The transmit side holds nothing: every write reaches the board at once.
  if (status == FT_OK && (mask & FT_PURGE_RX) != 0) state().received.clear();
  return finish(record, status);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetBaudRate(FT_HANDLE handle, uint32_t baudRate) {
  const fake_d2xx::StateLock lock;
  return settingCall(FAKE_D2XX_SET_BAUD_RATE, handle, baudRate);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetTimeouts(FT_HANDLE handle, uint32_t readTimeoutMs, uint32_t writeTimeoutMs) {
  const fake_d2xx::StateLock lock;
  return settingCall(FAKE_D2XX_SET_TIMEOUTS, handle, readTimeoutMs, writeTimeoutMs);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits,
                                                          uint8_t parity) {
  const fake_d2xx::StateLock lock;
  return settingCall(FAKE_D2XX_SET_DATA_CHARACTERISTICS, handle, wordLength, stopBits, parity);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon, uint8_t xoff) {
  const fake_d2xx::StateLock lock;
  return settingCall(FAKE_D2XX_SET_FLOW_CONTROL, handle, flowControl, xon, xoff);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetRts(FT_HANDLE handle) {
  const fake_d2xx::StateLock lock;
  return settingCall(FAKE_D2XX_SET_RTS, handle);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetLatencyTimer(FT_HANDLE handle, uint8_t latencyMs) {
  const fake_d2xx::StateLock lock;
  return settingCall(FAKE_D2XX_SET_LATENCY_TIMER, handle, latencyMs);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_ClrRts(FT_HANDLE handle) {
  const fake_d2xx::StateLock lock;
  return settingCall(FAKE_D2XX_CLR_RTS, handle);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_Write(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* written) {
  const fake_d2xx::StateLock lock;
  FakeD2xxCall& record = logCall(FAKE_D2XX_WRITE, handle);
  record.args[0] = length;
  // The bytes are an argument: logged whether or not the write goes through.
  if (buffer != nullptr) fake_d2xx::logData(record, static_cast<const uint8_t*>(buffer), length);
  FT_STATUS status = admit(FAKE_D2XX_WRITE, handle);
  if (status != FT_OK) return finish(record, status);
  if (buffer == nullptr || written == nullptr) return finish(record, FT_INVALID_PARAMETER);

  auto& s = state();
  if (!s.scriptedReplies.empty()) {
    const auto& reply = s.scriptedReplies.front();
    s.received.insert(s.received.end(), reply.begin(), reply.end());
    s.scriptedReplies.pop_front();
  } else if (length > kCommandByte) {
    const auto reply = s.commandReplies.find(static_cast<const uint8_t*>(buffer)[kCommandByte]);
    if (reply != s.commandReplies.end())
      s.received.insert(s.received.end(), reply->second.begin(), reply->second.end());
  }
  *written = record.reportedCount = fake_d2xx::reportedCount(FAKE_D2XX_WRITE, length);
  return finish(record, FT_OK);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_Read(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* received) {
  const fake_d2xx::StateLock lock;
  FakeD2xxCall& record = logCall(FAKE_D2XX_READ, handle);
  record.args[0] = length;
  FT_STATUS status = admit(FAKE_D2XX_READ, handle);
  if (status != FT_OK) return finish(record, status);
  if (buffer == nullptr || received == nullptr) return finish(record, FT_INVALID_PARAMETER);

  auto& s = state();
  size_t count = std::min<size_t>(length, s.received.size());
  if (s.readChunk != 0) count = std::min<size_t>(count, s.readChunk);
  auto* out = static_cast<uint8_t*>(buffer);
  std::copy_n(s.received.begin(), count, out);
  s.received.erase(s.received.begin(), s.received.begin() + static_cast<std::ptrdiff_t>(count));

  auto moved = static_cast<uint32_t>(count);
  fake_d2xx::logData(record, out, moved);
  *received = record.reportedCount = fake_d2xx::reportedCount(FAKE_D2XX_READ, moved);
  return finish(record, FT_OK);
}

}  // extern "C"
