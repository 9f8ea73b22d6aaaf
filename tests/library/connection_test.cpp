// Opening the bridge, setting the line up and closing it: the driver calls in order with
// their arguments, each failure's status and texts, and what the handle is worth afterwards.
#include <gtest/gtest.h>

#include "support/driver_log.h"
#include "support/library_fixture.h"

namespace tarvik::test {
namespace {

// Error texts WD_Open leaves, compared whole, so changing a single character of the library's
// wording fails these tests.
const char* const kNoDriver = "FATAL - No comm with FTD2xx.dll!";
const char* const kTooOld = "FTD2xx.DLL Version too low - update DLL!";
const char* const kNotFound = "FATAL - No board with description \"TarvikDevice\" found by FTD2xx.dll!";
const char* const kOpenFailed = "FATAL - no Open Handle from FTD2xx.dll!";
const char* const kCommInit = "FATAL - failed on Comm Parameter Init";
// The version line when a test has set no version of its own. The number appears as eight hex
// digits and again as its low three bytes: 0x00030118 gives 03.01.18.
const char* const kDefaultVersionLine = "D2xx Dll Version = 0x00030118 - 03.01.18";

// Neither null nor a handle expected from the driver. A variable that still holds it after WD_Open
// shows that the call left the caller's handle alone.
const WD_HANDLE kUntouched = reinterpret_cast<WD_HANDLE>(uintptr_t{0xC0FFEE});

// The five calls that set the line up after the open, in order.
constexpr uint32_t kLineSetupCalls[5] = {FAKE_D2XX_SET_BAUD_RATE, FAKE_D2XX_SET_TIMEOUTS,
                                         FAKE_D2XX_SET_DATA_CHARACTERISTICS, FAKE_D2XX_SET_FLOW_CONTROL,
                                         FAKE_D2XX_SET_RTS};

// The whole open sequence on the handle the driver hands out; `setupStatus` is what each of
// the five line set-up calls returns, in order, and `latencyStatus` what the latency timer call
// after them returns.
std::vector<std::string> open_sequence(uintptr_t h, const std::array<uint32_t, 5>& setup_status = {},
                                       uint32_t latency_status = FT_OK) {
  // The first two calls come before there is a handle; the other lines carry `h`. Defaulted
  // statuses are zero, which is FT_OK. The five set-up lines are expected even when one has an
  // error status, since a failing call does not cut the sequence short.
  return {"FT_GetLibraryVersion() = 0",
          "FT_OpenEx(\"TarvikDevice\", 2) = 0",
          call("FT_Purge", h, "3"),
          call("FT_SetBaudRate", h, "18468", setup_status[0]),
          call("FT_SetTimeouts", h, "750, 750", setup_status[1]),
          call("FT_SetDataCharacteristics", h, "8, 0, 0", setup_status[2]),
          call("FT_SetFlowControl", h, "0, 0, 0", setup_status[3]),
          call("FT_SetRts", h, "", setup_status[4]),
          call("FT_SetLatencyTimer", h, "2", latency_status)};
}

// Proves the connection with a full exchange: the first data byte of the queued reply is 0x19, so
// the command must succeed and decode 25.
bool command_works(WD_HANDLE handle) {
  queue_reply(reply_frame({0x19, 0x00, 0x00, 0x00}));
  int32_t temperature = 0, tickle = 0, extra = 0;
  return WD_GetTempTickle(handle, &temperature, &tickle, &extra) == WD_OK && temperature == 25;
}

// Queues no reply, so it suits a handle that should be refused before any driver traffic, where a
// queued reply would be left unread.
WD_STATUS command_status(WD_HANDLE handle) {
  int32_t temperature = 0, tickle = 0, extra = 0;
  return WD_GetTempTickle(handle, &temperature, &tickle, &extra);
}

class Open : public ClosedLibraryTest {};

TEST_F(Open, CallsTheDriverInOrderAndHandsOutItsHandle) {
  // Texts left by an earlier failed open must go.
  fake_d2xx_fail_next(FAKE_D2XX_GET_LIBRARY_VERSION, FT_IO_ERROR);
  WD_HANDLE handle = kUntouched;
  ASSERT_EQ(WD_Open(&handle), WD_ERR_NO_DRIVER);
  fake_d2xx_clear_log();

  ASSERT_EQ(WD_Open(&handle), WD_OK);
  EXPECT_NE(handle, nullptr);
  // The library passes on the driver's own handle value, which is why it can be compared with the
  // fake's and used in the expected trace.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(handle), fake_d2xx_open_handle());
  EXPECT_EQ(driver_trace(), open_sequence(fake_d2xx_open_handle()));
  EXPECT_EQ(texts(), (Texts{"", kDefaultVersionLine}));
  EXPECT_TRUE(command_works(handle));
}

struct VersionCase {
  uint32_t version;
  WD_STATUS status;
  const char* line;
};
// GoogleTest prints the parameter of a failing case through this, instead of dumping the struct's
// bytes.
std::ostream& operator<<(std::ostream& out, const VersionCase& c) {
  return out << std::hex << c.version;
}

class DriverVersion : public ClosedLibraryTest, public ::testing::WithParamInterface<VersionCase> {};

// The version line is shown in both outcomes, but a driver that is too old ends the open after the
// version query: no FT_OpenEx, and the caller's handle keeps its value.
TEST_P(DriverVersion, IsShownAndComparedUnsigned) {
  const VersionCase& c = GetParam();
  fake_d2xx_set_library_version(c.version);
  WD_HANDLE handle = kUntouched;
  EXPECT_EQ(WD_Open(&handle), c.status);
  if (c.status == WD_OK) {
    EXPECT_EQ(texts(), (Texts{"", c.line}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(handle), fake_d2xx_open_handle());
  } else {
    EXPECT_EQ(texts(), (Texts{kTooOld, c.line}));
    EXPECT_EQ(handle, kUntouched);
    EXPECT_EQ(driver_trace(), std::vector<std::string>{"FT_GetLibraryVersion() = 0"});
  }
}

// 0x00030112 is accepted and 0x00030111, just below it, is refused. All 32 bits are compared:
// 0x80000000 passes, though as a signed number it would be negative and so too low. The dotted
// part leaves out the top byte, so 0x12030112 reads 03.01.12.
INSTANTIATE_TEST_SUITE_P(
    Open, DriverVersion,
    ::testing::Values(VersionCase{0x00030112, WD_OK, "D2xx Dll Version = 0x00030112 - 03.01.12"},
                      VersionCase{0x00030111, WD_ERR_DRIVER_TOO_OLD, "D2xx Dll Version = 0x00030111 - 03.01.11"},
                      VersionCase{0x00000000, WD_ERR_DRIVER_TOO_OLD, "D2xx Dll Version = 0x00000000 - 00.00.00"},
                      VersionCase{0x00020399, WD_ERR_DRIVER_TOO_OLD, "D2xx Dll Version = 0x00020399 - 02.03.99"},
                      VersionCase{0x0003011A, WD_OK, "D2xx Dll Version = 0x0003011A - 03.01.1A"},
                      VersionCase{0x00030200, WD_OK, "D2xx Dll Version = 0x00030200 - 03.02.00"},
                      VersionCase{0x12030112, WD_OK, "D2xx Dll Version = 0x12030112 - 03.01.12"},
                      VersionCase{0x80000000, WD_OK, "D2xx Dll Version = 0x80000000 - 00.00.00"},
                      VersionCase{0xFFFFFFFF, WD_OK, "D2xx Dll Version = 0xFFFFFFFF - FF.FF.FF"}),
    [](const auto& param) {
      // "v" and eight hex digits take 9 characters plus the terminator, which fits in 16.
      char name[16];
      std::snprintf(name, sizeof name, "v%08X", param.param.version);
      return std::string(name);
    });

// Without a version there is no version line, so the info text must be empty, unlike in the
// failures further on. Both driver codes tried give the same status.
TEST_F(Open, VersionQueryFailureEndsItWithEmptyInfo) {
  for (uint32_t status : {uint32_t{FT_IO_ERROR}, uint32_t{FT_OTHER_ERROR}}) {
    SCOPED_TRACE(status);
    fake_d2xx_clear_log();
    fake_d2xx_fail_next(FAKE_D2XX_GET_LIBRARY_VERSION, status);
    WD_HANDLE handle = kUntouched;
    EXPECT_EQ(WD_Open(&handle), WD_ERR_NO_DRIVER);
    EXPECT_EQ(texts(), (Texts{kNoDriver, ""}));
    EXPECT_EQ(handle, kUntouched);
    EXPECT_EQ(driver_trace(), std::vector<std::string>{"FT_GetLibraryVersion() = " + std::to_string(status)});
  }
}

// One way for FT_OpenEx to fail. `arrange` runs just before WD_Open to put the fake driver in the
// right state; `driver_status` is what the driver then returns and `status` what the library makes
// of it.
struct OpenFailure {
  const char* name;
  std::function<void()> arrange;
  uint32_t driver_status;
  WD_STATUS status;
  const char* error;
};
std::ostream& operator<<(std::ostream& out, const OpenFailure& c) {
  return out << c.name;
}

class OpenExFailure : public ClosedLibraryTest, public ::testing::WithParamInterface<OpenFailure> {};

// The version query has succeeded by now, so its line stands beside the error. The trace must end
// with FT_OpenEx: without a handle there is nothing to purge, set up or close.
TEST_P(OpenExFailure, GivesItsStatusWithTheVersionLineAndNoHandle) {
  const OpenFailure& c = GetParam();
  c.arrange();
  WD_HANDLE handle = kUntouched;
  EXPECT_EQ(WD_Open(&handle), c.status);
  EXPECT_EQ(texts(), (Texts{c.error, kDefaultVersionLine}));
  EXPECT_EQ(handle, kUntouched);
  EXPECT_EQ(driver_trace(),
            (std::vector<std::string>{"FT_GetLibraryVersion() = 0",
                                      "FT_OpenEx(\"TarvikDevice\", 2) = " + std::to_string(c.driver_status)}));
}

// FT_DEVICE_NOT_FOUND maps to WD_ERR_NOT_FOUND; the other driver codes tried here become
// WD_ERR_OPEN_FAILED with one shared text.
INSTANTIATE_TEST_SUITE_P(
    Open, OpenExFailure,
    ::testing::Values(OpenFailure{"no_board_attached", [] { fake_d2xx_set_description(nullptr); }, FT_DEVICE_NOT_FOUND,
                                  WD_ERR_NOT_FOUND, kNotFound},
                      OpenFailure{"other_board_attached", [] { fake_d2xx_set_description("TarvikDevice2"); },
                                  FT_DEVICE_NOT_FOUND, WD_ERR_NOT_FOUND, kNotFound},
                      OpenFailure{"bridge_in_use",
                                  [] {
                                    // Takes the bridge through the driver directly, so the library
                                    // has no connection of its own to close first. An ASSERT that
                                    // fails in this lambda ends the lambda, not the test.
                                    FT_HANDLE other = nullptr;
                                    char description[] = "TarvikDevice";
                                    ASSERT_EQ(FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &other), FT_OK);
                                    // Without this the direct open would stand ahead of WD_Open's
                                    // own calls in the trace.
                                    fake_d2xx_clear_log();
                                  },
                                  FT_DEVICE_NOT_OPENED, WD_ERR_OPEN_FAILED, kOpenFailed},
                      OpenFailure{"io_error", [] { fake_d2xx_fail_next(FAKE_D2XX_OPEN_EX, FT_IO_ERROR); }, FT_IO_ERROR,
                                  WD_ERR_OPEN_FAILED, kOpenFailed},
                      OpenFailure{"invalid_handle", [] { fake_d2xx_fail_next(FAKE_D2XX_OPEN_EX, FT_INVALID_HANDLE); },
                                  FT_INVALID_HANDLE, WD_ERR_OPEN_FAILED, kOpenFailed},
                      OpenFailure{"other_error", [] { fake_d2xx_fail_next(FAKE_D2XX_OPEN_EX, FT_OTHER_ERROR); },
                                  FT_OTHER_ERROR, WD_ERR_OPEN_FAILED, kOpenFailed}),
    ParamName{});

// The parameter is an index into kLineSetupCalls and, in the same order, into the statuses given
// to open_sequence.
class LineSetup : public ClosedLibraryTest, public ::testing::WithParamInterface<size_t> {};

// Unlike the other open failures, WD_ERR_COMM_INIT comes with a live handle, which the caller can
// use and has to close. With index 2 the statuses are {0, 0, 4, 0, 0}: the trace shows
// FT_SetDataCharacteristics returning 4 and the calls after it still made.
TEST_P(LineSetup, FailureOfAnyCallGivesCommInitWithAllFiveMadeAndTheHandleOut) {
  const size_t failing = GetParam();
  std::array<uint32_t, 5> statuses{};
  statuses[failing] = failing == 0 ? uint32_t{FT_INVALID_BAUD_RATE} : uint32_t{FT_IO_ERROR};
  fake_d2xx_fail_next(kLineSetupCalls[failing], statuses[failing]);

  WD_HANDLE handle = kUntouched;
  EXPECT_EQ(WD_Open(&handle), WD_ERR_COMM_INIT);
  EXPECT_EQ(texts(), (Texts{kCommInit, kDefaultVersionLine}));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(handle), fake_d2xx_open_handle());
  EXPECT_EQ(driver_trace(), open_sequence(fake_d2xx_open_handle(), statuses));

