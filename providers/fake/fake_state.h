// The fake bridge's state, shared by the D2XX calls and the control functions.
#ifndef TARVIK_PROVIDERS_FAKE_FAKE_STATE_H
#define TARVIK_PROVIDERS_FAKE_FAKE_STATE_H

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "d2xx_api.h"
#include "fake_d2xx.h"

namespace tarvik::fake {

struct State {
  uint32_t library_version = FAKE_D2XX_DEFAULT_LIBRARY_VERSION;
  std::optional<std::string> description = std::string("TarvikDevice");

  uintptr_t open_handle = 0;  // 0: the bridge is closed
  uintptr_t next_handle = 0;  // 0: hand out the next default value
  uint32_t opens = 0;         // successful opens, for the default handle values

  std::array<FT_STATUS, FAKE_D2XX_CALL_COUNT> persistent_status{};
  std::array<std::deque<FT_STATUS>, FAKE_D2XX_CALL_COUNT> queued_status;
  std::array<std::optional<uint32_t>, FAKE_D2XX_CALL_COUNT> misreported_count;

  std::deque<std::vector<uint8_t>> scripted_replies;
  std::map<uint8_t, std::vector<uint8_t>> command_replies;  // by the request's command byte
  std::deque<uint8_t> received;
  std::deque<std::vector<uint8_t>> late_replies;  // each joins `received` after a purge
  uint32_t read_chunk = 0;
  uint32_t read_delay_ms = 0;

  std::vector<FakeD2xxCall> log;
};

State& state();

// Held by every exported function for its whole length: the library serialises its own calls,
// but a test's threads may script and read the fake while the library's calls run.
class StateLock {
 public:
  StateLock();
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;
};

// Appends a log record for `call` on `handle`; the record stays valid until the next append.
FakeD2xxCall& log_call(uint32_t call, FT_HANDLE handle);

// Whether a call may go ahead: a forced status if one is due, else FT_INVALID_HANDLE for a
// handle that is not open, else FT_OK.
FT_STATUS admit(uint32_t call, FT_HANDLE handle);

// The forced status due for this call of `call` (consuming a queued one), FT_OK if none.
FT_STATUS forced_status(uint32_t call);

// The count a successful FT_Write or FT_Read reports: a misreported one if due, else `moved`.
uint32_t reported_count(uint32_t call, uint32_t moved);

// Stores bytes in a record's data, cut to what it holds.
void log_data(FakeD2xxCall& record, const uint8_t* bytes, uint32_t length);

}  // namespace tarvik::fake

#endif
