// The fake D2XX provider keeps the promises of fake_d2xx.h that the library tests, the
// fuzzers and the Windows tests build on.
#include <gtest/gtest.h>

#include "d2xx_api.h"
#include "fake_d2xx.h"
#include "support/driver_log.h"

namespace tarvik::test {
namespace {

// Drives a fake FT_ driver directly, with no library in between, to pin down the behaviour that
// scripted tests depend on. Each test starts from a reset fake with one open handle and an empty
// call log. Replies are queued first, FT_Write or FT_Purge makes them arrive, and FT_Read then
// collects what is pending, while forced statuses and chopped or misreported reads disturb that
// path. The fake's state is shared by the whole process, so it is reset on both sides of a test.
class FakeProvider : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_d2xx_reset();
    ASSERT_EQ(FT_OpenEx(description_, FT_OPEN_BY_DESCRIPTION, &handle_), FT_OK);
    // Drops the FT_OpenEx entry, so that driver_trace() and driver_calls()[0] begin with the
    // test's own first call.
    fake_d2xx_clear_log();
  }
  // GoogleTest runs this even after a failed assertion, so forced statuses, queued replies and a
  // handle left open don't reach the next test.
  void TearDown() override { fake_d2xx_reset(); }

  // Returns the bytes that the driver reports as read, or nothing when a failure was expected. The
  // count starts at 0xDEAD, so a successful read that left it unset would give an oversized result
  // and fail the caller's comparison.
  Bytes read(uint32_t length, FT_STATUS expected = FT_OK) {
    Bytes buffer(length + 4, 0xEE);
    uint32_t count = 0xDEAD;
    EXPECT_EQ(FT_Read(handle_, buffer.data(), length, &count), expected);
    if (expected != FT_OK) return {};
    buffer.resize(count);
    return buffer;
  }
  // FT_Write takes a non-const pointer, hence the cast. The written count is dropped, as callers
  // look at the status alone.
  FT_STATUS write(const Bytes& bytes) {
    uint32_t written = 0;
    return FT_Write(handle_, const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &written);
  }

  // Twelve characters and the terminator, in a writable array because FT_OpenEx takes a non-const
  // pointer.
  char description_[13] = "TarvikDevice";
  FT_HANDLE handle_ = nullptr;
};

TEST_F(FakeProvider, ScriptedRepliesArriveOnePerWriteAndReadsNeverWait) {
  queue_reply({0x01, 0x02, 0x03});
  queue_reply({0x04});
  // A scripted reply stays out of the receive queue until a write releases it, so this read comes
  // back empty at once.
  EXPECT_EQ(read(8), Bytes{});
  ASSERT_EQ(write({0xAA}), FT_OK);
  EXPECT_EQ(read(2), (Bytes{0x01, 0x02}));
  EXPECT_EQ(read(8), (Bytes{0x03}));
  ASSERT_EQ(write({0xAA}), FT_OK);
  ASSERT_EQ(write({0xAA}), FT_OK);  // nothing left to answer with
  EXPECT_EQ(read(8), (Bytes{0x04}));
}

