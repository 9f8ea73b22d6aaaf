// FT_Read and FT_Write against a peer on a pseudo-terminal: one time-out for the whole call.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "d2xx_api.h"
#include "pty_peer.h"

using namespace std::chrono_literals;

namespace tarvik::test {
namespace {

// Windows around the 750 ms time-out, wide enough for a loaded machine. A per-byte (VTIME-like)
// timer would run on for as long as bytes keep coming, far past the upper end.
constexpr int64_t kEarliestMs = 700;
constexpr int64_t kLatestMs = 1100;

// Runs an action every interval on its own thread until stopped; stopping does not wait out the interval.
class Every {
 public:
  template <typename Action>
  Every(std::chrono::milliseconds interval, int times, Action action)
      : thread_([this, interval, times, action] {
          std::unique_lock lock(mutex_);
          for (int i = 0; i < times; ++i) {
            if (stop_requested_.wait_for(lock, interval, [this] { return stop_; })) return;
            action(i);
          }
        }) {}
  ~Every() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stop_requested_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable stop_requested_;
  bool stop_ = false;
  std::thread thread_;
};

class ReadWrite : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(FT_SetTimeouts(handle(), 750, 750), FT_OK); }
  FT_HANDLE handle() const { return port_.handle(); }

  PtyPeer peer_;
  OpenedPort port_{peer_};
};

TEST_F(ReadWrite, TricklingPeerStillEndsTheReadAtItsTimeOut) {
  struct Case {
    std::chrono::milliseconds interval;
    uint32_t least_bytes, most_bytes;  // what arrives within 750 ms at that pace, if the peer is late or not
  };
  for (const Case c : {Case{300ms, 1, 2}, Case{700ms, 0, 1}}) {
    SCOPED_TRACE("one byte every " + std::to_string(c.interval.count()) + " ms");
    ASSERT_EQ(FT_Purge(handle(), FT_PURGE_RX), FT_OK);
    std::vector<uint8_t> buffer(10, 0);
    uint32_t received = 99;
    const int64_t start = now_ns();
    FT_STATUS status;
    {
      Every peer(c.interval, 10, [this](int i) { peer_.send({static_cast<uint8_t>(0xA0 + i)}); });
      status = FT_Read(handle(), buffer.data(), 10, &received);
    }
    const int64_t took = elapsed_ms_since(start);
    EXPECT_EQ(status, FT_OK);
    EXPECT_GE(took, kEarliestMs);
    EXPECT_LE(took, kLatestMs);
    EXPECT_GE(received, c.least_bytes);
    EXPECT_LE(received, c.most_bytes);
    for (uint32_t i = 0; i < received && i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xA0 + i);
  }
}

TEST_F(ReadWrite, SilentPeerGivesOkWithNothingAfterTheTimeOut) {
  uint8_t buffer[8];
  uint32_t received = 99;
  const int64_t start = now_ns();
  EXPECT_EQ(FT_Read(handle(), buffer, sizeof buffer, &received), FT_OK);
  const int64_t took = elapsed_ms_since(start);
  EXPECT_EQ(received, 0u);
  EXPECT_GE(took, kEarliestMs);
  EXPECT_LE(took, kLatestMs);
}

TEST_F(ReadWrite, CompleteReplyReturnsAtOnceAndRequestReachesThePeer) {
  uint8_t request[] = {0x01, 0x01, 0x02, 0x6C};
  uint32_t written = 0;
  ASSERT_EQ(FT_Write(handle(), request, sizeof request, &written), FT_OK);
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(peer_.receive(1000), (std::vector<uint8_t>{0x01, 0x01, 0x02, 0x6C}));

  peer_.send({1, 2, 3, 4, 5, 6, 7, 8});
  uint8_t reply[8] = {};
  uint32_t received = 0;
  const int64_t start = now_ns();
  EXPECT_EQ(FT_Read(handle(), reply, sizeof reply, &received), FT_OK);
  EXPECT_LT(elapsed_ms_since(start), 500);
  EXPECT_EQ(received, 8u);
  EXPECT_EQ(reply[7], 8);
}

