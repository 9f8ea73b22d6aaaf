// One request and one reply: how every reply the board or the driver can produce is judged.
// WD_GetTempTickle (reply length 5, an 8-byte frame) carries the exchange here; the other
// commands share it (failures_test.cpp runs the main failures through all of them).
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

#include "support/driver_log.h"
#include "support/library_fixture.h"

namespace tarvik::test {
namespace {

// Counts the four data bytes and the checksum. The three bytes in front of them are not included,
// hence the 8-byte frame: 3 + 5.
constexpr uint32_t kReplyLength = 5;
// What the call is expected to write; the expected driver trace is built from it.
const Bytes kRequest = {0x01, 0x01, 0x02, 0x6C};
const Bytes kData = {0x19, 0x01, 0x12, 0x34};  // 25 degrees, tickled, 0x1234

// Layout of the result, used by the indexes in the table below: status at 2, data at 3 to 6,
// checksum at 7.
Bytes good_reply() {
  return reply_frame(kData);
}

// Works on its own copy of the frame. With resealed true the checksum is recomputed, so only the
// changed byte itself is judged. With false the old checksum stays, which tests whether the byte
// is covered by it.
Bytes with(Bytes frame, size_t index, uint8_t value, bool resealed) {
  frame[index] = value;
  if (resealed) reseal(frame);
  return frame;
}

// The count must not exceed the frame's size, as the iterator is advanced without a check.
Bytes first_bytes(const Bytes& frame, size_t count) {
  return Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(count));
}

// The trailing newline is part of the text, and the comparison is exact.
const char* const kChecksumError = "** ERROR ** in TarvikBuffTxRX() - CheckSum Error\n";
const char* const kRequestChecksum = "WD board says our CSum was Invalid";
const char* const kBadCommand = "Invalid command - WD may need newer firmware";
const char* const kExpected8 = "Bytes read should be = 8";

// The script is a function, not ready-made data, because the table is built before the fixture
// prepares the fake. Running it inside the test makes its settings apply to that test's exchange.
struct ReplyCase {
  const char* name;
  std::function<void()> script;  // what the board and the driver do this time
  WD_STATUS status;
  Texts texts;
  bool reads = true;  // whether the exchange gets as far as FT_Read
};
std::ostream& operator<<(std::ostream& out, const ReplyCase& c) {
  return out << c.name;
}

const std::vector<ReplyCase>& reply_cases() {
  // The rows together fix the order of judgement. A failing driver status comes first, then status
  // byte F0 or F1 if at least three bytes were reported, then the exact count, then the checksum.
  // So F0 with a bad checksum is still reported as the board's complaint, and a three-byte F1 is
  // not reported as a short read.
  static const std::vector<ReplyCase> cases = {
      {"good_reply", [] { queue_reply(good_reply()); }, WD_OK, {"", ""}},
      {"byte_0_is_not_examined_00", [] { queue_reply(with(good_reply(), 0, 0x00, false)); }, WD_OK, {"", ""}},
      {"byte_0_is_not_examined_FF", [] { queue_reply(with(good_reply(), 0, 0xFF, false)); }, WD_OK, {"", ""}},
      {"byte_1_counts_through_the_checksum_only",
       [] { queue_reply(with(good_reply(), 1, 0x99, true)); },
       WD_OK,
       {"", ""}},
      {"byte_1_changed_breaks_the_checksum",
       [] { queue_reply(with(good_reply(), 1, 0x99, false)); },
       WD_ERR_REPLY_CHECKSUM,
       {kChecksumError, ""}},
      {"status_byte_01_accepted", [] { queue_reply(reply_frame(kData, 0x01)); }, WD_OK, {"", ""}},
      {"status_byte_EF_accepted", [] { queue_reply(reply_frame(kData, 0xEF)); }, WD_OK, {"", ""}},
      {"status_byte_F2_accepted", [] { queue_reply(reply_frame(kData, 0xF2)); }, WD_OK, {"", ""}},
      {"status_byte_FF_accepted", [] { queue_reply(reply_frame(kData, 0xFF)); }, WD_OK, {"", ""}},
      {"longer_reply_reads_its_length_only",
       [] {
         Bytes reply = good_reply();
         // The frame grows to 11 bytes but only 8 are read. The extra bytes end in 0xF1, so they
         // would be noticed if they were taken for a status.
         reply.insert(reply.end(), {0x01, 0x01, 0xF1});
         queue_reply(reply);
       },
       WD_OK,
       {"", ""}},
      {"checksum_from_start_0",
       [] {
         Bytes frame = good_reply();
         // Recomputes the checksum with a start of 0 in place of the helper's default, giving a
         // frame that is consistent in itself but that the library must still refuse.
         reseal(frame, 0);
         queue_reply(frame);
       },
       WD_ERR_REPLY_CHECKSUM,
       {kChecksumError, ""}},
      {"checksum_off_by_one",
       [] { queue_reply(with(good_reply(), 7, static_cast<uint8_t>(good_reply()[7] + 1), false)); },
       WD_ERR_REPLY_CHECKSUM,
       {kChecksumError, ""}},
      {"data_byte_corrupted",
       [] { queue_reply(with(good_reply(), 4, 0x00, false)); },
       WD_ERR_REPLY_CHECKSUM,
       {kChecksumError, ""}},
      {"F0_full_length",
       [] { queue_reply(reply_frame(kData, 0xF0)); },
       WD_ERR_REQUEST_CHECKSUM,
       {kRequestChecksum, ""}},
      {"F0_full_length_bad_checksum",
       [] { queue_reply(with(reply_frame(kData, 0xF0), 7, 0x00, false)); },
       WD_ERR_REQUEST_CHECKSUM,
       {kRequestChecksum, ""}},
      {"F1_full_length_bad_checksum",
       [] { queue_reply(with(reply_frame(kData, 0xF1), 7, 0x00, false)); },
       WD_ERR_BAD_COMMAND,
       {kBadCommand, ""}},
      {"F0_three_bytes",
       [] {
         // Far short of 8 bytes, yet the status byte at index 2 has arrived, so the board's own
         // verdict wins over the count error.
         queue_reply({0x01, 0x01, 0xF0});
       },
       WD_ERR_REQUEST_CHECKSUM,
       {kRequestChecksum, ""}},
      {"F1_three_bytes",
       [] {
         queue_reply({0x01, 0x01, 0xF1});
       },
       WD_ERR_BAD_COMMAND,
       {kBadCommand, ""}},
      {"F1_four_bytes_checksummed", [] { queue_reply(reply_frame({}, 0xF1)); }, WD_ERR_BAD_COMMAND, {kBadCommand, ""}},
      {"F0_after_two_bytes_never_arrives",
       [] {
         // Here F0 sits at index 1 and index 2 was never delivered, so it is not a status and the
         // short count is reported.
         queue_reply({0x01, 0xF0});
       },
       WD_ERR_READ,
       {"WD Read Count Fail - RxCount = 2", kExpected8}},
      {"no_reply", [] {}, WD_ERR_READ, {"WD Read Count Fail - RxCount = 0", kExpected8}},
      {"one_byte", [] { queue_reply({0x01}); }, WD_ERR_READ, {"WD Read Count Fail - RxCount = 1", kExpected8}},
      {"one_byte_short",
       [] { queue_reply(first_bytes(good_reply(), 7)); },
       WD_ERR_READ,
       {"WD Read Count Fail - RxCount = 7", kExpected8}},
      {"driver_hands_out_part_and_is_not_asked_again",
       [] {
         queue_reply(good_reply());
         // The first read yields 3 of the 8 bytes. The rest is available, but the library does not
         // loop to fetch it, so the count of 3 is final.
         fake_d2xx_set_read_chunk(3);
       },
       WD_ERR_READ,
       {"WD Read Count Fail - RxCount = 3", kExpected8}},
      // Byte 2 counts only when the driver says it delivered it, whatever lies in the buffer.
      {"F0_copied_but_two_bytes_reported",
       [] {
         queue_reply({0x01, 0x01, 0xF0});
         fake_d2xx_misreport_next_count(FAKE_D2XX_READ, 2);
       },
       WD_ERR_READ,
       {"WD Read Count Fail - RxCount = 2", kExpected8}},
      {"good_reply_reported_one_short",
       [] {
         queue_reply(good_reply());
         fake_d2xx_misreport_next_count(FAKE_D2XX_READ, 7);
       },
       WD_ERR_READ,
       {"WD Read Count Fail - RxCount = 7", kExpected8}},
      {"good_reply_reported_one_long",
       [] {
         queue_reply(good_reply());
         // More than requested is refused as well: the count has to equal 8, not merely reach it.
         fake_d2xx_misreport_next_count(FAKE_D2XX_READ, 9);
       },
       WD_ERR_READ,
       {"WD Read Count Fail - RxCount = 9", kExpected8}},
      {"count_shown_signed",
       [] {
         queue_reply(good_reply());
         // The same 32 bits are printed as a signed number, so 0xFFFFFFFF appears as -1.
         fake_d2xx_misreport_next_count(FAKE_D2XX_READ, 0xFFFFFFFF);
       },
       WD_ERR_READ,
       {"WD Read Count Fail - RxCount = -1", kExpected8}},
      {"read_fails",
       [] {
         queue_reply(good_reply());
         // A valid reply is waiting, so the driver's status alone causes the failure. The second
         // text stays empty because no count is judged.
         fake_d2xx_fail_next(FAKE_D2XX_READ, FT_IO_ERROR);
       },
       WD_ERR_READ,
       {"WD Read Fail - Extended FT Code = 4", ""}},
      {"read_fails_status_shown_signed",
       [] {
         queue_reply(good_reply());
         fake_d2xx_fail_next(FAKE_D2XX_READ, 0xFFFFFFFE);
       },
       WD_ERR_READ,
       {"WD Read Fail - Extended FT Code = -2", ""}},
      {"write_fails",
       [] {
         queue_reply(good_reply());
         // A failed write ends the exchange at once, which is why this row sets reads to false
         // even though a reply is queued.
         fake_d2xx_fail_next(FAKE_D2XX_WRITE, FT_IO_ERROR);
       },
       WD_ERR_WRITE,
       {"WD Write Fail - Extended FT Code = 4", ""},
       false},
      {"write_fails_other_error",
       [] {
         queue_reply(good_reply());
         fake_d2xx_fail_next(FAKE_D2XX_WRITE, FT_OTHER_ERROR);
       },
       WD_ERR_WRITE,
       {"WD Write Fail - Extended FT Code = 18", ""},
       false},
      {"write_count_is_not_examined",
       [] {
         queue_reply(good_reply());
         // The driver reports success but zero bytes written; the library relies on the status and
         // goes on to read.
         fake_d2xx_misreport_next_count(FAKE_D2XX_WRITE, 0);
       },
       WD_OK,
       {"", ""}},
      {"purge_failure_is_ignored",
       [] {
         queue_reply(good_reply());
         fake_d2xx_fail_next(FAKE_D2XX_PURGE, FT_IO_ERROR);
       },
       WD_OK,
       {"", ""}},
  };
  return cases;
}

class Replies : public OpenLibraryTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(Replies, AreJudgedByCountStatusByteAndChecksum) {
  const ReplyCase& c = GetParam();
  // Starts with both texts filled, so rows that expect empty strings prove that the new call
  // clears them.
  leave_texts_of_an_earlier_failure(handle_);
  // Must follow the line above, whose calls are logged too and would otherwise appear in the trace
  // compared below.
  fake_d2xx_clear_log();
  c.script();

