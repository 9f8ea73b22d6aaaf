// Every driver call the library makes, failing with every status a driver can return, at every
// point where the library makes it: the library's status and texts, what it writes, what it
// calls after the failure, and that the next call with a healthy driver works.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_commands.h"
#include "d2xx_api.h"
#include "fake_d2xx.h"
#include "fake_driver.h"
#include "tarvik_int.h"

namespace tarvik::test::reliability {
namespace {

using tarvik::test::ArgumentBlock;
using tarvik::test::board_commands;
using tarvik::test::BoardCommand;

// These calls also stand in kOpenSequence, in the same order. The purge before them and the
// latency timer after them are not part of this group.
constexpr uint32_t kSetUpCalls[] = {FAKE_D2XX_SET_BAUD_RATE, FAKE_D2XX_SET_TIMEOUTS, FAKE_D2XX_SET_DATA_CHARACTERISTICS,
                                    FAKE_D2XX_SET_FLOW_CONTROL, FAKE_D2XX_SET_RTS};
// The driver calls of an open that gets its bridge, in order. Tests compare the whole log with
// this list, so a call added, dropped or moved in WD_Open fails them. The reopen test also relies
// on the version query and FT_OpenEx being the first two.
const std::vector<uint32_t> kOpenSequence = {
    FAKE_D2XX_GET_LIBRARY_VERSION, FAKE_D2XX_OPEN_EX,      FAKE_D2XX_PURGE,
    FAKE_D2XX_SET_BAUD_RATE,       FAKE_D2XX_SET_TIMEOUTS, FAKE_D2XX_SET_DATA_CHARACTERISTICS,
    FAKE_D2XX_SET_FLOW_CONTROL,    FAKE_D2XX_SET_RTS,      FAKE_D2XX_SET_LATENCY_TIMER};
// The info text once the version query has succeeded. The low three bytes of 0x00030118 are
// printed as two hex digits each: 03, 01, 18.
const std::string kVersionLine = "D2xx Dll Version = 0x00030118 - 03.01.18";

// The library's texts show driver statuses as signed numbers: 18 stays "18", while 0xFFFFFFFF
// becomes "-1".
std::string signed_text(uint32_t status) {
  return std::to_string(static_cast<int32_t>(status));
}

class OpenFaults : public FakeDriverTest {
 protected:
  // Also runs after a failed assertion, so a bridge left open in the middle of a loop does not
  // reach the next test.
  void TearDown() override { release_bridge(); }

