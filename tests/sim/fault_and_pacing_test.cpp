// What each fault does to a reply, and the times a paced line gives each byte.
#include <gtest/gtest.h>

#include "model/frame.h"
#include "server/fault.h"
#include "server/line_pacer.h"

namespace tarvik::sim {
namespace {

using namespace std::chrono_literals;

// Checks two independent parts: the fault functions, which turn a finished reply into what the
// host gets to see, and the pacer, which turns byte counts into points in time. The fault tests
// compare whole replies and number requests from 1. The pacer tests pass in every time by hand, so
// nothing sleeps; their results depend on the order of calls, because a paced line remembers how
// long it is busy.
TEST(Fault, EachModeChangesTheReplyAsNamed) {
  const Bytes reply = make_reply(kStatusOk, Bytes{0x12, 0x34});
  Bytes shortened(reply.begin(), reply.end() - 1);
  Bytes bad_sum = reply;
  // The complement differs from the true checksum whatever its value, so the length stays right
  // and only the check fails.
  bad_sum.back() = static_cast<std::uint8_t>(~bad_sum.back());
  struct Case {
    FaultMode mode;
    Bytes reply;
    Bytes late;
    // False means the command must have no effect. Under Silent and Short the board still acts,
    // although the host gets no usable reply.
    bool board_acts;
  };
  const Case cases[] = {
      {FaultMode::None, reply, {}, true},
      {FaultMode::Silent, {}, {}, true},
      {FaultMode::Short, shortened, {}, true},
      {FaultMode::BadChecksum, bad_sum, {}, true},
      {FaultMode::UnknownCommand, make_error_reply(kStatusUnknownCommand), {}, false},
      {FaultMode::LateBytes, reply, Bytes{0x01, 0x01, 0x00}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fault_mode_name(c.mode));
    FaultedReply out = apply_fault(c.mode, reply);
    EXPECT_EQ(out.reply, c.reply);
    EXPECT_EQ(out.late, c.late);
    EXPECT_EQ(board_acts_under(c.mode), c.board_acts);
    EXPECT_EQ(parse_fault_mode(fault_mode_name(c.mode)), c.mode);
  }
  EXPECT_FALSE(has_valid_checksum(bad_sum));
  EXPECT_FALSE(parse_fault_mode("slow"));
}

TEST(Fault, HitsEveryNthRequest) {
  FaultPlan plan{FaultMode::Silent, 3};
  std::vector<std::uint64_t> hit;
  for (std::uint64_t n = 1; n <= 9; ++n) {
    if (plan.hits(n)) hit.push_back(n);
  }
  EXPECT_EQ(hit, (std::vector<std::uint64_t>{3, 6, 9}));
  // A period of 1 divides every request number, yet None must not count as a hit.
  EXPECT_FALSE((FaultPlan{FaultMode::None, 1}.hits(1)));
}

TEST(LinePacer, ByteTimesFollowTheLineSpeedWithoutDrift) {
  EXPECT_EQ(line_time(1), Nanos(541'477));  // 10 bits at 18468 baud
  // Adding up 18468 single byte times of 541477 ns would give 9.999997236 s, so the time has to
  // come from the whole count.
  EXPECT_EQ(line_time(18468), 10s);         // no rounding error builds up over a long run
}

TEST(LinePacer, ReplyStartsAfterTheRequestHasArrivedAndBytesFollowOneAnother) {
  LinePacer pacer(true);
  const Nanos now = 1s;
  const Nanos request_done = pacer.received(now, 4);
  EXPECT_EQ(request_done, now + line_time(4));
  EXPECT_EQ(pacer.received(now, 2), request_done + line_time(2));  // queued behind the bytes before
  std::vector<Nanos> reply = pacer.transmit(request_done, 8);
  ASSERT_EQ(reply.size(), 8u);
  // The reply keeps to request_done although the receiving side is busy for two byte times more:
  // the directions do not delay each other. A byte's time is that of its end, hence line_time(1)
  // for the first.
  EXPECT_EQ(reply.front(), request_done + line_time(1));
  EXPECT_EQ(reply.back(), request_done + line_time(8));
  std::vector<Nanos> next = pacer.transmit(now, 2);  // the line is still busy with the reply
  EXPECT_EQ(next[0], reply.back() + line_time(1));
}

TEST(LinePacer, UnpacedLineSendsAtOnce) {
  LinePacer pacer(false);
  EXPECT_EQ(pacer.received(5s, 100), 5s);
  EXPECT_EQ(pacer.transmit(5s, 3), (std::vector<Nanos>{5s, 5s, 5s}));
}

}  // namespace
}  // namespace tarvik::sim
