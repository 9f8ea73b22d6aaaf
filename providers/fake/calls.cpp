// The D2XX calls over the fake bridge. Each logs itself, then either fails as forced or acts.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "d2xx_api.h"
#include "fake_state.h"

using tarvik::fake::admit;
using tarvik::fake::log_call;
using tarvik::fake::state;

namespace {

// Default handles look nothing like small integers or each other, and are never null.
constexpr uintptr_t kFirstHandle = 0x7A100;
// Added once per earlier open: with opens at 0, 1 and 2 the default handles are 0x7A100, 0x7A200
// and 0x7A300, so a handle kept from a closed connection differs from the next default one.
constexpr uintptr_t kHandleStep = 0x100;
// Where a request frame carries its command code: 01 N code ...
constexpr uint32_t kCommandByte = 2;

// Each call returns through here, so the status in the log is the one the caller got. The record
// is a reference into the log: use it only while the state lock is held.
FT_STATUS finish(FakeD2xxCall& record, FT_STATUS status) {
  record.status = status;
  return status;
}

// A call that only takes a handle and, when admitted, changes nothing the log does not show.
FT_STATUS setting_call(uint32_t call, FT_HANDLE handle, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0) {
  // The arguments go into the record before admit() decides, so a refused call still shows what it
  // was asked to set. The caller must already hold the state lock.
  FakeD2xxCall& record = log_call(call, handle);
  record.args[0] = a0;
  record.args[1] = a1;
  record.args[2] = a2;
  return finish(record, admit(call, handle));
}

// Cuts the text to one character less than the field and writes no terminator itself: the last
// byte is never touched, so the field has to be zeroed beforehand for the text to end properly.
void copy_description(FakeD2xxCall& record, const char* text) {
  size_t length = 0;
  while (length + 1 < sizeof record.description && text[length] != '\0') ++length;
  std::memcpy(record.description, text, length);
}

// A scripted next_handle serves one open and is then zeroed, which brings the defaults back. It
// still counts as an open: a default, a scripted and another default handle give 0x7A100, the
// scripted value, then 0x7A300.
uintptr_t hand_out_handle() {
  auto& s = state();
  uintptr_t value = s.next_handle != 0 ? s.next_handle : kFirstHandle + kHandleStep * s.opens;
  s.next_handle = 0;
  ++s.opens;
  return value;
}

// Outside the fake's lock, so that a test's threads may script it meanwhile.
void wait_read_delay() {
  uint32_t delay_ms = 0;
  {
    const tarvik::fake::StateLock lock;
    delay_ms = state().read_delay_ms;
  }
  if (delay_ms != 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
}

}  // namespace

extern "C" {

D2XX_EXPORT FT_STATUS D2XX_CALL FT_GetLibraryVersion(uint32_t* version) {
  const tarvik::fake::StateLock lock;
  FakeD2xxCall& record = log_call(FAKE_D2XX_GET_LIBRARY_VERSION, nullptr);
  // A forced failure comes before the argument check, so it wins even over a null pointer, and the
  // output stays unwritten.
  FT_STATUS forced = tarvik::fake::forced_status(FAKE_D2XX_GET_LIBRARY_VERSION);
  if (forced != FT_OK) return finish(record, forced);
  if (version == nullptr) return finish(record, FT_INVALID_PARAMETER);
  *version = state().library_version;
  record.args[0] = *version;
  return finish(record, FT_OK);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_OpenEx(void* arg, uint32_t flags, FT_HANDLE* handle) {
  const tarvik::fake::StateLock lock;
  FakeD2xxCall& record = log_call(FAKE_D2XX_OPEN_EX, nullptr);
  record.args[0] = flags;
  // Only these two flags make arg a C string. With others, such as opening by location, it is a
  // number in a pointer's place and must not be read as text.
  bool by_string = flags == FT_OPEN_BY_DESCRIPTION || flags == FT_OPEN_BY_SERIAL_NUMBER;
  if (by_string && arg != nullptr) copy_description(record, static_cast<const char*>(arg));

  FT_STATUS forced = tarvik::fake::forced_status(FAKE_D2XX_OPEN_EX);
  if (forced != FT_OK) return finish(record, forced);
  if (handle == nullptr || arg == nullptr) return finish(record, FT_INVALID_PARAMETER);

  auto& s = state();
  // Compared in full, not through the logged copy, so a long near-miss is no match.
  bool matches =
      flags == FT_OPEN_BY_DESCRIPTION && s.description.has_value() && *s.description == static_cast<const char*>(arg);
  if (!matches) return finish(record, FT_DEVICE_NOT_FOUND);
  // One connection at a time: a second open of the matching board is refused and the first handle
  // stays valid. A wrong description is reported as not found first, even while the bridge is
  // open.
  if (s.open_handle != 0) return finish(record, FT_DEVICE_NOT_OPENED);

  s.open_handle = hand_out_handle();
  // Bytes left unread by the previous connection must not answer the first read of this one.
  // Scripted and late replies stay queued across opens.
  s.received.clear();
  *handle = reinterpret_cast<FT_HANDLE>(s.open_handle);
  // The call was logged with a null handle because none existed yet; a successful open fills it in
  // here.
  record.handle = s.open_handle;
  return finish(record, FT_OK);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_Close(FT_HANDLE handle) {
  const tarvik::fake::StateLock lock;
  FakeD2xxCall& record = log_call(FAKE_D2XX_CLOSE, handle);
  FT_STATUS status = admit(FAKE_D2XX_CLOSE, handle);
  // A close that fails leaves the bridge open, so the next matching open gets FT_DEVICE_NOT_OPENED
  // until a close succeeds.
  if (status == FT_OK) state().open_handle = 0;
  return finish(record, status);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_Purge(FT_HANDLE handle, uint32_t mask) {
  const tarvik::fake::StateLock lock;
  FakeD2xxCall& record = log_call(FAKE_D2XX_PURGE, handle);
  record.args[0] = mask;
  FT_STATUS status = admit(FAKE_D2XX_PURGE, handle);
  // The transmit side holds nothing: every write reaches the board at once.
  if (status == FT_OK && (mask & FT_PURGE_RX) != 0) {
    auto& s = state();
    s.received.clear();
    // Each receive purge lets one queued late reply in, after the clear, as if it had landed just
    // behind the purge. The next read finds it, while another receive purge drops it and brings in
    // the one after.
    if (!s.late_replies.empty()) {
      s.received.assign(s.late_replies.front().begin(), s.late_replies.front().end());
      s.late_replies.pop_front();
    }
  }
  return finish(record, status);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetBaudRate(FT_HANDLE handle, uint32_t baud_rate) {
  const tarvik::fake::StateLock lock;
  return setting_call(FAKE_D2XX_SET_BAUD_RATE, handle, baud_rate);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetTimeouts(FT_HANDLE handle, uint32_t read_timeout_ms, uint32_t write_timeout_ms) {
  const tarvik::fake::StateLock lock;
  return setting_call(FAKE_D2XX_SET_TIMEOUTS, handle, read_timeout_ms, write_timeout_ms);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t word_length, uint8_t stop_bits,
                                                          uint8_t parity) {
  const tarvik::fake::StateLock lock;
  return setting_call(FAKE_D2XX_SET_DATA_CHARACTERISTICS, handle, word_length, stop_bits, parity);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetFlowControl(FT_HANDLE handle, uint16_t flow_control, uint8_t xon, uint8_t xoff) {
  const tarvik::fake::StateLock lock;
  return setting_call(FAKE_D2XX_SET_FLOW_CONTROL, handle, flow_control, xon, xoff);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetRts(FT_HANDLE handle) {
  const tarvik::fake::StateLock lock;
  return setting_call(FAKE_D2XX_SET_RTS, handle);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_SetLatencyTimer(FT_HANDLE handle, uint8_t latency_ms) {
  const tarvik::fake::StateLock lock;
  return setting_call(FAKE_D2XX_SET_LATENCY_TIMER, handle, latency_ms);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_ClrRts(FT_HANDLE handle) {
  const tarvik::fake::StateLock lock;
  return setting_call(FAKE_D2XX_CLR_RTS, handle);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_Write(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* written) {
  const tarvik::fake::StateLock lock;
  FakeD2xxCall& record = log_call(FAKE_D2XX_WRITE, handle);
  record.args[0] = length;
  // The bytes are an argument: logged whether or not the write goes through.
  if (buffer != nullptr) tarvik::fake::log_data(record, static_cast<const uint8_t*>(buffer), length);
  // A refused write returns before the reply queue is touched, so the scripted reply stays for the
  // next write.
  FT_STATUS status = admit(FAKE_D2XX_WRITE, handle);
  if (status != FT_OK) return finish(record, status);
  if (buffer == nullptr || written == nullptr) return finish(record, FT_INVALID_PARAMETER);

  auto& s = state();
  // A scripted reply goes out whatever the request holds and hides the per-command table for that
  // write; an empty one therefore plays a silent board. Replies are appended, so unread older
  // bytes are read first.
  if (!s.scripted_replies.empty()) {
    const auto& reply = s.scripted_replies.front();
    s.received.insert(s.received.end(), reply.begin(), reply.end());
    s.scripted_replies.pop_front();
  } else if (length > kCommandByte) {
    // For a request starting 01 N 02 the key is 0x02. A command without an entry adds nothing, and
    // neither does a request of two bytes or fewer.
    const auto reply = s.command_replies.find(static_cast<const uint8_t*>(buffer)[kCommandByte]);
    if (reply != s.command_replies.end())
      s.received.insert(s.received.end(), reply->second.begin(), reply->second.end());
  }
  *written = record.reported_count = tarvik::fake::reported_count(FAKE_D2XX_WRITE, length);
  return finish(record, FT_OK);
}

D2XX_EXPORT FT_STATUS D2XX_CALL FT_Read(FT_HANDLE handle, void* buffer, uint32_t length, uint32_t* received) {
  // Must come before the lock below: sleeping with it held would stall every other call and any
  // scripting thread. The read is therefore logged after its delay, not when it was called.
  wait_read_delay();
  const tarvik::fake::StateLock lock;
  FakeD2xxCall& record = log_call(FAKE_D2XX_READ, handle);
  record.args[0] = length;
  FT_STATUS status = admit(FAKE_D2XX_READ, handle);
  if (status != FT_OK) return finish(record, status);
  if (buffer == nullptr || received == nullptr) return finish(record, FT_INVALID_PARAMETER);

  auto& s = state();
  // The smallest of the request, the bytes waiting and a non-zero read_chunk wins. With 6 bytes
  // waiting, a length of 12 and a chunk of 4, successive reads give 4, 2 and 0 bytes. A short or
  // empty read still returns FT_OK, without waiting out the time-out.
  size_t count = std::min<size_t>(length, s.received.size());
  if (s.read_chunk != 0) count = std::min<size_t>(count, s.read_chunk);
  auto* out = static_cast<uint8_t*>(buffer);
  std::copy_n(s.received.begin(), count, out);
  s.received.erase(s.received.begin(), s.received.begin() + static_cast<std::ptrdiff_t>(count));

  auto moved = static_cast<uint32_t>(count);
  // The log gets the bytes really moved, whatever count reported_count() then gives the caller.
  tarvik::fake::log_data(record, out, moved);
  *received = record.reported_count = tarvik::fake::reported_count(FAKE_D2XX_READ, moved);
  return finish(record, FT_OK);
}

}  // extern "C"