  int32_t temperature = -7, tickle = -7, extra = -7;
  EXPECT_EQ(WD_GetTempTickle(handle_, &temperature, &tickle, &extra), c.status);
  EXPECT_EQ(texts(), c.texts);
  if (c.status == WD_OK) {
    EXPECT_EQ(temperature, 25);
    EXPECT_EQ(tickle, 1);
    EXPECT_EQ(extra, 0x1234);
  } else {
    EXPECT_EQ(temperature, -7);
    EXPECT_EQ(tickle, -7);
    EXPECT_EQ(extra, -7);
  }

  // One write and at most one read: nothing is retried.
  std::vector<std::string> expected = exchange_trace(handle_, kRequest, kReplyLength);
  // The read is the last expected call, so removing it describes an exchange that stopped at the
  // write.
  if (!c.reads) expected.pop_back();
  std::vector<std::string> trace = driver_trace();
  // Cuts the result off each line, so that "FT_Close(1) = 0" becomes "FT_Close(1)". Results differ
  // between rows; what must match is which calls were made, in which order and with which
  // arguments.
  for (std::string& line : trace) line = line.substr(0, line.rfind(" = "));
  for (std::string& line : expected) line = line.substr(0, line.rfind(" = "));
  EXPECT_EQ(trace, expected);

