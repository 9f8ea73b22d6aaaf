// Purging the kernel's queues, and a device that goes away under an open handle.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <chrono>
#include <thread>
#include <vector>

#include "d2xx_api.h"
#include "pty_peer.h"

namespace tarvik::test {
namespace {

class Purge : public ::testing::Test {
 protected:
  // Reads that are expected to find nothing wait out this time-out, so it is kept short.
  void SetUp() override { ASSERT_EQ(FT_SetTimeouts(port_.handle(), 300, 300), FT_OK); }

  PtyPeer peer_;
  OpenedPort port_{peer_};
};

TEST_F(Purge, ReceivePurgeDropsUnreadInput) {
  const FT_HANDLE h = port_.handle();
  peer_.send({'a', 'b', 'c'});
  uint8_t byte = 0;
  uint32_t received = 0;
  // The first byte proves the rest is queued too: they came in one write.
  ASSERT_EQ(FT_Read(h, &byte, 1, &received), FT_OK);
  ASSERT_EQ(received, 1u);

  ASSERT_EQ(FT_Purge(h, FT_PURGE_RX), FT_OK);
  uint8_t rest[2] = {};
  // A time-out is not an error here: the call returns FT_OK and the count tells that nothing came.
  EXPECT_EQ(FT_Read(h, rest, sizeof rest, &received), FT_OK);
  EXPECT_EQ(received, 0u) << "'b' and 'c' outlived the purge";

  // A new byte shows that the purge emptied the queue without stopping reception.
  peer_.send({'z'});
  EXPECT_EQ(FT_Read(h, &byte, 1, &received), FT_OK);
  EXPECT_EQ(received, 1u);
  EXPECT_EQ(byte, 'z');
}

TEST_F(Purge, MaskChoosesTheQueues) {
  // In packet mode the far end of a pseudo-terminal learns which queues were flushed.
  int packet_mode = 1;
  // In this mode each read from the master starts with a control byte. A flush produces a read of
  // that byte alone, which is why a list of one element is expected below.
  ASSERT_EQ(ioctl(peer_.master(), TIOCPKT, &packet_mode), 0);
  struct Case {
    uint32_t mask;
    uint8_t flushed;
  };
  for (const Case c : {Case{FT_PURGE_RX, TIOCPKT_FLUSHREAD}, Case{FT_PURGE_TX, TIOCPKT_FLUSHWRITE},
                       Case{FT_PURGE_RX | FT_PURGE_TX, TIOCPKT_FLUSHREAD | TIOCPKT_FLUSHWRITE}}) {
    SCOPED_TRACE("mask " + std::to_string(c.mask));
    ASSERT_EQ(FT_Purge(port_.handle(), c.mask), FT_OK);
    EXPECT_EQ(peer_.receive(1000), std::vector<uint8_t>{c.flushed});
  }
  // The receive and transmit bits are 1 and 2, so 4 names no queue.
  EXPECT_EQ(FT_Purge(port_.handle(), 4), FT_INVALID_PARAMETER);
}

// Every call but FT_Close on a handle whose device has gone, each answered without touching the port.
void expect_every_call_fails_with_io_error(FT_HANDLE h) {
  uint8_t buffer[4] = {1, 2, 3, 4};
  uint32_t count = 99;
  EXPECT_EQ(FT_Read(h, buffer, sizeof buffer, &count), FT_IO_ERROR);
  EXPECT_EQ(FT_Write(h, buffer, sizeof buffer, &count), FT_IO_ERROR);
  EXPECT_EQ(FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX), FT_IO_ERROR);
  EXPECT_EQ(FT_SetBaudRate(h, 18468), FT_IO_ERROR);
  EXPECT_EQ(FT_SetTimeouts(h, 750, 750), FT_IO_ERROR);
  EXPECT_EQ(FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE), FT_IO_ERROR);
  EXPECT_EQ(FT_SetFlowControl(h, FT_FLOW_NONE, 0, 0), FT_IO_ERROR);
  EXPECT_EQ(FT_SetRts(h), FT_IO_ERROR);
  EXPECT_EQ(FT_ClrRts(h), FT_IO_ERROR);
  EXPECT_EQ(FT_SetLatencyTimer(h, 2), FT_IO_ERROR);
}

class Unplug : public ::testing::Test {
 protected:
  // Far longer than the limit the test allows, so a read that misses the hang-up and waits for its
  // time-out is caught.
  void SetUp() override { ASSERT_EQ(FT_SetTimeouts(port_.handle(), 5000, 5000), FT_OK); }

  PtyPeer peer_;
  OpenedPort port_{peer_};
};

// Each case uses a new peer and port, because what is tested is the first call to meet the
// hang-up, whichever call that is. Later calls must then fail in the same way.
TEST(GoneDevice, FailsEveryCallAtOnceUntilClosed) {
  struct Case {
    const char* first_call;
    FT_STATUS (*call)(FT_HANDLE);
  };
  // The lambdas capture nothing, so they convert to the plain function pointer in Case.
  const Case cases[] = {
      {"read",
       [](FT_HANDLE h) {
         uint8_t buffer[8];
         uint32_t received = 0;
         return FT_Read(h, buffer, sizeof buffer, &received);
       }},
      {"write",
       [](FT_HANDLE h) {
         uint8_t request[] = {0x01, 0x01, 0x02, 0x6C};
         uint32_t written = 0;
         return FT_Write(h, request, sizeof request, &written);
       }},
      {"RTS", [](FT_HANDLE h) { return FT_SetRts(h); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("first call after the device went: ") + c.first_call);
    PtyPeer peer;
    OpenedPort port(peer);
    ASSERT_EQ(FT_SetTimeouts(port.handle(), 5000, 5000), FT_OK);
    peer.vanish();
    const int64_t start = now_ns();
    EXPECT_EQ(c.call(port.handle()), FT_IO_ERROR);
    // With time-outs of 5000 ms, staying under 500 ms means that the call did not wait for data or
    // for room to write.
    EXPECT_LT(elapsed_ms_since(start), 500);
    expect_every_call_fails_with_io_error(port.handle());
    // The handle still has to be closed by its user after the device has gone, and that close
    // succeeds.
    EXPECT_EQ(port.close(), FT_OK);
    // Before the close the answer was FT_IO_ERROR; after it the same value is no handle at all.
    EXPECT_EQ(FT_SetRts(port.handle()), FT_INVALID_HANDLE);
  }
}

TEST_F(Unplug, ReadWaitingForABoardEndsWhenItGoes) {
  // Starts at 99 so that the 0 checked below must have been written by FT_Read.
  uint32_t received = 99;
  const int64_t start = now_ns();
  FT_STATUS status;
  {
    uint8_t buffer[8];
    std::thread unplug([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the read start waiting first
      peer_.vanish();
    });
    // Blocks in this thread while the other one hangs up the line. The peer sends nothing, so only
    // the hang-up or the time-out can end the read.
    status = FT_Read(port_.handle(), buffer, sizeof buffer, &received);
    // A std::thread must be joined before it is destroyed, or the program terminates. The join
    // also ensures that vanish has finished before the checks.
    unplug.join();
  }
  EXPECT_EQ(status, FT_IO_ERROR);
  EXPECT_EQ(received, 0u);
  EXPECT_LT(elapsed_ms_since(start), 2000) << "the read sat out its 5 s time-out";
  expect_every_call_fails_with_io_error(port_.handle());
}

}  // namespace
}  // namespace tarvik::test
