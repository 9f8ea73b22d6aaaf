// The device info record: which bits of which bytes become which flags, the widening of its
// number fields, OR-ing into the caller's flags, and the record check.
#include <gtest/gtest.h>

#include <utility>

#include "support/driver_log.h"
#include "support/library_fixture.h"

namespace tarvik::test {
namespace {

using RecordBytes = std::vector<std::pair<size_t, uint8_t>>;

// A 60-byte record: byte 0 is 1, the listed bytes as given, all others 0.
Bytes record(const RecordBytes& bytes) {
  Bytes data(60, 0x00);
  data[0] = 0x01;
  // Pairs are applied in list order, so a later pair for the same index wins. The MAC test relies
  // on this when it lays six bytes over a filled record. The index is not checked here and must
  // stay below 60.
  for (const auto& [index, value] : bytes) data[index] = value;
  return data;
}

// One row of the table. The two "before" values are what the caller's flags hold on entry. They
// matter because the call ORs into them, while the three number fields are simply overwritten and
// need no start value.
struct DeviceInfoCase {
  const char* name;
  RecordBytes bytes;
  int32_t flags_a_before, flags_b_before;
  int32_t flags_a, info_byte, info_word, info_signed_word, flags_b;
};
std::ostream& operator<<(std::ostream& out, const DeviceInfoCase& c) {
  return out << c.name;
}

// Lists the 51 bytes that must not influence the device info call. The nine left out are the
// format byte 0, the flag bytes 1 to 3, byte 7, the word in 9 and 10, and the signed word in 22
// and 23. Bytes 38 to 43 are included although the MAC address lives there, because this call
// ignores them.
RecordBytes every_uninterpreted_byte(uint8_t value) {
  RecordBytes bytes;
  for (size_t i : {4, 5, 6, 8}) bytes.emplace_back(i, value);
  for (size_t i = 11; i <= 21; ++i) bytes.emplace_back(i, value);
  for (size_t i = 24; i <= 59; ++i) bytes.emplace_back(i, value);
  return bytes;
}

const std::vector<DeviceInfoCase>& device_info_cases() {
  // Bit 7 of byte 1 selects between two flags: set gives 0x01, clear gives 0x02. That is why an
  // empty record already yields 0x02 in flagsA. With every bit set, flagsA is 0x01 + 0x10 + 0x08 +
  // 0x04 + 0x20 + 0x40 = 0x7D, so 0x02 is absent. The single-bit rows pin each mapping, which the
  // sums alone could not, since two swapped bits would give the same total.
  static const std::vector<DeviceInfoCase> cases = {
      //  name                          record bytes            A before, B before  flagsA byte  word  signed flagsB
      {"all_flag_bytes_0", {}, 0, 0, 0x02, 0, 0, 0, 0x00},
      {"flagsA_every_bit", {{1, 0xF0}, {3, 0xC0}}, 0, 0, 0x7D, 0, 0, 0, 0x00},
      {"flagsB_every_bit", {{2, 0xF8}, {3, 0x03}}, 0, 0, 0x02, 0, 0, 0, 0x7F},
      {"byte1_bit7", {{1, 0x80}}, 0, 0, 0x01, 0, 0, 0, 0},
      {"byte1_bit6", {{1, 0x40}}, 0, 0, 0x12, 0, 0, 0, 0},
      {"byte1_bit5", {{1, 0x20}}, 0, 0, 0x0A, 0, 0, 0, 0},
      {"byte1_bit4", {{1, 0x10}}, 0, 0, 0x06, 0, 0, 0, 0},
      {"byte3_bit7", {{3, 0x80}}, 0, 0, 0x22, 0, 0, 0, 0},
      {"byte3_bit6", {{3, 0x40}}, 0, 0, 0x42, 0, 0, 0, 0},
      {"byte2_bit7", {{2, 0x80}}, 0, 0, 0x02, 0, 0, 0, 0x01},
      {"byte2_bit6", {{2, 0x40}}, 0, 0, 0x02, 0, 0, 0, 0x02},
      {"byte2_bit5", {{2, 0x20}}, 0, 0, 0x02, 0, 0, 0, 0x08},
      {"byte2_bit4", {{2, 0x10}}, 0, 0, 0x02, 0, 0, 0, 0x04},
      {"byte2_bit3", {{2, 0x08}}, 0, 0, 0x02, 0, 0, 0, 0x20},
      {"byte3_bit1", {{3, 0x02}}, 0, 0, 0x02, 0, 0, 0, 0x40},
      {"byte3_bit0", {{3, 0x01}}, 0, 0, 0x02, 0, 0, 0, 0x10},
      {"uninterpreted_flag_bits", {{1, 0x0F}, {2, 0x07}, {3, 0x3C}}, 0, 0, 0x02, 0, 0, 0, 0x00},
      {"flags_are_ORed_into_0x80", {{1, 0x80}}, 0x80, 0x80, 0x81, 0, 0, 0, 0x80},
      {"flagsA_0x01_kept_when_bit7_clear", {}, 0x01, 0, 0x03, 0, 0, 0, 0},
      {"no_bit_ever_cleared", {}, -1, -1, -1, 0, 0, 0, -1},
      {"high_bits_untouched", {{2, 0xF8}, {3, 0x03}}, 0x12345600, 0x12345680, 0x12345602, 0, 0, 0, 0x123456FF},
      {"infoByte_unsigned", {{7, 0xFF}}, 0, 0, 0x02, 255, 0, 0, 0},
      {"infoWord_high_byte_first", {{9, 0x12}, {10, 0x34}}, 0, 0, 0x02, 0, 0x1234, 0, 0},
      {"infoWord_unsigned", {{9, 0xFF}, {10, 0xFF}}, 0, 0, 0x02, 0, 65535, 0, 0},
      {"infoSignedWord_minus_2", {{22, 0xFF}, {23, 0xFE}}, 0, 0, 0x02, 0, 0, -2, 0},
      {"infoSignedWord_lowest", {{22, 0x80}, {23, 0x00}}, 0, 0, 0x02, 0, 0, -32768, 0},
      {"infoSignedWord_highest", {{22, 0x7F}, {23, 0xFF}}, 0, 0, 0x02, 0, 0, 32767, 0},
      {"infoSignedWord_low_byte_alone", {{22, 0x00}, {23, 0xFF}}, 0, 0, 0x02, 0, 0, 255, 0},
      {"uninterpreted_bytes_change_nothing", every_uninterpreted_byte(0xFF), 0, 0, 0x02, 0, 0, 0, 0},
  };
  return cases;
}

class DeviceInfo : public OpenLibraryTest, public ::testing::WithParamInterface<DeviceInfoCase> {};

TEST_P(DeviceInfo, DecodesTheRecord) {
  const DeviceInfoCase& c = GetParam();
  // The reply has to be queued before the call, because the fake hands it out when the request is
  // written.
  queue_reply(reply_frame(record(c.bytes)));
  int32_t flagsA = c.flags_a_before, flagsB = c.flags_b_before;
  // No row expects -7, so an output the call forgot to write shows up as a mismatch.
  int32_t infoByte = -7, infoWord = -7, infoSignedWord = -7;
  ASSERT_EQ(WD_GetDeviceInfo(handle_, &flagsA, &infoByte, &infoWord, &infoSignedWord, &flagsB), WD_OK);
  EXPECT_EQ(flagsA, c.flags_a);
  EXPECT_EQ(infoByte, c.info_byte);
  EXPECT_EQ(infoWord, c.info_word);
  EXPECT_EQ(infoSignedWord, c.info_signed_word);
  EXPECT_EQ(flagsB, c.flags_b);
}

INSTANTIATE_TEST_SUITE_P(Record, DeviceInfo, ::testing::ValuesIn(device_info_cases()), ParamName{});

class MacAddress : public OpenLibraryTest {};

TEST_F(MacAddress, IsRecordBytes38To43AndNothingAfterThem) {
  // Filling the neighbours with 0xEE makes an offset that is wrong by even one byte visible in the
  // result.
  RecordBytes bytes = every_uninterpreted_byte(0xEE);
  // These pairs override the fill at 38 to 43 with 00 11 22 33 44 55, six distinct values, so a
  // changed byte order would show too.
  for (size_t i = 0; i < 6; ++i) bytes.emplace_back(38 + i, static_cast<uint8_t>(0x11 * i));
  bytes.emplace_back(1, 0xFF);
  bytes.emplace_back(2, 0xFF);
  bytes.emplace_back(3, 0xFF);
  queue_reply(reply_frame(record(bytes)));
  // Two bytes more than an address needs: A7 and A8 act as guards and must survive, which proves
  // that exactly six bytes are written.
  uint8_t mac[8] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};
  ASSERT_EQ(WD_GetMacAddress(handle_, mac), WD_OK);
  EXPECT_EQ(hex(mac, 8), "00 11 22 33 44 55 A7 A8");
}

class RecordCheck : public OpenLibraryTest {};

TEST_F(RecordCheck, RefusesEveryFirstByteButOneThenAcceptsAGoodRecord) {
  // 0x81 differs from the accepted 0x01 only in its top bit, and 0x02 only in its low bits, so the
  // whole byte has to be compared.
  for (uint8_t first : {uint8_t{0x00}, uint8_t{0x02}, uint8_t{0x81}, uint8_t{0xFF}}) {
    SCOPED_TRACE(static_cast<int>(first));
    Bytes bad = record({{1, 0xFF}, {7, 0x42}, {38, 0x42}});
    // Set after the record is built, because record() puts 1 in byte 0. The other bytes are
    // nonzero so that a value leaking out of a refused record would be noticed.
    bad[0] = first;
    int32_t a = -7, b = -7, c = -7, d = -7, e = -7;
    uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
    queue_reply(reply_frame(bad));
    EXPECT_EQ(WD_GetDeviceInfo(handle_, &a, &b, &c, &d, &e), WD_ERR_INFO_FORMAT);
    EXPECT_EQ(texts(), (Texts{"", ""}));
    // Each exchange consumes one reply, so the second call needs its own copy of the bad record.
    queue_reply(reply_frame(bad));
    EXPECT_EQ(WD_GetMacAddress(handle_, mac), WD_ERR_INFO_FORMAT);
    EXPECT_EQ(texts(), (Texts{"", ""}));
    EXPECT_EQ(std::vector<int32_t>({a, b, c, d, e}), std::vector<int32_t>(5, -7));
    EXPECT_EQ(hex(mac, 6), "01 02 03 04 05 06");
  }
  // A refused record must not leave the connection unusable: the next good one on the same handle
  // is decoded.
  queue_reply(reply_frame(record({{7, 0x42}})));
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
  EXPECT_EQ(WD_GetDeviceInfo(handle_, &a, &b, &c, &d, &e), WD_OK);
  EXPECT_EQ(b, 0x42);
}

TEST_F(RecordCheck, ShortReplyWithAnOrdinaryStatusIsAWrongCount) {
  Bytes reply = reply_frame(record({{7, 0x42}}));
  // A 60-byte record makes a 64-byte frame, so this drops just the final checksum byte. The status
  // byte is still in place and ordinary, which leaves the count as the only reason to refuse.
  reply.resize(63);
  queue_reply(reply);
  uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(WD_GetMacAddress(handle_, mac), WD_ERR_READ);
  EXPECT_EQ(texts(), (Texts{"WD Read Count Fail - RxCount = 63", "Bytes read should be = 64"}));
  EXPECT_EQ(hex(mac, 6), "01 02 03 04 05 06");
}

}  // namespace
}  // namespace tarvik::test