TEST_F(FakeProvider, PurgeOfTheReceiveQueueDropsInjectedAndScriptedBytes) {
  queue_reply({0x01, 0x02});
  ASSERT_EQ(write({0xAA}), FT_OK);
  inject_received({0x03});
  // Two bytes released by the write and one injected without any write.
  EXPECT_EQ(fake_d2xx_received_pending(), 3u);
  ASSERT_EQ(FT_Purge(handle_, FT_PURGE_TX), FT_OK);
  EXPECT_EQ(fake_d2xx_received_pending(), 3u);
  ASSERT_EQ(FT_Purge(handle_, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
  EXPECT_EQ(read(8), Bytes{});
}

TEST_F(FakeProvider, LateRepliesArriveOneAfterEachPurgeOfTheReceiveQueue) {
  const Bytes first = {0x01, 0x02};
  const Bytes second = {0x03};
  fake_d2xx_queue_late_reply(first.data(), static_cast<uint32_t>(first.size()));
  fake_d2xx_queue_late_reply(second.data(), static_cast<uint32_t>(second.size()));
  ASSERT_EQ(write({0xAA}), FT_OK);
  // Neither the write nor a transmit purge releases a late reply; only a purge that includes the
  // receive queue does.
  ASSERT_EQ(FT_Purge(handle_, FT_PURGE_TX), FT_OK);
  EXPECT_EQ(read(8), Bytes{});
  inject_received({0x07});
  ASSERT_EQ(FT_Purge(handle_, FT_PURGE_RX), FT_OK);  // drops 07, then the first arrives
  EXPECT_EQ(read(8), first);
  // A purge that fails must not use up a late reply: the second one is still there for the next
  // successful purge.
  fake_d2xx_fail_next(FAKE_D2XX_PURGE, FT_IO_ERROR);
  ASSERT_EQ(FT_Purge(handle_, FT_PURGE_RX), FT_IO_ERROR);
  EXPECT_EQ(read(8), Bytes{});
  ASSERT_EQ(FT_Purge(handle_, FT_PURGE_RX), FT_OK);
  EXPECT_EQ(read(8), second);
  ASSERT_EQ(FT_Purge(handle_, FT_PURGE_RX), FT_OK);
  EXPECT_EQ(read(8), Bytes{});
}

TEST_F(FakeProvider, ForcedStatusesFailWithoutEffectQueuedOnesFirst) {
  queue_reply({0x01});
  fake_d2xx_set_status(FAKE_D2XX_WRITE, FT_IO_ERROR);
  // FT_OK can be queued too, which lets one call through before the persistent status applies.
  // That first write also releases the byte 01 read at the end.
  fake_d2xx_fail_next(FAKE_D2XX_WRITE, FT_OK);
  fake_d2xx_fail_next(FAKE_D2XX_WRITE, FT_OTHER_ERROR);
  EXPECT_EQ(write({0xAA}), FT_OK);           // the queued "normal" one
  EXPECT_EQ(write({0xAA}), FT_OTHER_ERROR);  // the queued failure
  EXPECT_EQ(write({0xAA}), FT_IO_ERROR);     // the persistent one from now on
  fake_d2xx_set_status(FAKE_D2XX_WRITE, FT_OK);
  EXPECT_EQ(write({0xAA}), FT_OK);

  // A failed read hands out nothing: the byte is still there afterwards.
  fake_d2xx_fail_next(FAKE_D2XX_READ, FT_IO_ERROR);
  read(8, FT_IO_ERROR);
  EXPECT_EQ(read(8), (Bytes{0x01}));
}

TEST_F(FakeProvider, CallsOnAHandleThatIsNotOpenAreRefusedAndLogged) {
  // A value that differs from the one open handle, so it stands for a handle that was never given
  // out.
  FT_HANDLE other = reinterpret_cast<FT_HANDLE>(reinterpret_cast<uintptr_t>(handle_) + 1);
  EXPECT_EQ(FT_SetRts(other), FT_INVALID_HANDLE);
  EXPECT_EQ(FT_SetRts(nullptr), FT_INVALID_HANDLE);
  ASSERT_EQ(FT_Close(handle_), FT_OK);
  EXPECT_EQ(FT_Purge(handle_, FT_PURGE_RX), FT_INVALID_HANDLE);
  EXPECT_EQ(driver_trace(),
            (std::vector<std::string>{call("FT_SetRts", other, "", FT_INVALID_HANDLE),
                                      call("FT_SetRts", uintptr_t{0}, "", FT_INVALID_HANDLE), call("FT_Close", handle_),
                                      call("FT_Purge", handle_, "1", FT_INVALID_HANDLE)}));
}

TEST_F(FakeProvider, OneBoardOpensOnceByItsDescriptionWithADistinctHandleEachTime) {
  FT_HANDLE second = nullptr;
  EXPECT_EQ(FT_OpenEx(description_, FT_OPEN_BY_DESCRIPTION, &second), FT_DEVICE_NOT_OPENED);
  ASSERT_EQ(FT_Close(handle_), FT_OK);
  // One character short of the description, which shows that a prefix is not enough to match.
  char other[] = "TarvikDevic";
  EXPECT_EQ(FT_OpenEx(other, FT_OPEN_BY_DESCRIPTION, &second), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(FT_OpenEx(description_, FT_OPEN_BY_SERIAL_NUMBER, &second), FT_DEVICE_NOT_FOUND);
  ASSERT_EQ(FT_OpenEx(description_, FT_OPEN_BY_DESCRIPTION, &second), FT_OK);
  EXPECT_NE(second, nullptr);
  // The new handle differs from the closed one, so a caller still using the old value is refused
  // instead of reaching the reopened board.
  EXPECT_NE(second, handle_);
  EXPECT_EQ(fake_d2xx_open_handle(), reinterpret_cast<uintptr_t>(second));

  ASSERT_EQ(FT_Close(second), FT_OK);
  fake_d2xx_set_next_handle(0x1234);
  ASSERT_EQ(FT_OpenEx(description_, FT_OPEN_BY_DESCRIPTION, &second), FT_OK);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(second), 0x1234u);

  ASSERT_EQ(FT_Close(second), FT_OK);
  // With a null description no board can be found, not even under the name that worked before.
  fake_d2xx_set_description(nullptr);
  EXPECT_EQ(FT_OpenEx(description_, FT_OPEN_BY_DESCRIPTION, &second), FT_DEVICE_NOT_FOUND);
}

TEST_F(FakeProvider, HostileReadsMisreportAndChopReplies) {
  queue_reply({0x01, 0x02, 0x03, 0x04, 0x05});
  ASSERT_EQ(write({0xAA}), FT_OK);
  // Five bytes are pending and eight are asked for, but each read now hands out at most two.
  fake_d2xx_set_read_chunk(2);
  EXPECT_EQ(read(8), (Bytes{0x01, 0x02}));

  fake_d2xx_misreport_next_count(FAKE_D2XX_READ, 1);
  Bytes buffer(4, 0xEE);
  uint32_t count = 0;
  ASSERT_EQ(FT_Read(handle_, buffer.data(), 4, &count), FT_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(hex(buffer), "03 04 EE EE");  // copied two, reported one
  std::vector<FakeD2xxCall> calls = driver_calls();
  // The log keeps both figures: two bytes really copied and the one that the caller was told
  // about.
  EXPECT_EQ(calls.back().data_length, 2u);
  EXPECT_EQ(calls.back().reported_count, 1u);
}

TEST_F(FakeProvider, LogsArgumentsAndBytes) {
  uint32_t version = 0;
  ASSERT_EQ(FT_GetLibraryVersion(&version), FT_OK);
  EXPECT_EQ(version, FAKE_D2XX_DEFAULT_LIBRARY_VERSION);
  fake_d2xx_fail_next(FAKE_D2XX_WRITE, FT_IO_ERROR);
  EXPECT_EQ(write({0x01, 0x02}), FT_IO_ERROR);
  EXPECT_EQ(FT_SetDataCharacteristics(handle_, 7, 2, 1), FT_OK);
  EXPECT_EQ(FT_SetFlowControl(handle_, FT_FLOW_RTS_CTS, 0x11, 0x13), FT_OK);
  // The failed write is logged with its bytes as well. Numbers appear in decimal, so the flow
  // control characters 0x11 and 0x13 show as 17 and 19.
  EXPECT_EQ(driver_trace(), (std::vector<std::string>{"FT_GetLibraryVersion() = 0",
                                                      call("FT_Write", handle_, "[01 02], 2", FT_IO_ERROR),
                                                      call("FT_SetDataCharacteristics", handle_, "7, 2, 1"),
                                                      call("FT_SetFlowControl", handle_, "256, 17, 19")}));
  EXPECT_EQ(driver_calls()[0].args[0], FAKE_D2XX_DEFAULT_LIBRARY_VERSION);
}

TEST_F(FakeProvider, ResetForgetsEverything) {
  fake_d2xx_set_library_version(1);
  fake_d2xx_set_status(FAKE_D2XX_SET_RTS, FT_IO_ERROR);
  queue_reply({0x01});
  inject_received({0x02});
  // The handle is still open here; the reset has to forget it, or the FT_OpenEx below would be
  // refused as a second open.
  fake_d2xx_reset();
  EXPECT_EQ(fake_d2xx_call_count(), 0u);
  EXPECT_EQ(fake_d2xx_open_handle(), 0u);
  EXPECT_EQ(fake_d2xx_received_pending(), 0u);
  uint32_t version = 0;
  EXPECT_EQ(FT_GetLibraryVersion(&version), FT_OK);
  EXPECT_EQ(version, FAKE_D2XX_DEFAULT_LIBRARY_VERSION);
  FT_HANDLE again = nullptr;
  ASSERT_EQ(FT_OpenEx(description_, FT_OPEN_BY_DESCRIPTION, &again), FT_OK);
  EXPECT_EQ(again, handle_);  // numbering restarts
  EXPECT_EQ(FT_SetRts(again), FT_OK);
  EXPECT_EQ(write({0xAA}), FT_OK);
  // Empty because both the scripted 01, which the write would have released, and the injected 02
  // are gone.
  EXPECT_EQ(read(8), Bytes{});
}

}  // namespace
}  // namespace tarvik::test