  // After any failed open, a healthy one works and its handle drives a command.
  void expect_recovery() {
    // Needed before the open: while the fake still holds a bridge, its next FT_OpenEx fails. The
    // library is not told, so WD_Open may start here with a connection whose bridge has already
    // gone.
    release_bridge();
    fake_d2xx_clear_log();
    WD_HANDLE handle = nullptr;
    // A failed ASSERT leaves only this helper; the calling test goes on with its next status.
    ASSERT_EQ(WD_Open(&handle), WD_OK);
    expect_healthy_command(handle);
    EXPECT_EQ(WD_Close(handle), WD_OK);
  }
};

// The version query is the first driver call of an open. When it fails there is no version line
// yet, so the info text is empty, and FT_OpenEx is not tried.
TEST_F(OpenFaults, VersionQueryFailureGivesNoDriverAndStopsThere) {
  for (uint32_t failure : driver_failures()) {
    SCOPED_TRACE("FT_GetLibraryVersion returns " + std::to_string(failure));
    fake_d2xx_reset();
    fake_d2xx_fail_next(FAKE_D2XX_GET_LIBRARY_VERSION, failure);
    // A marker that is neither null nor a handle the library gave out, so a write of either kind
    // to the variable would show.
    WD_HANDLE handle = reinterpret_cast<WD_HANDLE>(0x5A5A);
    EXPECT_EQ(WD_Open(&handle), WD_ERR_NO_DRIVER);
    EXPECT_EQ(handle, reinterpret_cast<WD_HANDLE>(0x5A5A));
    EXPECT_EQ(describe(logged_calls()), "FT_GetLibraryVersion");
    const Texts t = texts();
    EXPECT_EQ(t.error, "FATAL - No comm with FTD2xx.dll!");
    EXPECT_EQ(t.info, "");
    // The marker was not handed out by the library, so closing it has to be refused.
    EXPECT_EQ(WD_Close(handle), WD_ERR_BAD_HANDLE);
    expect_recovery();
  }
}

// Of the 20 statuses tried, only FT_DEVICE_NOT_FOUND has its own result; the other 19 share
// WD_ERR_OPEN_FAILED. The version query has succeeded by then, so the info text holds the version
// line in both cases.
TEST_F(OpenFaults, OpenFailureGivesNotFoundForStatusTwoAndOpenFailedOtherwise) {
  for (uint32_t failure : driver_failures()) {
    SCOPED_TRACE("FT_OpenEx returns " + std::to_string(failure));
    fake_d2xx_reset();
    fake_d2xx_fail_next(FAKE_D2XX_OPEN_EX, failure);
    WD_HANDLE handle = reinterpret_cast<WD_HANDLE>(0x5A5A);
    const WD_STATUS status = WD_Open(&handle);
    const Texts t = texts();
    if (failure == FT_DEVICE_NOT_FOUND) {
      EXPECT_EQ(status, WD_ERR_NOT_FOUND);
      EXPECT_EQ(t.error, "FATAL - No board with description \"TarvikDevice\" found by FTD2xx.dll!");
    } else {
      EXPECT_EQ(status, WD_ERR_OPEN_FAILED);
      EXPECT_EQ(t.error, "FATAL - no Open Handle from FTD2xx.dll!");
    }
    EXPECT_EQ(t.info, kVersionLine);
    EXPECT_EQ(handle, reinterpret_cast<WD_HANDLE>(0x5A5A));
    EXPECT_EQ(describe(logged_calls()), "FT_GetLibraryVersion FT_OpenEx");
    // While no connection is open, a null handle must not pass for one.
    const BoardCommand& command = tarvik::test::board_command("WD_GetTempTickle");
    ArgumentBlock out(0xA5);
    EXPECT_EQ(command.call(nullptr, out.pointers_for(command).data()), WD_ERR_BAD_HANDLE);
    expect_recovery();
  }
}

TEST_F(OpenFaults, FailedPurgeAtOpenIsIgnored) {
  for (uint32_t failure : driver_failures()) {
    SCOPED_TRACE("FT_Purge returns " + std::to_string(failure));
    fake_d2xx_reset();
    fake_d2xx_fail_next(FAKE_D2XX_PURGE, failure);
    WD_HANDLE handle = nullptr;
    EXPECT_EQ(WD_Open(&handle), WD_OK);
    // The full sequence shows that the open carries on after the failed purge, through the line
    // set-up to the latency timer.
    EXPECT_EQ(logged_calls(), kOpenSequence);
    const Texts t = texts();
    EXPECT_EQ(t.error, "");
    EXPECT_EQ(t.info, kVersionLine);
    expect_healthy_command(handle);
    EXPECT_EQ(WD_Close(handle), WD_OK);
  }
}

// Each of the five set-up calls fails alone: status 6, all five made, the handle is out and
// works for commands and for the close.
TEST_F(OpenFaults, AnyLineSetUpFailureGivesCommInitWithTheHandleOut) {
  // Five calls with 20 statuses each make 100 cases, each starting from a reset fake.
  for (uint32_t set_up_call : kSetUpCalls) {
    for (uint32_t failure : driver_failures()) {
      SCOPED_TRACE(std::string(fake_d2xx_call_name(set_up_call)) + " returns " + std::to_string(failure));
      fake_d2xx_reset();
      fake_d2xx_fail_next(set_up_call, failure);
      WD_HANDLE handle = nullptr;
      EXPECT_EQ(WD_Open(&handle), WD_ERR_COMM_INIT);
      EXPECT_NE(handle, nullptr);
      // The handle given out has the same value as the driver's own handle.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(handle), fake_d2xx_open_handle());
      EXPECT_EQ(logged_calls(), kOpenSequence);
      const Texts t = texts();
      EXPECT_EQ(t.error, "FATAL - failed on Comm Parameter Init");
      EXPECT_EQ(t.info, kVersionLine);
      expect_healthy_command(handle);
      // The open reported an error but still holds the bridge, so the caller has to close it as
      // after a good open.
      EXPECT_EQ(WD_Close(handle), WD_OK);
      expect_recovery();
    }
  }
}

// The old connection is closed before a second open; what its clear-RTS and close return
// does not stop the new open.
TEST_F(OpenFaults, FailuresClosingTheOldConnectionOnReopenAreIgnored) {
  for (uint32_t driver_call : {FAKE_D2XX_CLR_RTS, FAKE_D2XX_CLOSE}) {
    for (uint32_t failure : driver_failures()) {
      SCOPED_TRACE(std::string(fake_d2xx_call_name(driver_call)) + " returns " + std::to_string(failure));
      fake_d2xx_reset();
      // The healthy open comes before the fault is armed and empties the log, so the log below
      // holds only the calls of the second open.
      WD_HANDLE old = open_healthy();
      fake_d2xx_fail_next(driver_call, failure);
      WD_HANDLE handle = nullptr;
      const WD_STATUS status = WD_Open(&handle);
      const std::vector<uint32_t> calls = logged_calls();
      // With a failing clear-RTS, all 2 + 9 = 11 calls appear. With a failing close only the first
      // four remain, the last being the FT_OpenEx that is refused.
      std::vector<uint32_t> expected = {FAKE_D2XX_CLR_RTS, FAKE_D2XX_CLOSE};
      expected.insert(expected.end(), kOpenSequence.begin(), kOpenSequence.end());
      if (driver_call == FAKE_D2XX_CLOSE) {
        // The fake still holds the old bridge, so its open says "not opened": status 4.
        expected.resize(4);
        EXPECT_EQ(status, WD_ERR_OPEN_FAILED);
      } else {
        EXPECT_EQ(status, WD_OK);
      }
      EXPECT_EQ(describe(calls), describe(expected));
      if (status == WD_OK) expect_healthy_command(handle);
      // If the new connection has the same handle value as the old one, closing the old handle
      // would close the live connection, so the check is skipped. After a refused open the
      // variable is still null, and the check runs.
      if (handle != old) {
        EXPECT_EQ(WD_Close(old), WD_ERR_BAD_HANDLE);
      }
      expect_recovery();
    }
  }
}

class CloseFaults : public FakeDriverTest {
 protected:
  // A close that failed in the driver leaves the fake holding its bridge, which must be let go
  // before the next test.
  void TearDown() override { release_bridge(); }
};

TEST_F(CloseFaults, FailedClearRtsIsIgnored) {
  for (uint32_t failure : driver_failures()) {
    SCOPED_TRACE("FT_ClrRts returns " + std::to_string(failure));
    fake_d2xx_reset();
    WD_HANDLE handle = open_healthy();
    fake_d2xx_fail_next(FAKE_D2XX_CLR_RTS, failure);
    EXPECT_EQ(WD_Close(handle), WD_OK);
    EXPECT_EQ(describe(logged_calls()), "FT_ClrRts FT_Close");
    // The fake has no bridge left, so the failed clear-RTS did not keep the real close from
    // happening.
    EXPECT_EQ(fake_d2xx_open_handle(), 0u);
  }
}

// A failed close gives -1 and leaves the texts alone; the connection counts as closed.
TEST_F(CloseFaults, FailedCloseGivesMinusOneAndTheHandleIsGone) {
  for (uint32_t failure : driver_failures()) {
    SCOPED_TRACE("FT_Close returns " + std::to_string(failure));
    fake_d2xx_reset();
    WD_HANDLE handle = open_healthy();
    // Provokes a read failure first so that the error text is not empty. Otherwise a close that
    // cleared the texts would look the same as one that left them alone.
    fake_d2xx_fail_next(FAKE_D2XX_READ, FT_IO_ERROR);
    const BoardCommand& command = tarvik::test::board_command("WD_GetTempTickle");
    ArgumentBlock out(0xA5);
    ASSERT_EQ(command.call(handle, out.pointers_for(command).data()), WD_ERR_READ);
    const Texts before = texts();

    fake_d2xx_fail_next(FAKE_D2XX_CLOSE, failure);
    EXPECT_EQ(WD_Close(handle), WD_CLOSE_FAILED);
    const Texts after = texts();
    EXPECT_EQ(after.error, before.error);
    EXPECT_EQ(after.info, before.info);

    // Emptied here so that the count of 0 below covers just the two calls on the dead handle: both
    // must be refused before they reach the driver.
    fake_d2xx_clear_log();
    EXPECT_EQ(WD_Close(handle), WD_ERR_BAD_HANDLE);
    EXPECT_EQ(command.call(handle, out.pointers_for(command).data()), WD_ERR_BAD_HANDLE);
    EXPECT_EQ(fake_d2xx_call_count(), 0u) << "a closed connection reached the driver";

    // The library counts the connection as closed, but the fake still holds the bridge. Without
    // this the next open would be refused.
    release_bridge();
    WD_HANDLE again = open_healthy();
    expect_healthy_command(again);
    EXPECT_EQ(WD_Close(again), WD_OK);
  }
}

// The exchange: purge, write, read. Every board command, every status.
class ExchangeFaults : public FakeDriverTest, public ::testing::WithParamInterface<BoardCommand> {};

TEST_P(ExchangeFaults, FailedPurgeIsIgnored) {
  const BoardCommand& command = GetParam();
  for (uint32_t failure : driver_failures()) {
    SCOPED_TRACE("FT_Purge returns " + std::to_string(failure));
    fake_d2xx_reset();
    WD_HANDLE handle = open_healthy();
    // Armed after the open, because WD_Open purges too and would use up the fault before the
    // command runs.
    fake_d2xx_fail_next(FAKE_D2XX_PURGE, failure);
    queue_reply(valid_reply(command.reply_length));
    ArgumentBlock out(0xA5);
    EXPECT_EQ(command.call(handle, out.pointers_for(command).data()), WD_OK);
    EXPECT_EQ(describe(logged_calls()), "FT_Purge FT_Write FT_Read");
  }
}

// No reply is queued, since the exchange must stop at the write. The healthy command at the end
// queues its own.
TEST_P(ExchangeFaults, FailedWriteGivesWriteFailAndNoRead) {
  const BoardCommand& command = GetParam();
  for (uint32_t failure : driver_failures()) {
    SCOPED_TRACE("FT_Write returns " + std::to_string(failure));
    fake_d2xx_reset();
    WD_HANDLE handle = open_healthy();
    fake_d2xx_fail_next(FAKE_D2XX_WRITE, failure);
    ArgumentBlock out(0xA5);
    // Copied before the call, so the comparison finds any output byte that no longer holds 0xA5.
    const ArgumentBlock before = out;
    EXPECT_EQ(command.call(handle, out.pointers_for(command).data()), WD_ERR_WRITE);
    EXPECT_TRUE(out == before) << "an output was written";
    EXPECT_EQ(describe(logged_calls()), "FT_Purge FT_Write");
    const Texts t = texts();
    EXPECT_EQ(t.error, "WD Write Fail - Extended FT Code = " + signed_text(failure));
    // The open had set the version line as info text; a failed exchange leaves it empty.
    EXPECT_EQ(t.info, "");
    expect_healthy_command(handle);
  }
}

// Unlike a failed write, this fault comes after the request has gone out, so the log shows all
// three calls. The outputs must still be untouched.
TEST_P(ExchangeFaults, FailedReadGivesReadFailWithTheDriverStatus) {
  const BoardCommand& command = GetParam();
  for (uint32_t failure : driver_failures()) {
    SCOPED_TRACE("FT_Read returns " + std::to_string(failure));
    fake_d2xx_reset();
    WD_HANDLE handle = open_healthy();
    // A full, valid reply is waiting: the failed read must not take it.
    queue_reply(valid_reply(command.reply_length));
    fake_d2xx_fail_next(FAKE_D2XX_READ, failure);
    ArgumentBlock out(0xA5);
    const ArgumentBlock before = out;
    EXPECT_EQ(command.call(handle, out.pointers_for(command).data()), WD_ERR_READ);
    EXPECT_TRUE(out == before) << "an output was written";
    EXPECT_EQ(describe(logged_calls()), "FT_Purge FT_Write FT_Read");
    const Texts t = texts();
    EXPECT_EQ(t.error, "WD Read Fail - Extended FT Code = " + signed_text(failure));
    EXPECT_EQ(t.info, "");
    // The reply that stayed queued is dropped by the next exchange's purge.
    expect_healthy_command(handle);
  }
}

// Test names drop the first three characters, so "WD_GetBuzzer" runs as "GetBuzzer". The names
// must stay unique, or the suite cannot be registered.
INSTANTIATE_TEST_SUITE_P(EveryBoardCommand, ExchangeFaults, ::testing::ValuesIn(board_commands()),
                         [](const auto& row) { return std::string(row.param.name).substr(3); });

}  // namespace
}  // namespace tarvik::test::reliability