// The read waits for its whole length at once; what came by the time-out is still handed over.
TEST_F(ReadWrite, ShortReplyIsReadAtTheTimeOut) {
  peer_.send({0x01, 0x01, 0xF1, 0xF9});
  uint8_t reply[8] = {};
  uint32_t received = 0;
  const int64_t start = now_ns();
  EXPECT_EQ(FT_Read(handle(), reply, sizeof reply, &received), FT_OK);
  const int64_t took = elapsed_ms_since(start);
  EXPECT_EQ(received, 4u);
  EXPECT_EQ(reply[2], 0xF1);
  EXPECT_EQ(reply[3], 0xF9);
  EXPECT_GE(took, kEarliestMs);
  EXPECT_LE(took, kLatestMs);
}

TEST_F(ReadWrite, NoTimeOutWaitsUntilTheReadIsComplete) {
  ASSERT_EQ(FT_SetTimeouts(handle(), 0, 0), FT_OK);
  uint8_t reply[4] = {};
  uint32_t received = 0;
  {
    Every peer(300ms, 2, [this](int i) { peer_.send({static_cast<uint8_t>(2 * i), static_cast<uint8_t>(2 * i + 1)}); });
    EXPECT_EQ(FT_Read(handle(), reply, sizeof reply, &received), FT_OK);
  }
  EXPECT_EQ(received, 4u);
  EXPECT_EQ(reply[3], 3);
}

TEST_F(ReadWrite, PeerThatReadsNothingEndsTheWriteAtItsTimeOutWithAShortCount) {
  std::vector<uint8_t> flood(1 << 20, 0x55);
  uint32_t written = 0;
  const int64_t start = now_ns();
  EXPECT_EQ(FT_Write(handle(), flood.data(), static_cast<uint32_t>(flood.size()), &written), FT_OK);
  const int64_t took = elapsed_ms_since(start);
  EXPECT_LT(written, flood.size());
  EXPECT_GE(took, kEarliestMs);
  EXPECT_LE(took, kLatestMs);
}

void ignore_signal(int) {}

TEST_F(ReadWrite, SignalsDuringAReadNeitherEndNorStretchIt) {
  // No SA_RESTART: every signal interrupts the wait, as it would in a host that installs handlers.
  struct sigaction action {};
  action.sa_handler = ignore_signal;
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  const pthread_t reader = pthread_self();

  uint32_t received = 99;
  const int64_t start = now_ns();
  FT_STATUS status;
  {
    uint8_t buffer[4];
    Every interrupter(100ms, 5, [reader](int) { pthread_kill(reader, SIGUSR1); });
    status = FT_Read(handle(), buffer, sizeof buffer, &received);
  }
  const int64_t took = elapsed_ms_since(start);
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(status, FT_OK);
  EXPECT_EQ(received, 0u);
  EXPECT_GE(took, kEarliestMs);
  EXPECT_LE(took, kLatestMs);
}

TEST_F(ReadWrite, AReadWaitingOnOneHandleHoldsUpNoOtherHandle) {
  PtyPeer other_peer;
  OpenedPort other(other_peer);
  ASSERT_EQ(other.status(), FT_OK);
  uint8_t buffer[4];
  uint32_t received = 99;
  FT_STATUS status = FT_OTHER_ERROR;
  std::atomic<bool> reading = false;
  const int64_t start = now_ns();
  std::thread reader([&] {
    reading = true;
    status = FT_Read(handle(), buffer, sizeof buffer, &received);
  });
  while (!reading) std::this_thread::yield();
  // Calls on the other handle over most of the 750 ms read: with one lock for all ports, one of
  // them would wait for the read to end.
  int64_t longest_ms = 0;
  while (elapsed_ms_since(start) < 500) {
    const int64_t call_start = now_ns();
    EXPECT_EQ(FT_SetRts(other.handle()), FT_OK);
    longest_ms = std::max(longest_ms, elapsed_ms_since(call_start));
    std::this_thread::sleep_for(10ms);
  }
  reader.join();
  EXPECT_LT(longest_ms, 200);  // a call held up by the read would wait 250 ms or more
  EXPECT_EQ(status, FT_OK);
  EXPECT_EQ(received, 0u);
}

TEST_F(ReadWrite, NullCountsAreRefused) {
  uint8_t buffer[4] = {};
  EXPECT_EQ(FT_Read(handle(), buffer, sizeof buffer, nullptr), FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_Write(handle(), buffer, sizeof buffer, nullptr), FT_INVALID_PARAMETER);
  uint32_t count = 99;
  EXPECT_EQ(FT_Read(handle(), nullptr, 4, &count), FT_INVALID_PARAMETER);
}

}  // namespace
}  // namespace tarvik::test
