// Reply data into byte buffers: the user code in buffer order, the Ethernet-allowed bytes in
// reverse, the IP addresses from the half that bit 0 of the selector picks, and no byte
// written beyond any buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/driver_log.h"
#include "support/library_fixture.h"

namespace tarvik::test {
namespace {

using Buffers = uint8_t[3][8];  // contiguous: each buffer's neighbour shows an overrun

// `call` gets three buffers of 8 bytes, and `writes` lists the changes expected in them. Bytes not
// listed have to keep their fill.
struct BufferCase {
  const char* name;
  Bytes data;
  std::function<WD_STATUS(WD_HANDLE, Buffers&)> call;
  std::vector<std::pair<size_t, Bytes>> writes;  // buffer index, the bytes from its start
};
std::ostream& operator<<(std::ostream& out, const BufferCase& c) {
  return out << c.name;
}

// Values wrap past 0xFF because of the cast; the one use here, 0xA0 with 32 bytes, ends at 0xBF.
Bytes ascending_from(uint8_t first, size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

// Reply data of command 0x81: D0..D31 = A0..BF, so every byte names its position.
const Bytes kIpData = ascending_from(0xA0, 32);
// Three addresses of four bytes, taken from D0 to D11. D12 to D15 belong to no output, so AC to AF
// must not turn up in any buffer.
const std::vector<std::pair<size_t, Bytes>> kFirstHalf = {
    {0, {0xA0, 0xA1, 0xA2, 0xA3}}, {1, {0xA4, 0xA5, 0xA6, 0xA7}}, {2, {0xA8, 0xA9, 0xAA, 0xAB}}};
// The same layout 16 bytes further on: D16 is B0, and D28 to D31 go nowhere.
const std::vector<std::pair<size_t, Bytes>> kSecondHalf = {
    {0, {0xB0, 0xB1, 0xB2, 0xB3}}, {1, {0xB4, 0xB5, 0xB6, 0xB7}}, {2, {0xB8, 0xB9, 0xBA, 0xBB}}};

// The selector is captured by value because the returned function outlives this call.
std::function<WD_STATUS(WD_HANDLE, Buffers&)> get_ip(int32_t selector) {
  return [selector](WD_HANDLE h, Buffers& b) { return WD_GetIpAddresses(h, selector, b[0], b[1], b[2], 0x7FFF); };
}

// b[0] goes in as the new value and b[1] takes the reply, so the expected writes name index 1 and
// b[2] has to stay as it was.
WD_STATUS user_code(WD_HANDLE h, Buffers& b) {
  return WD_GetSetNvUsbUserCode(h, 1, b[0], b[1]);
}
WD_STATUS ether_allowed(WD_HANDLE h, Buffers& b) {
  return WD_GetSetEtherAllowed(h, 0, b[0], b[1]);
}

// Only bit 0 of the selector counts: -1 and 0x81 have it set and pick the first half, 0x80 and
// 0x100 have it clear and pick the second. The user code has zero bytes in the middle, so a copy
// that stopped at a zero would fail.
const std::vector<BufferCase>& buffer_cases() {
  static const std::vector<BufferCase> cases = {
      {"UsbUserCode_in_buffer_order",
       {0x00, 0xFF, 0x10, 0x20, 0x00, 0x30, 0x40, 0x50},
       user_code,
       {{1, {0x00, 0xFF, 0x10, 0x20, 0x00, 0x30, 0x40, 0x50}}}},
      {"EtherAllowed_reversed",
       {0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00},
       ether_allowed,
       {{1, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}}}},
      {"EtherAllowed_reversed_distinct",
       {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88},
       ether_allowed,
       {{1, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}}}},
      {"IpAddresses_selector_1", kIpData, get_ip(1), kFirstHalf},
      {"IpAddresses_selector_3", kIpData, get_ip(3), kFirstHalf},
      {"IpAddresses_selector_0x81", kIpData, get_ip(0x81), kFirstHalf},
      {"IpAddresses_selector_minus_1", kIpData, get_ip(-1), kFirstHalf},
      {"IpAddresses_selector_0", kIpData, get_ip(0), kSecondHalf},
      {"IpAddresses_selector_2", kIpData, get_ip(2), kSecondHalf},
      {"IpAddresses_selector_0x80", kIpData, get_ip(0x80), kSecondHalf},
      {"IpAddresses_selector_0x100", kIpData, get_ip(0x100), kSecondHalf},
  };
  return cases;
}

class ByteBuffers : public OpenLibraryTest, public ::testing::WithParamInterface<BufferCase> {};

// The expected image is the fill with the listed writes laid over it. Two fills are needed: a
// stray 0x00 cannot be seen in a buffer of zeros, but it shows against 0xFF.
TEST_P(ByteBuffers, ReceiveTheirReplyBytesAndNothingElseChanges) {
  const BufferCase& c = GetParam();
  for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
    SCOPED_TRACE(static_cast<int>(fill));
    Buffers buffers, expected;
    std::memset(buffers, fill, sizeof buffers);
    std::memset(expected, fill, sizeof expected);
    for (const auto& [index, bytes] : c.writes) std::memcpy(expected[index], bytes.data(), bytes.size());

    queue_reply(reply_frame(c.data));
    ASSERT_EQ(c.call(handle_, buffers), WD_OK);
    // Compares all 24 bytes at once, so an overrun into the next buffer shows as well as a wrong
    // byte.
    EXPECT_EQ(hex(&buffers[0][0], sizeof buffers), hex(&expected[0][0], sizeof expected));
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, ByteBuffers, ::testing::ValuesIn(buffer_cases()), ParamName{});

// One buffer as both the new value and the output: it is sent as it was, then overwritten.
struct SharedBufferCase {
  const char* name;
  std::function<WD_STATUS(WD_HANDLE, uint8_t*)> call;
  Bytes request;
  Bytes afterwards;
};
std::ostream& operator<<(std::ostream& out, const SharedBufferCase& c) {
  return out << c.name;
}

class SharedBuffer : public OpenLibraryTest, public ::testing::WithParamInterface<SharedBufferCase> {};

// If the output were written before the request was built, reply bytes from 80 to 87 would appear
// in the trace in place of 00 to 07. The 9 is the reply length: eight data bytes and the checksum.
TEST_P(SharedBuffer, IsReadWholeBeforeItIsWritten) {
  const SharedBufferCase& c = GetParam();
  uint8_t buffer[8] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  queue_reply(reply_frame({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87}));
  ASSERT_EQ(c.call(handle_, buffer), WD_OK);
  EXPECT_EQ(driver_trace(), exchange_trace(handle_, c.request, 9));
  EXPECT_EQ(hex(buffer, 8), hex(c.afterwards));
}

// The Ethernet bytes are reversed in both directions: a buffer of 00 to 07 is sent as 07 to 00,
// and a reply of 80 to 87 ends up as 87 to 80. The user code keeps its order both ways.
INSTANTIATE_TEST_SUITE_P(
    Replies, SharedBuffer,
    ::testing::Values(SharedBufferCase{"UsbUserCode",
                                       [](WD_HANDLE h, uint8_t* b) { return WD_GetSetNvUsbUserCode(h, 1, b, b); },
                                       request_frame(0x0C, {0x01, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}),
                                       {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87}},
                      SharedBufferCase{"EtherAllowed",
                                       [](WD_HANDLE h, uint8_t* b) { return WD_GetSetEtherAllowed(h, 1, b, b); },
                                       {0x01, 0x0A, 0x80, 0x01, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0xC5},
                                       {0x87, 0x86, 0x85, 0x84, 0x83, 0x82, 0x81, 0x80}}),
    ParamName{});

}  // namespace
}  // namespace tarvik::test
