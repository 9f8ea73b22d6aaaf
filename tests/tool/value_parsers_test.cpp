// The strict parsers: every field takes exactly 0 to its limit, and a refusal names the field,
// the value and the range.
#include "value_parsers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_model.h"
#include "value_fields.h"
#include "value_format.h"

namespace tarvik::test::tool {
namespace {

using tarvikctl::EightBytes;
using tarvikctl::format_hex_byte;
using tarvikctl::format_hex_bytes;
using tarvikctl::format_ipv4;
using tarvikctl::format_mac;
using tarvikctl::format_version;
using tarvikctl::format_version_word;
using tarvikctl::Ipv4Address;
using tarvikctl::NumberField;
using tarvikctl::parse_eight_bytes;
using tarvikctl::parse_field;
using tarvikctl::parse_ipv4;
using tarvikctl::parse_unsigned;
using tarvikctl::UsageError;
namespace board_model = tarvikctl::board_model;
namespace fields = tarvikctl::fields;

// Pairs a field with the limit these tests expect of it. The expected limit is kept beside the
// field's own max so that a wrong max in the table shows up as a mismatch, not as a test that
// agrees with it.
struct FieldLimit {
  NumberField field;
  std::uint32_t expected_max;
};

// The widths on the line, written out here independently of the table in value_fields.h.
const std::vector<FieldLimit>& field_limits() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The list is kept by hand: a field left out of it is not covered by the two NumberFields
  // tests. The temperature offset is absent because it takes negative values; SignedFields tests
  // it.
  static const std::vector<FieldLimit> limits{
      {fields::kWatchdogTimeout, 65535}, {fields::kWatchdogRearm, 65535}, {fields::kPowerOnDelay1, 65535},
      {fields::kPowerOnDelay2, 65535},   {fields::kTimesFlags, 255},      {fields::kPcResetPulse, 65535},
      {fields::kResetCountOption, 255},  {fields::kInputSelect, 255},     {fields::kRelayRequest, 255},
      {fields::kBuzzerBytes[0], 255},    {fields::kBuzzerBytes[1], 255},  {fields::kBuzzerBytes[2], 255},
      {fields::kRelayPulse, 255},        {fields::kUsbSuspendMode, 255},  {fields::kIpSelector, 255},
      {fields::kUdpPort, 65535},         {fields::kEthernetAction, 255},
  };
  return limits;
}

// The message a parser refuses with; empty if it accepted the value.
template <typename Parse>
std::string refusal(Parse parse) {
  // Only UsageError counts as a refusal. Another exception type passes through and fails the
  // calling test.
  try {
    parse();
  } catch (const UsageError& error) {
    return error.what();
  }
  return "";
}

TEST(NumberFields, EachTakesZeroToItsLimitInDecimalAndHex) {
  for (const FieldLimit& limit : field_limits()) {
    SCOPED_TRACE(std::string(limit.field.name));
    const std::uint32_t max = limit.expected_max;
    EXPECT_EQ(limit.field.max, max);
    EXPECT_EQ(parse_field(limit.field, "0"), 0u);
    EXPECT_EQ(parse_field(limit.field, std::to_string(max)), max);
    char hex[16];
    // The longest result a 32-bit value can give is "0xFFFFFFFF", 10 characters and the
    // terminator, so 16 bytes are enough. A limit of 65535 is tried as "0xFFFF" and 255 as "0xFF".
    std::snprintf(hex, sizeof hex, "0x%X", max);
    EXPECT_EQ(parse_field(limit.field, hex), max);
  }
}

TEST(NumberFields, RefuseOneAboveTheLimitNamingFieldValueAndRange) {
  for (const FieldLimit& limit : field_limits()) {
    SCOPED_TRACE(std::string(limit.field.name));
    // The first value past the range, such as 256 for a limit of 255. The listed limits are far
    // below the 32-bit maximum, so the addition cannot wrap to 0.
    const std::string above = std::to_string(limit.expected_max + 1);
    const std::string message = refusal([&] { parse_field(limit.field, above); });
    EXPECT_NE(message.find(std::string(limit.field.name)), std::string::npos) << message;
    // The quotes are part of the search, so the value must appear as it was typed: for 255 the
    // message has to hold "256" in quotes and then "from 0 to 255".
    EXPECT_NE(message.find("\"" + above + "\" is out of range"), std::string::npos) << message;
    EXPECT_NE(message.find("from 0 to " + std::to_string(limit.expected_max)), std::string::npos) << message;
  }
}

TEST(ParseUnsigned, RefusesWhatIsNotAPlainNumber) {
  // A minus sign before digits is expected to be a range error, even for "-0", while a plus sign
  // or a space makes the text no number at all. 4294967296 is 2 to the power 32, which cut to 32
  // bits would be 0 and look valid, so overflow has to be noticed during parsing. 0x10000 is
  // 65536, one above the limit used below.
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "not a number"},           {"abc", "not a number"},
      {"12a", "not a number"},        {" 1", "not a number"},
      {"1 ", "not a number"},         {"+1", "not a number"},
      {"1.5", "not a number"},        {"0x", "not a number"},
      {"0xg1", "not a number"},       {"1e3", "not a number"},
      {"-1", "out of range"},         {"-0", "out of range"},
      {"4294967296", "out of range"}, {"99999999999999999999999", "out of range"},
      {"0x10000", "out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string message = refusal([&] { parse_unsigned(c.text, "UDP port", 65535); });
    EXPECT_FALSE(message.empty()) << "accepted";
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
}

TEST(ParseUnsigned, ReadsLeadingZerosAsDecimalAndHexInEitherCase) {
  // A leading zero does not mean octal: read as octal, "010" would give 8.
  EXPECT_EQ(parse_unsigned("010", "f", 255), 10u);
  EXPECT_EQ(parse_unsigned("0x1f", "f", 255), 31u);
  EXPECT_EQ(parse_unsigned("0X1F", "f", 255), 31u);
  // The limit may be the largest 32-bit value itself, and that value must still be accepted.
  EXPECT_EQ(parse_unsigned("4294967295", "f", 0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST(ParseIpv4, TakesDottedQuadsAndRefusesTheRest) {
  EXPECT_EQ(parse_ipv4("192.168.1.20", "a"), (Ipv4Address{192, 168, 1, 20}));
  EXPECT_EQ(parse_ipv4("0.0.0.0", "a"), (Ipv4Address{0, 0, 0, 0}));
  EXPECT_EQ(parse_ipv4("255.255.255.255", "a"), (Ipv4Address{255, 255, 255, 255}));
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.256", "01.2.3.4", "1..3.4", "1.2.3.4.",
                          ".1.2.3", "a.b.c.d", "1.2.3.-4", " 1.2.3.4", "1.2.3.4 ", "0x1.2.3.4", "1.2.3.99999999999"}) {
    SCOPED_TRACE(bad);
    const std::string message = refusal([&] { parse_ipv4(bad, "IP address 2"); });
    EXPECT_FALSE(message.empty()) << "accepted";
    EXPECT_NE(message.find("IP address 2: \"" + std::string(bad) + "\""), std::string::npos) << message;
    EXPECT_NE(message.find("0 to 255"), std::string::npos) << message;
  }
}

TEST(ParseEightBytes, TakesSixteenHexDigitsOrColonPairsByteZeroFirst) {
  const EightBytes expected{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0xAA, 0xFF};
  EXPECT_EQ(parse_eight_bytes("001122334455aaFF", "c"), expected);
  EXPECT_EQ(parse_eight_bytes("00:11:22:33:44:55:aa:ff", "c"), expected);
  // Both lengths and separators matter. The first long entry has 18 digits, nine bytes, and the
  // next has 14, seven bytes. "0:11:22:33:44:55:66:77:" is 23 characters long, just like a correct
  // colon form, so a check of the length alone would let it through.
  for (const char* bad : {"", "0011223344556677aa", "00112233445566", "00112233445566zz", "00:11:22:33:44:55:66",
                          "00-11-22-33-44-55-66-77", "00:11:22:33:44:55:66:7", "0:11:22:33:44:55:66:77:",
                          "00:1122:33:44:55:66:77", "0x0011223344556677", " 0011223344556677"}) {
    SCOPED_TRACE(bad);
    const std::string message = refusal([&] { parse_eight_bytes(bad, "USB user code"); });
    EXPECT_FALSE(message.empty()) << "accepted";
    EXPECT_NE(message.find("USB user code: \"" + std::string(bad) + "\""), std::string::npos) << message;
  }
}

// What the tool prints, the tool reads back: a value shown by a read can be passed to a write.
TEST(ValueFormat, PrintedFormsParseBackToTheSameBytes) {
  const Ipv4Address address{10, 0, 200, 255};
  EXPECT_EQ(format_ipv4(address), "10.0.200.255");
  EXPECT_EQ(parse_ipv4(format_ipv4(address), "a"), address);
  // The bytes include small ones, which must keep their leading zero (0x01 prints as "01"), and
  // ones from 0x80 up, which would print wrongly if treated as signed.
  const EightBytes bytes{0x00, 0x01, 0x7F, 0x80, 0xAB, 0xCD, 0xEF, 0xFF};
  EXPECT_EQ(format_hex_bytes(bytes), "00017f80abcdefff");
  EXPECT_EQ(parse_eight_bytes(format_hex_bytes(bytes), "c"), bytes);
  const std::array<std::uint8_t, 6> mac{0x02, 0x54, 0x52, 0x56, 0x4B, 0x01};
  EXPECT_EQ(format_mac(mac), "02:54:52:56:4b:01");
  EXPECT_EQ(format_hex_byte(0xA4), "0xa4");
  // The dotted form shows the low three bytes as two hex digits each: 0x00030112 gives 03, 01 and
  // 12. The word form on the next line keeps all eight digits.
  EXPECT_EQ(format_version(0x00030112), "03.01.12");
  EXPECT_EQ(format_version_word(0x00010300), "0x00010300");
}

// The temperature offset is kept in 5 bits as two's complement: -16 to 15 degrees, and each
// travels as its low 5 bits.
TEST(SignedFields, TheTemperatureOffsetTakesMinus16To15AndTravelsIn5Bits) {
  EXPECT_EQ(parse_field(fields::kTempOffset, "-16"), -16);
  EXPECT_EQ(parse_field(fields::kTempOffset, "15"), 15);
  EXPECT_EQ(parse_field(fields::kTempOffset, "0"), 0);
  // 16 and -17 lie one step outside the range. 31 would fit in 5 bits, but there it stands for -1,
  // so it is refused as input. Hex is refused too, unlike in the unsigned fields.
  for (const char* text : {"16", "-17", "31", "-", "", "3x", "0x3", "--3"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parse_field(fields::kTempOffset, text), UsageError);
  }
  // The whole message is compared, so a change to its wording, the field's name or the range has
  // to be made here as well.
  EXPECT_EQ(refusal([] { parse_field(fields::kTempOffset, "16"); }),
            "temperature offset in degrees C: \"16\" is out of range; it takes a whole number from -16 to 15");
  struct Bits {
    int degrees;
    std::uint32_t bits;
  };
  // A negative offset travels as itself plus 32: -16 becomes 16 (0x10) and -1 becomes 31 (0x1F).
  // Going back, a value with bit 4 set has 32 taken off. The four cases are both ends of the range
  // and the two sides of zero.
  for (const Bits& c : {Bits{-16, 0x10}, Bits{-1, 0x1F}, Bits{0, 0x00}, Bits{15, 0x0F}}) {
    SCOPED_TRACE(c.degrees);
    EXPECT_EQ(board_model::temp_offset_bits(c.degrees), c.bits);
    EXPECT_EQ(board_model::temp_offset_degrees(static_cast<std::int32_t>(c.bits)), c.degrees);
  }
}

}  // namespace
}  // namespace tarvik::test::tool