  // The bridge stays open with the handle valid.
  EXPECT_TRUE(command_works(handle));
  EXPECT_EQ(WD_Close(handle), WD_OK);
}

// The failing call's name without its "FT_".
std::string setup_call_name(const ::testing::TestParamInfo<size_t>& param) {
  return std::string(fake_d2xx_call_name(kLineSetupCalls[param.param])).substr(3);
}

INSTANTIATE_TEST_SUITE_P(Open, LineSetup, ::testing::Range(size_t{0}, size_t{5}), setup_call_name);

// The latency timer at 2 ms only makes short replies come sooner: whatever the driver answers,
// WD_Open's status and texts are those of the line set-up alone.
TEST_F(Open, LatencyTimerFailureChangesNeitherStatusNorTexts) {
  struct Case {
    uint32_t setup_status;
    uint32_t latency_status;
    WD_STATUS status;
    Texts texts;
  };
  for (const Case& c : {Case{FT_OK, FT_NOT_SUPPORTED, WD_OK, {"", kDefaultVersionLine}},
                        Case{FT_OK, FT_IO_ERROR, WD_OK, {"", kDefaultVersionLine}},
                        Case{FT_IO_ERROR, FT_OK, WD_ERR_COMM_INIT, {kCommInit, kDefaultVersionLine}},
                        Case{FT_IO_ERROR, FT_IO_ERROR, WD_ERR_COMM_INIT, {kCommInit, kDefaultVersionLine}}}) {
    SCOPED_TRACE(std::to_string(c.setup_status) + ", " + std::to_string(c.latency_status));
    // Each round starts from a fresh fake driver, so that the calls of the round before are not in
    // its trace.
    fake_d2xx_reset();
    // FT_SetRts is the last of the five, hence slot 4 in the trace below. Arming it with FT_OK
    // leaves the call successful, so one loop body serves the four rows.
    fake_d2xx_fail_next(FAKE_D2XX_SET_RTS, c.setup_status);
    fake_d2xx_fail_next(FAKE_D2XX_SET_LATENCY_TIMER, c.latency_status);
    WD_HANDLE handle = kUntouched;
    EXPECT_EQ(WD_Open(&handle), c.status);
    EXPECT_EQ(texts(), c.texts);
    EXPECT_EQ(driver_trace(), open_sequence(fake_d2xx_open_handle(), {0, 0, 0, 0, c.setup_status}, c.latency_status));
    EXPECT_TRUE(command_works(handle));
    // The next round depends on this: a WD_Open over a connection still open would put FT_ClrRts
    // and FT_Close at the head of its trace.
    EXPECT_EQ(WD_Close(handle), WD_OK);
  }
}

// 4 is FT_IO_ERROR. Five failures give the same status as one, and none of them keeps the later
// calls from being made.
TEST_F(Open, AllFiveSetupCallsFailingStillGiveCommInit) {
  for (uint32_t c : kLineSetupCalls) fake_d2xx_fail_next(c, FT_IO_ERROR);
  WD_HANDLE handle = kUntouched;
  EXPECT_EQ(WD_Open(&handle), WD_ERR_COMM_INIT);
  EXPECT_EQ(driver_trace(), open_sequence(fake_d2xx_open_handle(), {4, 4, 4, 4, 4}));
}

TEST_F(Open, PurgeFailureIsIgnored) {
  fake_d2xx_fail_next(FAKE_D2XX_PURGE, FT_IO_ERROR);
  WD_HANDLE handle = kUntouched;
  EXPECT_EQ(WD_Open(&handle), WD_OK);
  EXPECT_EQ(texts(), (Texts{"", kDefaultVersionLine}));
}

// The null check has to come before the step that closes an existing connection, or a bad argument
// would cost the caller a working one. The texts left beforehand show that the error is replaced
// and the info text emptied.
TEST_F(Open, NullHandleOutIsRefusedBeforeAnyDriverCall) {
  WD_HANDLE handle = nullptr;
  ASSERT_EQ(WD_Open(&handle), WD_OK);
  leave_texts_of_an_earlier_failure(handle);
  fake_d2xx_clear_log();

  EXPECT_EQ(WD_Open(nullptr), WD_ERR_NULL_POINTER);
  EXPECT_EQ(texts(), (Texts{"Invalid argument - handleOut is a null pointer", ""}));
  EXPECT_EQ(driver_trace(), std::vector<std::string>{});
  // The open connection stays open.
  EXPECT_TRUE(command_works(handle));
}

// The old connection has to go first because the bridge can be open just once: in the
// bridge_in_use case FT_OpenEx fails while another handle holds it.
TEST_F(Open, OverAnOpenConnectionClosesItFirst) {
  WD_HANDLE first = nullptr;
  ASSERT_EQ(WD_Open(&first), WD_OK);
  fake_d2xx_clear_log();

  WD_HANDLE second = nullptr;
  ASSERT_EQ(WD_Open(&second), WD_OK);
  ASSERT_NE(second, first);
  std::vector<std::string> expected = {call("FT_ClrRts", first), call("FT_Close", first)};
  for (const std::string& line : open_sequence(fake_d2xx_open_handle())) expected.push_back(line);
  EXPECT_EQ(driver_trace(), expected);

  // The library itself turns the replaced handle away, without a driver call.
  fake_d2xx_clear_log();
  EXPECT_EQ(command_status(first), WD_ERR_BAD_HANDLE);
  EXPECT_EQ(driver_trace(), std::vector<std::string>{});
  EXPECT_TRUE(command_works(second));
}

// A driver may hand out the same value again. What counts is whether a handle equals that of the
// current connection; a list of closed handles would wrongly refuse this one.
TEST_F(Open, OverAnOpenConnectionKeepsTheHandleValidWhenTheDriverGivesItAgain) {
  WD_HANDLE first = nullptr;
  ASSERT_EQ(WD_Open(&first), WD_OK);
  fake_d2xx_set_next_handle(reinterpret_cast<uintptr_t>(first));
  WD_HANDLE second = nullptr;
  ASSERT_EQ(WD_Open(&second), WD_OK);
  EXPECT_EQ(second, first);
  EXPECT_TRUE(command_works(first));
}

// The old connection is being given up, so its failed FT_ClrRts must neither stop the new open nor
// leave an error text.
TEST_F(Open, OverAnOpenConnectionIgnoresTheOldClearRtsResult) {
  WD_HANDLE first = nullptr;
  ASSERT_EQ(WD_Open(&first), WD_OK);
  fake_d2xx_fail_next(FAKE_D2XX_CLR_RTS, FT_IO_ERROR);
  WD_HANDLE second = nullptr;
  EXPECT_EQ(WD_Open(&second), WD_OK);
  EXPECT_EQ(texts(), (Texts{"", kDefaultVersionLine}));
  EXPECT_TRUE(command_works(second));
}

TEST_F(Open, AgainAfterCloseRunsTheSequenceAlone) {
  WD_HANDLE first = nullptr;
  ASSERT_EQ(WD_Open(&first), WD_OK);
  ASSERT_EQ(WD_Close(first), WD_OK);
  fake_d2xx_clear_log();
  WD_HANDLE second = nullptr;
  ASSERT_EQ(WD_Open(&second), WD_OK);
  EXPECT_EQ(driver_trace(), open_sequence(fake_d2xx_open_handle()));
  EXPECT_TRUE(command_works(second));
}

class Close : public OpenLibraryTest {};

// WD_Close neither empties nor replaces the texts, so those of the earlier failed command can
// still be read after it. RTS is cleared first, as that call needs the handle still open.
TEST_F(Close, ClearsRtsClosesTheBridgeAndLeavesTheTexts) {
  leave_texts_of_an_earlier_failure(handle_);
  fake_d2xx_clear_log();
  EXPECT_EQ(WD_Close(handle_), WD_OK);
  EXPECT_EQ(driver_trace(), (std::vector<std::string>{call("FT_ClrRts", handle_), call("FT_Close", handle_)}));
  EXPECT_EQ(texts(), (Texts{"WD Read Count Fail - RxCount = 1", "Bytes read should be = 8"}));
  EXPECT_EQ(fake_d2xx_open_handle(), 0u);
}

// A failed FT_Close cannot be retried: the library forgets the handle whatever the driver answers,
// so a second WD_Close is refused without reaching the driver.
TEST_F(Close, DriverCloseFailureGivesMinusOneAndStillEndsTheConnection) {
  leave_texts_of_an_earlier_failure(handle_);
  fake_d2xx_clear_log();
  fake_d2xx_fail_next(FAKE_D2XX_CLOSE, FT_IO_ERROR);
  EXPECT_EQ(WD_Close(handle_), WD_CLOSE_FAILED);
  EXPECT_EQ(driver_trace(),
            (std::vector<std::string>{call("FT_ClrRts", handle_), call("FT_Close", handle_, "", FT_IO_ERROR)}));
  EXPECT_EQ(texts(), (Texts{"WD Read Count Fail - RxCount = 1", "Bytes read should be = 8"}));

  fake_d2xx_clear_log();
  EXPECT_EQ(WD_Close(handle_), WD_ERR_BAD_HANDLE);
  EXPECT_EQ(command_status(handle_), WD_ERR_BAD_HANDLE);
  EXPECT_EQ(driver_trace(), std::vector<std::string>{});
}

TEST_F(Close, ClearRtsFailureIsIgnored) {
  fake_d2xx_fail_next(FAKE_D2XX_CLR_RTS, FT_IO_ERROR);
  EXPECT_EQ(WD_Close(handle_), WD_OK);
}

// A wrong or null handle is refused before the driver is touched and, unlike a null argument to
// WD_Open, leaves the texts as they were.
TEST_F(Close, WithAnotherHandleChangesNothing) {
  leave_texts_of_an_earlier_failure(handle_);
  fake_d2xx_clear_log();
  for (WD_HANDLE wrong : {other_handle(handle_), WD_HANDLE{nullptr}}) {
    EXPECT_EQ(WD_Close(wrong), WD_ERR_BAD_HANDLE);
    EXPECT_EQ(driver_trace(), std::vector<std::string>{});
    EXPECT_EQ(texts(), (Texts{"WD Read Count Fail - RxCount = 1", "Bytes read should be = 8"}));
  }
  EXPECT_TRUE(command_works(handle_));
  EXPECT_EQ(WD_Close(handle_), WD_OK);
}

TEST_F(Close, SecondCloseOfTheSameHandleGivesBadHandle) {
  ASSERT_EQ(WD_Close(handle_), WD_OK);
  fake_d2xx_clear_log();
  EXPECT_EQ(WD_Close(handle_), WD_ERR_BAD_HANDLE);
  EXPECT_EQ(driver_trace(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarvik::test
