// The parts of the board that move with time, on a clock the test steps by hand.
#include <gtest/gtest.h>

#include "model/board.h"
#include "request.h"

namespace tarvik::sim {
namespace {

using namespace std::chrono_literals;
using test::be16;
using test::parsed;
using test::reply_data;
using test::request;

class BoardTimeTest : public ::testing::Test {
 protected:
  Bytes send(const Bytes& code_and_params) { return reply_data(board_.answer(parsed(request(code_and_params)))); }
  int temperature() { return static_cast<std::int8_t>(send({0x02})[0]); }
  int reset_count() { return send({0x08, 0x00})[0]; }

  ManualClock clock_;
  Board board_{clock_, NvSettings{}};
};

TEST_F(BoardTimeTest, TemperatureWandersAndTakesTheOffset) {
  EXPECT_EQ(temperature(), 28);
  clock_.advance(10s);
  EXPECT_EQ(temperature(), 29);
  clock_.advance(60s);  // step 7 of the 8-step cycle
  EXPECT_EQ(temperature(), 29);
  send({0x09, 0x1E, 0x01});  // 5-bit -2
  EXPECT_EQ(temperature(), 27);
  send({0x09, 0x0F, 0x01});
  EXPECT_EQ(temperature(), 44);
}

TEST_F(BoardTimeTest, TickleStateFollowsTheTimeSinceThePreviousRequest) {
  clock_.advance(5s);
  Bytes late = send({0x02});
  EXPECT_EQ(late[1], 0);
  EXPECT_EQ(be16(late[2], late[3]), 5000);
  clock_.advance(250ms);
  Bytes soon = send({0x02});
  EXPECT_EQ(soon[1], 1);
  EXPECT_EQ(be16(soon[2], soon[3]), 250);
  clock_.advance(100s);
  Bytes capped = send({0x02});
  EXPECT_EQ(be16(capped[2], capped[3]), 0xFFFF);
}

TEST_F(BoardTimeTest, WatchdogResetsThePcWhenNotTickled) {
  send({0x04, 0x00, 0x05, 0x00, 0x03, 0x00});  // time out after 5 s, re-arm 3 s after a reset
  send({0x07, 0x01});
  clock_.advance(4s);
  Bytes times = send({0x04, 0, 0, 0, 0, 0});
  EXPECT_EQ(be16(times[4], times[5]), 1);  // seconds left before this request's tickle
  EXPECT_EQ(reset_count(), 0);

  clock_.advance(6s);
  EXPECT_EQ(reset_count(), 1);
  clock_.advance(26s);  // the countdown restarted at 12 s: resets at 17, 25 and 33 s
  EXPECT_EQ(reset_count(), 4);
  EXPECT_EQ(send({0x08, 0x01})[0], 4);  // option 1 reads and clears
  EXPECT_EQ(reset_count(), 0);
}

TEST_F(BoardTimeTest, ResetCountStopsAt255) {
  send({0x04, 0x00, 0x01, 0x00, 0x00, 0x00});  // time out after 1 s, re-arm at once
  send({0x07, 0x01});
  clock_.advance(300s);
  EXPECT_EQ(reset_count(), 255);
}

TEST_F(BoardTimeTest, WatchdogDisabledOrPcResetDisabledCountsNothing) {
  send({0x04, 0x00, 0x02, 0x00, 0x01, 0x00});
  clock_.advance(60s);
  EXPECT_EQ(reset_count(), 0);
  send({0x07, 0x01});
  send({0x0D, 0x00, 0x00, 0x00});
  clock_.advance(60s);
  EXPECT_EQ(reset_count(), 0);
}

TEST_F(BoardTimeTest, RelayPulseEndsAfterTheStoredPulseLength) {
  send({0x0B, 0x03, 0x01});  // 300 ms
  EXPECT_EQ(send({0x06, 0x02})[0], 1);
  clock_.advance(299ms);
  EXPECT_EQ(send({0x06, 0xFF})[0], 1);
  EXPECT_EQ(send({0x05, 0x00})[1] & 0x01, 1);  // the relay reads back on digital input bit 0
  clock_.advance(1ms);
  EXPECT_EQ(send({0x06, 0xFF})[0], 0);
}

TEST_F(BoardTimeTest, UptimeCountsSecondsSincePowerOn) {
  clock_.advance(90500ms);
  Bytes times = send({0x04, 0, 0, 0, 0, 0});
  EXPECT_EQ(be16(times[6], times[7]), 90);
}

}  // namespace
}  // namespace tarvik::sim
