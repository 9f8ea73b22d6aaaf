// When the bridge hands reply bytes to the host: at the timer's next tick, or at once for a full packet.
#include "server/usb_bridge.h"

#include <gtest/gtest.h>

namespace tarvik::sim {
namespace {

using namespace std::chrono_literals;

Bytes counting_bytes(std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

TEST(UsbBridge, AShortReplyWaitsForTheTimersNextTick) {
  UsbBridge bridge(16ms, 0ms);
  EXPECT_FALSE(bridge.next_packet());
  bridge.receive(counting_bytes(8), 3ms);
  EXPECT_EQ(bridge.next_packet(), Nanos(16ms));
  EXPECT_TRUE(bridge.take_sent(15ms).empty());
  EXPECT_EQ(bridge.take_sent(16ms), counting_bytes(8));
  EXPECT_FALSE(bridge.next_packet());
}

TEST(UsbBridge, AnIdleBridgeKeepsTicking) {
  // Empty status packets at 2, 4, 6 ms; a byte at 7.3 ms goes with the one at 8 ms.
  UsbBridge bridge(2ms, 0ms);
  bridge.receive(Bytes{0x01}, 7300us);
  EXPECT_EQ(bridge.next_packet(), Nanos(8ms));
}

TEST(UsbBridge, AFullPacketGoesAtOnceAndRestartsTheTimer) {
  UsbBridge bridge(16ms, 0ms);
  bridge.receive(counting_bytes(70), 1ms);
  EXPECT_EQ(bridge.next_packet(), Nanos(1ms));
  const Bytes first = bridge.take_sent(1ms);
  EXPECT_EQ(first.size(), kUsbPacketData);
  EXPECT_EQ(bridge.next_packet(), Nanos(17ms));
  const Bytes rest = bridge.take_sent(17ms);
  ASSERT_EQ(rest.size(), 8u);
  EXPECT_EQ(rest.front(), kUsbPacketData);
}

TEST(UsbBridge, BytesStillComingAreSplitAtATick) {
  UsbBridge bridge(2ms, 0ms);
  bridge.receive(Bytes{1}, 1000us);
  bridge.receive(Bytes{2}, 1500us);
  bridge.receive(Bytes{3}, 2500us);  // after the tick at 2 ms, which took the first two
  EXPECT_EQ(bridge.take_sent(2500us), (Bytes{1, 2}));
  EXPECT_EQ(bridge.next_packet(), Nanos(4ms));
  EXPECT_EQ(bridge.take_sent(4ms), Bytes{3});
}

}  // namespace
}  // namespace tarvik::sim
