// A reply that comes after its call gave up on it. The reply carries no command code, so a late
// one of the right length would pass for the next call's answer: after a short reply the next
// exchange lets the line fall quiet before it writes, and drops what arrives meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/driver_log.h"
#include "support/library_fixture.h"

namespace tarvik::test {
namespace {

// WD_GetSetNvUsbUserCode and WD_GetWdogTimes both have 9-byte replies (R = 9, 12-byte frames).
const Bytes kUserCode = {0x54, 0x41, 0x52, 0x56, 0x49, 0x4B, 0x30, 0x31};  // "TARVIK01"
const Bytes kTimes = {0x00, 0x3C, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x07};     // 60 s, 30 s, 0, 7
constexpr uint32_t kFrameLength = 12;

Bytes first_bytes(const Bytes& frame, size_t count) {
  return Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(count));
}
Bytes after_bytes(const Bytes& frame, size_t count) {
  return Bytes(frame.begin() + static_cast<std::ptrdiff_t>(count), frame.end());
}
Bytes joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

void queue_late_reply(const Bytes& bytes) {
  fake_d2xx_queue_late_reply(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

WD_STATUS read_user_code(WD_HANDLE handle) {
  const uint8_t new_code[8] = {};
  uint8_t code[8] = {};
  return WD_GetSetNvUsbUserCode(handle, 0, new_code, code);
}

struct Times {
  int32_t t1 = -7, t2 = -7, t3 = -7, t4 = -7;
  bool operator==(const Times&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Times& t) {
  return out << "{" << t.t1 << ", " << t.t2 << ", " << t.t3 << ", " << t.t4 << "}";
}

struct LateCase {
  const char* name;
  Bytes in_time;  // what of the user code's reply arrives before the library gives up on it
  Bytes late;     // what arrives after the next call's purge
};

const std::vector<LateCase>& late_cases() {
  const Bytes reply = reply_frame(kUserCode);
  static const std::vector<LateCase> cases = {
      {"whole_reply_after_the_next_purge", {}, reply},
      {"tail_after_the_next_purge", first_bytes(reply, 4), after_bytes(reply, 4)},
      {"tail_and_a_second_reply_after_the_next_purge", first_bytes(reply, 4), joined(after_bytes(reply, 4), reply)},
  };
  return cases;
}
std::ostream& operator<<(std::ostream& out, const LateCase& c) {
  return out << c.name;
}

class LateReply : public OpenLibraryTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateReply, IsNeverTakenForTheNextCallsAnswer) {
  const LateCase& c = GetParam();
  if (!c.in_time.empty()) queue_reply(c.in_time);
  ASSERT_EQ(read_user_code(handle_), WD_ERR_READ);
  queue_late_reply(c.late);

  queue_reply(reply_frame(kTimes));
  Times times;
  EXPECT_EQ(WD_GetWdogTimes(handle_, &times.t1, &times.t2, &times.t3, &times.t4), WD_OK);
  EXPECT_EQ(times, (Times{60, 30, 0, 7}));
}

INSTANTIATE_TEST_SUITE_P(Exchange, LateReply, ::testing::ValuesIn(late_cases()), ParamName{});

class FallingQuiet : public OpenLibraryTest {
 protected:
  // The driver calls of the exchange after a short reply, up to its write.
  std::vector<std::string> quiet_wait(int reads_with_bytes, uint32_t restored = FT_OK) const {
    std::vector<std::string> trace = {call("FT_Purge", handle_, "1"), call("FT_SetTimeouts", handle_, "20, 750")};
    for (int read = 0; read < reads_with_bytes; ++read) trace.push_back(call("FT_Read", handle_, "96"));
    if (reads_with_bytes < 5) trace.push_back(call("FT_Read", handle_, "96"));
    trace.push_back(call("FT_SetTimeouts", handle_, "750, 750", restored));
    return trace;
  }

  std::vector<std::string> exchange_of_times(std::vector<std::string> trace) const {
    trace.push_back(call("FT_Write", handle_, "[01 06 04 00 00 00 00 00 6E], 9"));
    trace.push_back(call("FT_Read", handle_, std::to_string(kFrameLength)));
    return trace;
  }

  WD_STATUS read_times() {
    Times times;
    return WD_GetWdogTimes(handle_, &times.t1, &times.t2, &times.t3, &times.t4);
  }
};

TEST_F(FallingQuiet, TakesAReadOfTheQuietTimeWithTheLineTimeOutBackBeforeTheWrite) {
  ASSERT_EQ(read_user_code(handle_), WD_ERR_READ);
  fake_d2xx_clear_log();
  queue_reply(reply_frame(kTimes));
  EXPECT_EQ(read_times(), WD_OK);
  EXPECT_EQ(driver_trace(), exchange_of_times(quiet_wait(0)));

  // Only once: the call after one that succeeded goes straight to its write.
  fake_d2xx_clear_log();
  queue_reply(reply_frame(kTimes));
  EXPECT_EQ(read_times(), WD_OK);
  EXPECT_EQ(driver_trace(), exchange_of_times({call("FT_Purge", handle_, "1")}));
}

TEST_F(FallingQuiet, GivesUpOnALineThatNeverFallsQuietAfterFiveReads) {
  ASSERT_EQ(read_user_code(handle_), WD_ERR_READ);
  fake_d2xx_clear_log();
  queue_late_reply(Bytes(40, 0x55));
  fake_d2xx_set_read_chunk(4);
  queue_reply(reply_frame(kTimes));
  EXPECT_EQ(read_times(), WD_ERR_READ);  // four bytes of what is left of the noise
  EXPECT_EQ(driver_trace(), exchange_of_times(quiet_wait(5)));
}

TEST_F(FallingQuiet, IsTakenAgainByTheNextCallWhileTheLineTimeOutCannotBeRestored) {
  ASSERT_EQ(read_user_code(handle_), WD_ERR_READ);
  fake_d2xx_clear_log();
  fake_d2xx_fail_next(FAKE_D2XX_SET_TIMEOUTS, FT_OK);
  fake_d2xx_fail_next(FAKE_D2XX_SET_TIMEOUTS, FT_IO_ERROR);
  queue_reply(reply_frame(kTimes));
  EXPECT_EQ(read_times(), WD_OK);
  EXPECT_EQ(driver_trace(), exchange_of_times(quiet_wait(0, FT_IO_ERROR)));

  fake_d2xx_clear_log();
  queue_reply(reply_frame(kTimes));
  EXPECT_EQ(read_times(), WD_OK);
  EXPECT_EQ(driver_trace(), exchange_of_times(quiet_wait(0)));
}

}  // namespace
}  // namespace tarvik::test
