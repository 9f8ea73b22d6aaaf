// Replies a broken or hostile board or driver may give, for every board command: every length,
// every status byte, checksums off by one, replies cut across reads, counts that do not match
// the bytes. Each gives its status and texts, writes no output byte on failure, and the next
// command works.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board_commands.h"
#include "fake_d2xx.h"
#include "fake_driver.h"
#include "tarvik_int.h"

namespace tarvik::test::reliability {
namespace {

using tarvik::test::ArgumentBlock;
using tarvik::test::board_commands;
using tarvik::test::BoardCommand;

class HostileReplies : public FakeDriverTest, public ::testing::WithParamInterface<BoardCommand> {
 protected:
  uint32_t expected() const { return GetParam().reply_length + 3u; }

  // Opens afresh, queues `reply`, lets `arrange` bend the driver, then runs the command.
  WD_STATUS run(const std::vector<uint8_t>& reply, const std::function<void()>& arrange = {}) {
    fake_d2xx_reset();
    handle_ = open_healthy();
    queue_reply(reply);
    if (arrange) arrange();
    return run_queued();
  }

  // Runs the command against whatever the fake was told to answer. On failure every output
  // byte must hold its canary.
  WD_STATUS run_queued() {
    ArgumentBlock out(0xA5);
    const ArgumentBlock before = out;
    const WD_STATUS status = GetParam().call(handle_, out.pointers_for(GetParam()).data());
    if (status != WD_OK) {
      EXPECT_TRUE(out == before) << "an output was written on status " << status;
    }
    EXPECT_TRUE(std::equal(out.tail, out.tail + sizeof out.tail, before.tail)) << "wrote past the outputs";
    texts_ = texts();
    return status;
  }

  void expect_count_fail(uint32_t received) {
    EXPECT_EQ(texts_.error, "WD Read Count Fail - RxCount = " + std::to_string(static_cast<int32_t>(received)));
    EXPECT_EQ(texts_.info, "Bytes read should be = " + std::to_string(expected()));
  }

  void expect_recovered() {
    fake_d2xx_set_read_chunk(0);
    expect_healthy_command(handle_);
  }

