// Every command of the table gets a well-formed reply, and what a Set writes its Get reads back.
#include <gtest/gtest.h>

#include "model/board.h"
#include "model/command_table.h"
#include "model/device_info.h"
#include "request.h"

namespace tarvik::sim {
namespace {

using test::parsed;
using test::reply_data;
using test::request;

// Each test gets a fresh fixture, so board_ starts from default settings. Tests hand send() a code
// and its parameters, and request and parsed do the framing; frames that must be malformed are
// built by hand and given to answer directly.
class BoardTest : public ::testing::Test {
 protected:
  Bytes send(const Bytes& code_and_params) { return board_.answer(parsed(request(code_and_params))); }

  // Has to stay above board_: members are built in the order they are declared, and board_ is
  // given the clock.
  ManualClock clock_;
  Board board_{clock_, NvSettings{}};
};

TEST_F(BoardTest, EveryCommandAnswersWithItsReplyLengthAndAValidChecksum) {
  for (const Command& command : command_table()) {
    // All-zero parameters (reads) and all-0xFF parameters (writes of extreme values).
    for (std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
      SCOPED_TRACE(testing::Message() << command.name << " with parameters " << int{fill});
      Bytes code_and_params(command.n, fill);
      code_and_params[0] = command.code;
      Bytes reply = send(code_and_params);
      // The 3 are the start byte, the length byte and the checksum; the status counts within r. A
      // wrong size ends the test here, before the indexing below.
      ASSERT_EQ(reply.size(), command.r + 3u);
      EXPECT_EQ(reply[0], kStartByte);
      EXPECT_EQ(reply[1], command.r);
      EXPECT_EQ(reply[2], kStatusOk);
      EXPECT_TRUE(has_valid_checksum(reply));
    }
  }
}

TEST_F(BoardTest, RefusesBadChecksumsUnknownCodesAndWrongLengths) {
  struct Case {
    const char* what;
    ParsedFrame frame;
    std::uint8_t status;
  };
  // A known code with the wrong number of parameters answers as an unknown command. The last frame
  // carries true, yet its length byte of 2 calls for 5 bytes and there are 4, so it answers as a
  // bad checksum.
  const Case cases[] = {
      {"bad checksum", {{0x01, 0x01, 0x02, 0x6D}, false}, kStatusBadChecksum},
      {"unknown code 0x00", parsed(request({0x00})), kStatusUnknownCommand},
      {"unknown code 0x0E", parsed(request({0x0E, 0x00})), kStatusUnknownCommand},
      {"unknown code 0x85", parsed(request({0x85, 0x00, 0x00})), kStatusUnknownCommand},
      {"0x07 with no parameter", parsed(request({0x07})), kStatusUnknownCommand},
      {"0x02 with a parameter", parsed(request({0x02, 0x00})), kStatusUnknownCommand},
      {"frame shorter than its length byte", {{0x01, 0x02, 0x02, 0x6C}, true}, kStatusBadChecksum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(board_.answer(c.frame), make_error_reply(c.status));
  }
}

// Any code with any length and any parameter bytes gets either its full reply or an error reply.
TEST_F(BoardTest, AnswersEveryPossibleRequestWithAWellFormedReply) {
  std::uint8_t fill = 0;
  // code is an int because an 8-bit counter could never pass 0xFF and the loop would not end. One
  // board takes the whole sweep, so later requests meet whatever earlier writes left.
  for (int code = 0; code <= 0xFF; ++code) {
    for (std::uint8_t n = 1; n <= kMaxRequestN; ++n) {
      Bytes code_and_params(n);
      code_and_params[0] = static_cast<std::uint8_t>(code);
      // fill runs on between requests and wraps at 256: 37, 74, up to 222, then 3. As 37 is odd,
      // all 256 values come up before one repeats.
      for (std::size_t i = 1; i < n; ++i) code_and_params[i] = fill += 37;
      Bytes reply = send(code_and_params);
      const Command* command = find_command(static_cast<std::uint8_t>(code));
      if (command != nullptr && command->n == n) {
        ASSERT_EQ(reply.size(), command->r + 3u) << code;
        ASSERT_TRUE(has_valid_checksum(reply)) << code;
      } else {
        ASSERT_EQ(reply, make_error_reply(kStatusUnknownCommand)) << code << " " << int{n};
      }
    }
  }
}

TEST_F(BoardTest, DeviceInfoRecordHasItsFormatByteAndMacAddress) {
  Bytes record = reply_data(send({0x01}));
  ASSERT_EQ(record.size(), 60u);
  EXPECT_EQ(record[0], 0x01);
  EXPECT_EQ(Bytes(record.begin() + 38, record.begin() + 44), Bytes(kMacAddress.begin(), kMacAddress.end()));
  EXPECT_EQ(record[22], 0xFF);  // a negative calibration word shows the host's sign extension
}

// What a Set or GetSet writes, the matching read returns: the data bytes at `offset` of the
// read's reply equal `expected`.
struct RoundTrip {
  const char* what;
  Bytes write;
  Bytes read;
  // Nonzero only for IP set 0: the read returns set 1 first and set 0 from byte 16.
  std::size_t offset;
  Bytes expected;
};

const Bytes kZeros16(16, 0);

// Pads the addresses with zeros to 16 bytes, so 12 bytes of them make an 18-byte request. An empty
// list serves for reads, which set bit 7 of selector.
Bytes ip_request(std::uint8_t selector, Bytes addresses) {
  Bytes r{0x81, selector};
  addresses.resize(16, 0);
  r.insert(r.end(), addresses.begin(), addresses.end());
  return r;
}

// What makes a request a read differs by command: zero delays and flags read, so writing zero
// delays needs flags 1, while the relay and the PC reset read on 0xFF. For the temperature offset
// and the relay pulse the value comes before the write flag; elsewhere the flag, where there is
// one, comes first.
const RoundTrip kRoundTrips[] = {
    {"power-on delays", {0x03, 0x01, 0x02, 0x03, 0x04, 0x00}, {0x03, 0, 0, 0, 0, 0}, 0, {0x01, 0x02, 0x03, 0x04}},
    {"power-on delays of 0 with flags 1", {0x03, 0, 0, 0, 0, 0x01}, {0x03, 0, 0, 0, 0, 0}, 0, {0, 0, 0, 0}},
    {"watchdog times", {0x04, 0x01, 0x02, 0x03, 0x04, 0x05}, {0x04, 0, 0, 0, 0, 0}, 0, {0x01, 0x02, 0x03, 0x04}},
    {"relay on", {0x06, 0x01}, {0x06, 0xFF}, 0, {0x01}},
    {"PC reset pulse", {0x0D, 0x01, 0x12, 0x34}, {0x0D, 0xFF, 0, 0}, 0, {0x12, 0x34}},
    {"temperature offset", {0x09, 0x15, 0x01}, {0x09, 0x00, 0x00}, 0, {0x15}},
    {"buzzer", {0x0A, 0x03, 0x07, 0x09}, {0x0A, 0, 0, 0}, 0, {0x03, 0x07}},
    {"buzzer off", {0x0A, 0x02, 0x00, 0x00}, {0x0A, 0, 0, 0}, 0, {0x02, 0x00}},
    {"relay pulse", {0x0B, 0x0A, 0x01}, {0x0B, 0x00, 0x00}, 0, {0x0A}},
    {"USB user code",
     {0x0C, 0x01, 'c', 'o', 'd', 'e', 0x00, 0xFF, 0x01, 0x80},
     {0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     0,
     {'c', 'o', 'd', 'e', 0x00, 0xFF, 0x01, 0x80}},
    {"USB suspend mode", {0x84, 0x01, 0x02}, {0x84, 0x00, 0x00}, 0, {0x02}},
    {"Ethernet allowed",
     {0x80, 0x01, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00},
     {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     0,
     {0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00}},
    {"IP set 0",
     ip_request(0x00, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
     ip_request(0x80, {}),
     16,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {"IP set 1",
     ip_request(0x01, {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}),
     ip_request(0x81, {}),
     0,
     {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
    {"UDP port", {0x82, 0x01, 0x1F, 0x40}, {0x82, 0x00, 0x00, 0x00}, 0, {0x1F, 0x40}},
};

TEST_F(BoardTest, ReadsReturnWhatWasWritten) {
  for (const RoundTrip& rt : kRoundTrips) {
    SCOPED_TRACE(rt.what);
    // A new board for each row, so a row passes only by its own write and not by what an earlier
    // row left.
    Board fresh(clock_, NvSettings{});
    ASSERT_EQ(fresh.answer(parsed(request(rt.write)))[2], kStatusOk);
    Bytes data = reply_data(fresh.answer(parsed(request(rt.read))));
    ASSERT_GE(data.size(), rt.offset + rt.expected.size());
    EXPECT_EQ(Bytes(data.begin() + static_cast<std::ptrdiff_t>(rt.offset),
                    data.begin() + static_cast<std::ptrdiff_t>(rt.offset + rt.expected.size())),
              rt.expected);
  }
}

TEST_F(BoardTest, ReadsChangeNothing) {
  const BoardState before = board_.state();
  for (const RoundTrip& rt : kRoundTrips) send(rt.read);
  EXPECT_EQ(board_.state().nv, before.nv);
  EXPECT_EQ(board_.state().power_on_delay1, before.power_on_delay1);
  EXPECT_EQ(board_.state().watchdog_timeout, before.watchdog_timeout);
  EXPECT_EQ(board_.state().buzzer_mode, before.buzzer_mode);
  EXPECT_EQ(board_.state().relay_on, before.relay_on);
  EXPECT_EQ(board_.state().pc_reset_enabled, before.pc_reset_enabled);
}

TEST_F(BoardTest, PowerOnDelayWriteIsConfirmedOnlyWhenAskedFor) {
  // The byte after the four delay bytes carries the confirmation in bit 0. This writes 10 and 5
  // with flags 1; the next writes the same without asking, and the last only reads.
  EXPECT_EQ(reply_data(send({0x03, 0x00, 0x0A, 0x00, 0x05, 0x01}))[4] & 0x01, 1);
  EXPECT_EQ(reply_data(send({0x03, 0x00, 0x0A, 0x00, 0x05, 0x00}))[4] & 0x01, 0);
  EXPECT_EQ(reply_data(send({0x03, 0, 0, 0, 0, 0}))[4] & 0x01, 0);
}

TEST_F(BoardTest, EtherAllowedIsKeptInTheHostsBufferOrder) {
  send({0x80, 0x01, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00});
  EXPECT_EQ(board_.state().nv.ether_allowed, (std::array<std::uint8_t, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(BoardTest, IpWriteChangesOnlyTheChosenSet) {
  const IpAddressSet other = board_.state().nv.ip_sets[1];
  send(ip_request(0x00, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(board_.state().nv.ip_sets[1], other);
  Bytes data = reply_data(send(ip_request(0x80, {})));
  // Each set takes 16 bytes in the reply, 12 of addresses and 4 of padding, and the padding starts
  // at 12 and 28.
  EXPECT_EQ(Bytes(data.begin() + 12, data.begin() + 16), Bytes(4, 0));
  EXPECT_EQ(Bytes(data.begin() + 28, data.begin() + 32), Bytes(4, 0));
}

TEST_F(BoardTest, EnablesShowInTheDeviceInfoFlags) {
  send({0x07, 0x01});
  send({0x0D, 0x00, 0x00, 0x00});
  // Code 0x07 drives bit 0 and 0x0D bit 1. They are set opposite ways in both rounds, so swapped
  // bits would fail.
  EXPECT_EQ(reply_data(send({0x01}))[3] & 0x03, 0x01);
  send({0x07, 0x00});
  send({0x0D, 0x01, 0x00, 0x00});
  EXPECT_EQ(reply_data(send({0x01}))[3] & 0x03, 0x02);
  EXPECT_EQ(board_.state().pc_reset_pulse_ms, 200);  // a pulse of 0 keeps the one set before
}

}  // namespace
}  // namespace tarvik::sim