  // A failure leaves the connection as it was: the next command goes through.
  fake_d2xx_set_read_chunk(0);
  queue_reply(good_reply());
  EXPECT_EQ(WD_GetTempTickle(handle_, &temperature, &tickle, &extra), WD_OK);
}

INSTANTIATE_TEST_SUITE_P(Exchange, Replies, ::testing::ValuesIn(reply_cases()), ParamName{});

// The reply buffer starts each exchange empty: what an earlier reply left in it never counts,
// even when the driver reports bytes it did not deliver.
class StaleReply : public OpenLibraryTest {};

TEST_F(StaleReply, IsNotTakenForBytesTheDriverReportsButNeverDelivered) {
  int32_t temperature = 0, tickle = 0, extra = 0;
  // Puts a complete, valid reply into the library's buffer, the content that must not be seen
  // again.
  queue_reply(good_reply());
  ASSERT_EQ(WD_GetTempTickle(handle_, &temperature, &tickle, &extra), WD_OK);

  // Nothing is queued this time, yet the driver claims 8 bytes. If the old reply were still in the
  // buffer, it would pass the checksum and give 25 degrees again.
  fake_d2xx_misreport_next_count(FAKE_D2XX_READ, 8);
  temperature = tickle = extra = -7;
  EXPECT_EQ(WD_GetTempTickle(handle_, &temperature, &tickle, &extra), WD_ERR_REPLY_CHECKSUM);
  EXPECT_EQ(temperature, -7);
}

TEST_F(StaleReply, StatusByteOfAnEarlierReplyDoesNotCount) {
  int32_t temperature = 0, tickle = 0, extra = 0;
  // Leaves F0 at index 2 of the buffer, where the next exchange looks for its status.
  queue_reply(reply_frame(kData, 0xF0));
  ASSERT_EQ(WD_GetTempTickle(handle_, &temperature, &tickle, &extra), WD_ERR_REQUEST_CHECKSUM);

  // Two bytes are delivered and three reported, so index 2 is examined without having been filled.
  // A leftover F0 would give a request checksum error; the expected outcome is the plain count
  // error.
  queue_reply({0x01, 0x01});
  fake_d2xx_misreport_next_count(FAKE_D2XX_READ, 3);
  EXPECT_EQ(WD_GetTempTickle(handle_, &temperature, &tickle, &extra), WD_ERR_READ);
  EXPECT_EQ(texts(), (Texts{"WD Read Count Fail - RxCount = 3", kExpected8}));
}

class LateBytes : public OpenLibraryTest {};

TEST_F(LateBytes, AreDiscardedByTheNextPurgeAndNeverTakenForItsReply) {
  queue_reply(good_reply());
  int32_t temperature = 0, tickle = 0, extra = 0;
  ASSERT_EQ(WD_GetTempTickle(handle_, &temperature, &tickle, &extra), WD_OK);

  // A whole, valid reply arrives between two exchanges, then the board stays silent.
  inject_received(reply_frame({0x05, 0x00, 0x00, 0x07}));
  // The injected reply says 5 degrees and 7, unlike the real reply's 25 and 0x1234, so the values
  // tell which of the two was decoded.
  temperature = tickle = extra = -7;
  EXPECT_EQ(WD_GetTempTickle(handle_, &temperature, &tickle, &extra), WD_ERR_READ);
  EXPECT_EQ(texts(), (Texts{"WD Read Count Fail - RxCount = 0", kExpected8}));
  EXPECT_EQ(temperature, -7);

  // The same, but the board answers this time: its reply is the one decoded.
  inject_received(reply_frame({0x05, 0x00, 0x00, 0x07}));
  // This reply only enters the receive queue on the write, after the purge has removed the
  // injected one.
  queue_reply(good_reply());
  EXPECT_EQ(WD_GetTempTickle(handle_, &temperature, &tickle, &extra), WD_OK);
  EXPECT_EQ(temperature, 25);
  EXPECT_EQ(extra, 0x1234);
}

}  // namespace
}  // namespace tarvik::test