  WD_HANDLE handle_ = nullptr;
  Texts texts_;
};

// Too short: a wrong count. Longer: the first R + 3 bytes are the reply, the rest is left in
// the driver and dropped by the next exchange's purge.
TEST_P(HostileReplies, EveryReplyLength) {
  const std::vector<uint8_t> full = valid_reply(GetParam().reply_length);
  for (uint32_t length = 0; length <= expected() + 4; ++length) {
    SCOPED_TRACE("reply of " + std::to_string(length) + " bytes");
    std::vector<uint8_t> reply = full;
    reply.resize(length, 0x5C);
    const WD_STATUS status = run(reply);
    if (length >= expected()) {
      EXPECT_EQ(status, WD_OK);
    } else {
      EXPECT_EQ(status, WD_ERR_READ);
      expect_count_fail(length);
    }
    expect_recovered();
  }
}

TEST_P(HostileReplies, EveryStatusByteAtFullLengthAndAtThreeBytes) {
  for (uint32_t value = 0; value <= 0xFF; ++value) {
    SCOPED_TRACE("status byte " + std::to_string(value));
    std::vector<uint8_t> reply = valid_reply(GetParam().reply_length);
    reply[2] = static_cast<uint8_t>(value);
    reseal(reply);
    const WD_STATUS full = run(reply);
    const Texts full_texts = texts_;
    reply.resize(3);
    const WD_STATUS cut = run(reply);
    if (value == 0xF0 || value == 0xF1) {
      const WD_STATUS board = value == 0xF0 ? WD_ERR_REQUEST_CHECKSUM : WD_ERR_BAD_COMMAND;
      const char* text =
          value == 0xF0 ? "WD board says our CSum was Invalid" : "Invalid command - WD may need newer firmware";
      EXPECT_EQ(full, board);
      EXPECT_EQ(full_texts.error, text);
      EXPECT_EQ(full_texts.info, "");
      if (expected() > 3) {
        EXPECT_EQ(cut, board);
        EXPECT_EQ(texts_.error, text);
      }
    } else {
      EXPECT_EQ(full, WD_OK);
      if (expected() > 3) {
        EXPECT_EQ(cut, WD_ERR_READ);
        expect_count_fail(3);
      }
    }
    expect_recovered();
  }
}

// A board error reply is recognised without its checksum; everything else needs it right.
TEST_P(HostileReplies, ChecksumOffByOneEitherWay) {
  for (int delta : {-1, +1}) {
    for (uint32_t status_byte : {0x00u, 0x7Fu, 0xF0u, 0xF1u, 0xFFu}) {
      SCOPED_TRACE("status byte " + std::to_string(status_byte) + ", checksum " + std::to_string(delta));
      std::vector<uint8_t> reply = valid_reply(GetParam().reply_length);
      reply[2] = static_cast<uint8_t>(status_byte);
      reseal(reply);
      reply.back() = static_cast<uint8_t>(reply.back() + delta);
      const WD_STATUS status = run(reply);
      if (status_byte == 0xF0) {
        EXPECT_EQ(status, WD_ERR_REQUEST_CHECKSUM);
      } else if (status_byte == 0xF1) {
        EXPECT_EQ(status, WD_ERR_BAD_COMMAND);
      } else {
        EXPECT_EQ(status, WD_ERR_REPLY_CHECKSUM);
        EXPECT_EQ(texts_.error, "** ERROR ** in TarvikBuffTxRX() - CheckSum Error\n");
        EXPECT_EQ(texts_.info, "");
      }
      expect_recovered();
    }
  }
}

// Bytes 0 and 1 are not examined, but byte 1 is covered by the checksum.
TEST_P(HostileReplies, FirstTwoBytesCountOnlyThroughTheChecksum) {
  for (uint32_t value : {0x00u, 0x55u, 0xFFu}) {
    SCOPED_TRACE("bytes 0 and 1 = " + std::to_string(value));
    std::vector<uint8_t> reply = valid_reply(GetParam().reply_length);
    reply[0] = reply[1] = static_cast<uint8_t>(value);
    reseal(reply);
    EXPECT_EQ(run(reply), WD_OK);
    std::vector<uint8_t> unsealed = valid_reply(GetParam().reply_length);
    unsealed[1] = static_cast<uint8_t>(unsealed[1] + 1);
    EXPECT_EQ(run(unsealed), WD_ERR_REPLY_CHECKSUM);
    expect_recovered();
  }
}

// A reply that comes in pieces: the one read gets only the first piece and the tail stays
// queued, to be dropped by the next exchange.
TEST_P(HostileReplies, ReplySplitAcrossReads) {
  for (uint32_t chunk = 1; chunk < expected(); ++chunk) {
    SCOPED_TRACE("reads of at most " + std::to_string(chunk) + " bytes");
    EXPECT_EQ(run(valid_reply(GetParam().reply_length), [chunk] { fake_d2xx_set_read_chunk(chunk); }), WD_ERR_READ);
    expect_count_fail(chunk);
    EXPECT_EQ(fake_d2xx_received_pending(), expected() - chunk);
    expect_recovered();
  }
}

// A late tail of the previous reply must not be taken for the next one.
TEST_P(HostileReplies, LateBytesBeforeTheRequestAreDropped) {
  const std::vector<uint8_t> late = valid_reply(GetParam().reply_length, 0x77);
  std::vector<uint8_t> reply = valid_reply(GetParam().reply_length);
  reply[2] = 0xF1;
  reseal(reply);
  EXPECT_EQ(run(reply, [&late] { inject_received(late); }), WD_ERR_BAD_COMMAND);
  expect_recovered();
}

// A driver whose count is not the bytes it gave: more than asked, fewer than copied, the full
// count with nothing copied.
TEST_P(HostileReplies, DriverCountDiffersFromTheBytesCopied) {
  const std::vector<uint8_t> reply = valid_reply(GetParam().reply_length);
  for (uint32_t count : {expected() + 1, expected() + 100, 97u, 1000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE("count " + std::to_string(count) + " for a full reply");
    EXPECT_EQ(run(reply, [count] { fake_d2xx_misreport_next_count(FAKE_D2XX_READ, count); }), WD_ERR_READ);
    expect_count_fail(count);
    expect_recovered();
  }

  // Bytes copied past the count were never received: byte 2 is not looked at below 3 bytes.
  std::vector<uint8_t> board_error = valid_reply(GetParam().reply_length);
  board_error[2] = 0xF0;
  for (uint32_t count : {0u, 1u, 2u}) {
    SCOPED_TRACE("count " + std::to_string(count) + " for a board error reply");
    EXPECT_EQ(run(board_error, [count] { fake_d2xx_misreport_next_count(FAKE_D2XX_READ, count); }), WD_ERR_READ);
    expect_count_fail(count);
    expect_recovered();
  }

  // The full count with no byte copied: the zeroed reply buffer fails its checksum (no frame
  // of the command set is long enough for all-zero bytes to sum right).
  SCOPED_TRACE("full count with nothing copied");
  fake_d2xx_reset();
  handle_ = open_healthy();
  fake_d2xx_misreport_next_count(FAKE_D2XX_READ, expected());
  EXPECT_EQ(run_queued(), WD_ERR_REPLY_CHECKSUM);
  expect_recovered();
}

// The count the driver says it wrote is never looked at: a full reply still succeeds.
TEST_P(HostileReplies, WrittenCountIsNotExamined) {
  for (uint32_t count : {0u, 1u, GetParam().request_length + 2u, 0xFFFFFFFFu}) {
    SCOPED_TRACE("write reports " + std::to_string(count) + " bytes");
    EXPECT_EQ(
        run(valid_reply(GetParam().reply_length), [count] { fake_d2xx_misreport_next_count(FAKE_D2XX_WRITE, count); }),
        WD_OK);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryBoardCommand, HostileReplies, ::testing::ValuesIn(board_commands()),
                         [](const auto& row) { return std::string(row.param.name).substr(3); });

}  // namespace
}  // namespace tarvik::test::reliability
