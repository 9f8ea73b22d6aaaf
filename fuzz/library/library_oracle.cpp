/*
 * Calls the library's exports for the fuzzer and predicts the status, driver calls, outputs and
 * two message texts of each; the first mismatch aborts the process. The prediction comes from the
 * fake driver's log and a small state kept between steps: the open handle, the last closed one,
 * both expected texts, and whether a reply may still be on its way. Statuses the driver logged are
 * taken as given, and the checks work out what the library must make of them. start() has to run
 * before each input, and the log has to be cleared before each step, because entries are matched
 * from index 0.
 */
#include "library_oracle.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "d2xx_api.h"
#include "fake_d2xx.h"

namespace tarvik::fuzz {
namespace {

// Does not return, so code after a failed check never runs and later lines may rely on what was
// checked. The format attribute lets the compiler match the EXPECT arguments to their pattern.
[[noreturn]] __attribute__((format(printf, 1, 2))) void fail(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::fputs("library oracle: ", stderr);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
  va_end(arguments);
  std::abort();
}

// The do-while makes the macro one statement, so it can follow an unbraced if. The message
// arguments are evaluated only when the condition fails.
#define EXPECT(condition, ...)           \
  do {                                   \
    if (!(condition)) fail(__VA_ARGS__); \
  } while (0)

std::vector<FakeD2xxCall> driver_log() {
  std::vector<FakeD2xxCall> log(fake_d2xx_call_count());
  for (uint32_t k = 0; k < log.size(); ++k) fake_d2xx_get_call(k, &log[k]);
  return log;
}

// The pattern must take exactly one long long, which the compiler cannot check here as it does for
// fail().
std::string format(const char* pattern, long long value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// 0x00030112 gives "D2xx Dll Version = 0x00030112 - 03.01.12"; the top byte shows only in the full
// hex number.
std::string version_line(uint32_t v) {
  char text[64];
  std::snprintf(text, sizeof text, "D2xx Dll Version = 0x%08X - %02X.%02X.%02X", v, (v >> 16) & 0xFFu, (v >> 8) & 0xFFu,
                v & 0xFFu);
  return text;
}

uintptr_t value(WD_HANDLE handle) {
  return reinterpret_cast<uintptr_t>(handle);
}

// One logged driver call: which call, on which handle, with which number arguments.
void expect_call(const std::vector<FakeD2xxCall>& log, std::size_t index, uint32_t call, WD_HANDLE handle,
                 uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0) {
  // The index is checked first, so once expect_call returns, callers may read log[index]
  // themselves.
  EXPECT(index < log.size(), "driver call %zu (%s) missing", index, fake_d2xx_call_name(call));
  const FakeD2xxCall& record = log[index];
  EXPECT(record.call == call, "driver call %zu is %s, not %s", index, fake_d2xx_call_name(record.call),
         fake_d2xx_call_name(call));
  // These two calls take no handle. For the open call the record's handle field is the one the
  // driver handed out, which open() reads later.
  if (call != FAKE_D2XX_GET_LIBRARY_VERSION && call != FAKE_D2XX_OPEN_EX) {
    EXPECT(record.handle == value(handle), "%s on handle %#zx, not %#zx", fake_d2xx_call_name(call),
           static_cast<size_t>(record.handle), static_cast<size_t>(value(handle)));
  }
  if (call == FAKE_D2XX_GET_LIBRARY_VERSION) return;  // its args hold what it handed out
  // Arguments the caller leaves out default to 0, so number arguments a call does not use must be
  // logged as 0.
  EXPECT(record.args[0] == a0 && record.args[1] == a1 && record.args[2] == a2, "%s with arguments %u %u %u",
         fake_d2xx_call_name(call), record.args[0], record.args[1], record.args[2]);
}

// Checks by index alone would pass over surplus calls at the end of the log; this one catches
// them.
void expect_call_count(const std::vector<FakeD2xxCall>& log, std::size_t count, const char* what) {
  EXPECT(log.size() == count, "%s: %zu driver calls, expected %zu (the first unexpected: %s)", what, log.size(), count,
         log.size() > count ? fake_d2xx_call_name(log[count].call) : "none");
}

// Compares the guard and unused buffers too. Canvas holds 24 + 48 + 16 bytes with no padding
// between them, so memcmp sees no indeterminate bytes.
bool same_canvas(const Canvas& a, const Canvas& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The bytes a write carried, against the command's frame with the caller's inputs.
void expect_request(const FakeD2xxCall& write, const CommandModel& model, const Ints& ints, const bool* nulls,
                    bool alias, const Canvas& before) {
  // The inputs are taken from the canvas as it was before the call, because with an aliased buffer
  // the reply may since have overwritten them.
  Pointers inputs;
  Canvas input_canvas = before;
  resolve(input_canvas, model, nulls, alias, inputs);
  const std::vector<uint8_t> request = expected_request(model, ints, inputs);
  EXPECT(write.data_length == request.size() && std::memcmp(write.data, request.data(), request.size()) == 0,
         "%s wrote a request other than its frame", model.name);
}

}  // namespace

// The library's state outlives one input, so a healthy open and close bring it back to a known
// point. The first reset keeps failures set up by the last input from spoiling that open.
void LibraryOracle::start() {
  fake_d2xx_reset();
  WD_HANDLE handle = nullptr;
  EXPECT(WD_Open(&handle) == WD_OK, "a healthy open failed: the library did not recover from the last input");
  EXPECT(WD_Close(handle) == WD_OK, "a healthy close failed");
  fake_d2xx_reset();
  open_ = false;
  handle_ = nullptr;
  // Gives choose_handle() a handle that was really open once, even before the input opens
  // anything.
  stale_ = handle;
  reply_may_still_come_ = false;
  error_.clear();
  info_ = version_line(FAKE_D2XX_DEFAULT_LIBRARY_VERSION);
  check_texts();
}

// handle_ keeps its value after a close, so choice 0 can also yield a closed handle. A raw value
// may happen to equal the open handle; the checks compare by value and then treat it as open.
WD_HANDLE LibraryOracle::choose_handle(uint8_t choice, uint32_t raw) const {
  switch (choice % 4) {
    case 0:
      return handle_;
    case 1:
      return nullptr;
    case 2:
      return stale_;
    default:
      return reinterpret_cast<WD_HANDLE>(static_cast<uintptr_t>(raw));
  }
}

void LibraryOracle::check_texts() const {
  char error[256];
  char info[256];
  std::memset(error, 0xCC, sizeof error);
  std::memset(info, 0xCC, sizeof info);
  EXPECT(WD_GetErrorInfoMsg(error, info) == WD_OK, "WD_GetErrorInfoMsg failed");
  for (const char* text : {error, info}) {
    // The terminator has to be found before the string comparisons below, which would otherwise
    // run on into the filler.
    EXPECT(std::memchr(text, '\0', WD_MESSAGE_SIZE) != nullptr, "a text is not terminated within 192 bytes");
    for (std::size_t k = WD_MESSAGE_SIZE; k < sizeof error; ++k) {
      EXPECT(static_cast<uint8_t>(text[k]) == 0xCC, "a text copy wrote byte %zu", k);
    }
  }
  EXPECT(error_ == error, "error text \"%s\", expected \"%s\"", error, error_.c_str());
  EXPECT(info_ == info, "info text \"%s\", expected \"%s\"", info, info_.c_str());
}

// Returns the index of the first log entry after the wait, or k unchanged when no reply is
// outstanding. If one read brings 5 bytes and the next none, the wait is four entries: time-outs,
// two reads, time-outs.
std::size_t LibraryOracle::expect_quiet_wait(const std::vector<FakeD2xxCall>& log, std::size_t k) {
  if (!reply_may_still_come_) return k;
  // With a 20 ms read time-out, reads of the whole buffer until one brings nothing or fails,
  // five at most, then the line's own time-out back; attempted again next time if that fails.
  expect_call(log, k, FAKE_D2XX_SET_TIMEOUTS, handle_, 20, 750);
  // When the short time-out could not be set, no reads are expected, but the call that restores
  // the line's time-outs still is.
  if (log[k++].status == FT_OK) {
    for (int read = 0; read < 5; ++read) {
      expect_call(log, k, FAKE_D2XX_READ, handle_, 96);
      const FakeD2xxCall& record = log[k++];
      if (record.status != FT_OK || record.reported_count == 0) break;
    }
  }
  expect_call(log, k, FAKE_D2XX_SET_TIMEOUTS, handle_, 750, 750);
  reply_may_still_come_ = log[k++].status != FT_OK;
  return k;
}

void LibraryOracle::open(bool null_handle_out) {
  // A recognisable value, so that a handle written on a failing status shows.
  WD_HANDLE out = reinterpret_cast<WD_HANDLE>(uintptr_t{0x0BADF00D});
  const WD_STATUS status = WD_Open(null_handle_out ? nullptr : &out);
  const std::vector<FakeD2xxCall> log = driver_log();
  error_.clear();
  info_.clear();
  auto expect_status = [&](WD_STATUS expected, std::size_t calls) {
    EXPECT(status == expected, "WD_Open returned %d, expected %d", status, expected);
    expect_call_count(log, calls, "WD_Open");
    if (expected != WD_OK && expected != WD_ERR_COMM_INIT) {
      EXPECT(out == reinterpret_cast<WD_HANDLE>(uintptr_t{0x0BADF00D}), "WD_Open wrote the handle on status %d",
             status);
    }
  };

  // The null pointer is refused before the driver is touched, so a board that was open stays open.
  if (null_handle_out) {
    expect_status(WD_ERR_NULL_POINTER, 0);
    error_ = "Invalid argument - handleOut is a null pointer";
    check_texts();
    return;
  }
  std::size_t k = 0;
  // Opening again first releases the open board, whatever those two calls return. If the new open
  // then fails, nothing is open and the old handle is stale.
  if (open_) {
    expect_call(log, k++, FAKE_D2XX_CLR_RTS, handle_);
    expect_call(log, k++, FAKE_D2XX_CLOSE, handle_);
    open_ = false;
    stale_ = handle_;
  }
  expect_call(log, k, FAKE_D2XX_GET_LIBRARY_VERSION, nullptr);
  if (log[k].status != FT_OK) {
    expect_status(WD_ERR_NO_DRIVER, k + 1);
    error_ = "FATAL - No comm with FTD2xx.dll!";
    check_texts();
    return;
  }
  const uint32_t version = log[k++].args[0];
  // The version line stays as the info text even when a later step of the open fails.
  info_ = version_line(version);
  // The bytes run from major to minor, so a plain comparison orders versions: 0x00030111 is
  // refused, 0x00030112 accepted.
  if (version < 0x00030112u) {
    expect_status(WD_ERR_DRIVER_TOO_OLD, k);
    error_ = "FTD2xx.DLL Version too low - update DLL!";
    check_texts();
    return;
  }
  expect_call(log, k, FAKE_D2XX_OPEN_EX, nullptr, FT_OPEN_BY_DESCRIPTION);
  EXPECT(std::strcmp(log[k].description, "TarvikDevice") == 0, "opened by \"%s\"", log[k].description);
  if (log[k].status != FT_OK) {
    const bool not_found = log[k].status == FT_DEVICE_NOT_FOUND;
    expect_status(not_found ? WD_ERR_NOT_FOUND : WD_ERR_OPEN_FAILED, k + 1);
    error_ = not_found ? "FATAL - No board with description \"TarvikDevice\" found by FTD2xx.dll!"
                       : "FATAL - no Open Handle from FTD2xx.dll!";
    check_texts();
    return;
  }
  const WD_HANDLE handle = reinterpret_cast<WD_HANDLE>(log[k++].handle);
  reply_may_still_come_ = false;
  expect_call(log, k++, FAKE_D2XX_PURGE, handle, FT_PURGE_RX | FT_PURGE_TX);
  // The line set-up: all five calls are made whatever each returns; any failure gives
  // WD_ERR_COMM_INIT.
  const struct {
    uint32_t call, a0, a1, a2;
  } line_set_up[] = {{FAKE_D2XX_SET_BAUD_RATE, 18468, 0, 0},
                     {FAKE_D2XX_SET_TIMEOUTS, 750, 750, 0},
                     {FAKE_D2XX_SET_DATA_CHARACTERISTICS, 8, 0, 0},
                     {FAKE_D2XX_SET_FLOW_CONTROL, 0, 0, 0},
                     {FAKE_D2XX_SET_RTS, 0, 0, 0}};
  FT_STATUS set_up = FT_OK;
  for (const auto& c : line_set_up) {
    expect_call(log, k, c.call, handle, c.a0, c.a1, c.a2);
    // FT_OK is 0, so the OR stays 0 only if all five calls succeeded; the combined value itself
    // means nothing.
    set_up |= log[k++].status;
  }
  // The latency timer after it is best effort: its status decides nothing.
  expect_call(log, k++, FAKE_D2XX_SET_LATENCY_TIMER, handle, 2);
  expect_status(set_up == FT_OK ? WD_OK : WD_ERR_COMM_INIT, k);
  EXPECT(out == handle, "WD_Open handed out %p, the driver's handle is %p", out, handle);
  if (set_up != FT_OK) error_ = "FATAL - failed on Comm Parameter Init";
  // Also reached after WD_ERR_COMM_INIT: the handle was handed out and must still work and be
  // closed.
  open_ = true;
  handle_ = handle;
  check_texts();
}

void LibraryOracle::close(WD_HANDLE handle) {
  const WD_STATUS status = WD_Close(handle);
  const std::vector<FakeD2xxCall> log = driver_log();
  if (!open_ || handle != handle_) {
    EXPECT(status == WD_ERR_BAD_HANDLE, "WD_Close of a handle that is not open returned %d", status);
    expect_call_count(log, 0, "WD_Close of a handle that is not open");
  } else {
    expect_call(log, 0, FAKE_D2XX_CLR_RTS, handle_);
    expect_call(log, 1, FAKE_D2XX_CLOSE, handle_);
    expect_call_count(log, 2, "WD_Close");
    // Only the driver's close decides the status; a failure to clear RTS does not count. Even when
    // the close fails the handle is gone, and closing it again must give WD_ERR_BAD_HANDLE.
    const WD_STATUS expected = log[1].status == FT_OK ? WD_OK : WD_CLOSE_FAILED;
    EXPECT(status == expected, "WD_Close returned %d, expected %d", status, expected);
    open_ = false;
    stale_ = handle_;
  }
  check_texts();
}

void LibraryOracle::error_info(bool null_error, bool null_info, bool same_buffer) {
  char error[256];
  char info[256];
  std::memset(error, 0x5A, sizeof error);
  std::memset(info, 0x5A, sizeof info);
  char* info_target = same_buffer ? error : info;
  const WD_STATUS status = WD_GetErrorInfoMsg(null_error ? nullptr : error, null_info ? nullptr : info_target);
  expect_call_count(driver_log(), 0, "WD_GetErrorInfoMsg");
  if (null_error || null_info) {
    EXPECT(status == WD_ERR_NULL_POINTER, "WD_GetErrorInfoMsg with a null buffer returned %d", status);
    for (std::size_t k = 0; k < sizeof error; ++k) {
      EXPECT(error[k] == 0x5A && info[k] == 0x5A, "WD_GetErrorInfoMsg wrote with a null buffer");
    }
  } else {
    EXPECT(status == WD_OK, "WD_GetErrorInfoMsg returned %d", status);
    // With one buffer for both texts the info text must win, which fixes the order of copying:
    // error first, then info.
    const std::string& last = same_buffer ? info_ : error_;
    EXPECT(std::strcmp(error, last.c_str()) == 0, "WD_GetErrorInfoMsg gave \"%s\"", error);
    if (!same_buffer) EXPECT(std::strcmp(info, info_.c_str()) == 0, "WD_GetErrorInfoMsg gave info \"%s\"", info);
    for (std::size_t k = WD_MESSAGE_SIZE; k < sizeof error; ++k) {
      EXPECT(error[k] == 0x5A && info[k] == 0x5A, "WD_GetErrorInfoMsg wrote past 192 bytes");
    }
    // Nothing after the terminator of the longer of the texts copied into a buffer.
    const std::size_t used = same_buffer ? std::max(error_.size(), info_.size()) : error_.size();
    for (std::size_t k = used + 1; k < WD_MESSAGE_SIZE; ++k) {
      EXPECT(error[k] == 0x5A, "WD_GetErrorInfoMsg wrote byte %zu, after the text", k);
    }
  }
  check_texts();
}

void LibraryOracle::dll_version(bool null_version) {
  uint32_t version = 0xA5A5A5A5u;
  const WD_STATUS status = WD_GetDllVersion(null_version ? nullptr : &version);
  expect_call_count(driver_log(), 0, "WD_GetDllVersion");
  EXPECT(status == (null_version ? WD_ERR_NULL_POINTER : WD_OK), "WD_GetDllVersion returned %d", status);
  if (!null_version) EXPECT(version == 0x00010300u, "WD_GetDllVersion gave %#x", version);
  check_texts();
}

// Runs the command on a copy of the canvas and follows the exchange stage by stage, in the order
// the library must check: handle, null pointers, write, read, board status, count, checksum,
// decode. The first stage that fails settles the status and the texts.
void LibraryOracle::board(const CommandModel& model, WD_HANDLE handle, const Ints& ints, const bool* nulls, bool alias,
                          const Canvas& before) {
  Canvas canvas = before;
  Pointers pointers;
  resolve(canvas, model, nulls, alias, pointers);
  const WD_STATUS status = model.invoke(handle, ints, pointers);
  const std::vector<FakeD2xxCall> log = driver_log();
  // Unlike close(), a board command clears both texts even when the handle is refused.
  error_.clear();
  info_.clear();

  auto expect_failure = [&](WD_STATUS expected) {
    EXPECT(status == expected, "%s returned %d, expected %d", model.name, status, expected);
    EXPECT(same_canvas(canvas, before), "%s wrote its arguments on status %d", model.name, status);
  };

  if (!open_ || handle != handle_) {
    expect_failure(WD_ERR_BAD_HANDLE);
    expect_call_count(log, 0, "a board command with a handle that is not open");
    check_texts();
    return;
  }
  // Only the first null pointer in argument order is named in the error text.
  for (std::size_t k = 0; k < model.slots.size(); ++k) {
    if (!nulls[k]) continue;
    expect_failure(WD_ERR_NULL_POINTER);
    expect_call_count(log, 0, "a board command with a null pointer");
    error_ = std::string("Invalid argument - ") + model.slots[k].name + " is a null pointer";
    check_texts();
    return;
  }

  // N counts the code and parameters; the leading 01, N itself and the checksum add 3. The request
  // 01 01 02 6C has N = 1 and 4 bytes.
  const uint32_t request_length = model.n + 3u;
  const uint32_t reply_length = model.r + 3u;
  expect_call(log, 0, FAKE_D2XX_PURGE, handle_, FT_PURGE_RX);
  const std::size_t w = expect_quiet_wait(log, 1);
  expect_call(log, w, FAKE_D2XX_WRITE, handle_, request_length);
  // Only the status is judged: after an FT_OK write with a misreported count, the read must still
  // follow.
  if (log[w].status != FT_OK) {
    expect_failure(WD_ERR_WRITE);
    expect_call_count(log, w + 1, model.name);
    error_ = format("WD Write Fail - Extended FT Code = %lld", static_cast<int32_t>(log[w].status));
    check_texts();
    return;
  }
  expect_request(log[w], model, ints, nulls, alias, before);

  const std::size_t r = w + 1;
  expect_call(log, r, FAKE_D2XX_READ, handle_, reply_length);
  expect_call_count(log, r + 1, model.name);
  if (log[r].status != FT_OK) {
    expect_failure(WD_ERR_READ);
    error_ = format("WD Read Fail - Extended FT Code = %lld", static_cast<int32_t>(log[r].status));
    check_texts();
    return;
  }

  // The reply as the library holds it: zeroed, then the bytes the driver copied.
  uint8_t reply[96] = {};
  std::memcpy(reply, log[r].data, std::min<std::size_t>(log[r].data_length, sizeof reply));
  // The reported count can differ from the bytes copied, since the fake driver may misreport it.
  // The library sees only the report, so the checks below use that.
  const uint32_t received = log[r].reported_count;
  // A refusal from the board comes before the count check, so F0 or F1 in a reply of just 3 bytes
  // still gives the board's reason and not a count failure.
  if (received >= 3 && (reply[2] == 0xF0 || reply[2] == 0xF1)) {
    expect_failure(reply[2] == 0xF0 ? WD_ERR_REQUEST_CHECKSUM : WD_ERR_BAD_COMMAND);
    error_ = reply[2] == 0xF0 ? "WD board says our CSum was Invalid" : "Invalid command - WD may need newer firmware";
  } else if (received != reply_length) {
    expect_failure(WD_ERR_READ);
    // All or part of the reply may still come: the next exchange waits for a quiet line first.
    reply_may_still_come_ = true;
    error_ = format("WD Read Count Fail - RxCount = %lld", static_cast<int32_t>(received));
    // The sum runs from the length byte through the last data byte. With R = 1 that is bytes 1 and
    // 2, checked against byte 3.
    info_ = format("Bytes read should be = %lld", reply_length);
  } else if (line_checksum(reply + 1, model.r + 1u) != reply[model.r + 2u]) {
    expect_failure(WD_ERR_REPLY_CHECKSUM);
    error_ = "** ERROR ** in TarvikBuffTxRX() - CheckSum Error\n";
  } else {
    // Starting from the canvas before the call and decoding into it means every byte the reply
    // does not set must be unchanged.
    Canvas expected = before;
    Pointers outputs;
    resolve(expected, model, nulls, alias, outputs);
    const WD_STATUS decoded = model.decode(ints, reply + 3, outputs);
    EXPECT(status == decoded, "%s returned %d after a good reply, expected %d", model.name, status, decoded);
    EXPECT(same_canvas(canvas, expected), "%s wrote other outputs than the reply gives", model.name);
  }
  check_texts();
}

}  // namespace tarvik::fuzz
