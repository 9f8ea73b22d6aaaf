/*
 * Holds a table of library calls, each paired with the exact request frame it must put on the line
 * and the reply length that goes with it. A test takes the table from request_vectors(), runs an
 * entry's call on an open handle and compares what was sent with its wire bytes. Entries carry no
 * state of their own: the lambdas capture nothing and write their outputs into storage shared by
 * the whole table. The expected frames are either spelled out with their checksum or assembled by
 * request_frame().
 */
#include "request_vectors.h"

namespace tarvik::test {

namespace {

// Output storage for calls whose outputs these vectors do not look at.
int32_t a, b, c, d, e;
// Every entry that needs an output shares these and the integers above, so they hold whatever the
// last call wrote. Entries must therefore not run on several threads at once.
uint8_t buffer1[8], buffer2[8], buffer3[8];

// Filler for the parameter bytes that a Get of the IP addresses leaves at zero: three addresses of
// four bytes and four trailing bytes, so zeros(16).
Bytes zeros(size_t count) {
  // The parentheses matter: braces would ask for a list of two elements instead of count zero
  // bytes.
  return Bytes(count, 0x00);
}

// Takes head by value, so a braced list or a temporary can be extended without touching the
// caller's bytes. For GetIpAddresses_0 the nested calls join 4 bytes, 16 zeros and 1 checksum byte
// into a frame of 21.
Bytes concat(Bytes head, const Bytes& tail) {
  // Inserting a range of a container into itself is not allowed; head is a separate copy, so
  // passing the same object twice still works.
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Such a frame may still use concat() and zeros(), but its checksum is a literal, such as the
// closing 0xE1 of GetIpAddresses_0. It therefore holds request_frame() to account as well as the
// library.
constexpr bool kKnownAnswer = true;
// Here the bytes around the parameters come from request_frame(), so only the command code and the
// parameter bytes are stated independently.
constexpr bool kBuilt = false;

// A frame is 0x01, a length, the command code, the parameters and a checksum. The length counts
// the code and the parameters: SetWdogTimes has five parameter bytes and so 0x06. The reply length
// is one more than the reply's data bytes: the four of WD_GetTempTickle give 5, although the whole
// reply it reads is 8 bytes. Where ParamName names the tests, googletest needs each name to be
// unique and made of letters, digits and underscores, hence "minus_1" rather than "-1".
std::vector<RequestVector> make_vectors() {
  // These arrays are static because the lambdas run after this function has returned, and a lambda
  // without captures can name only static storage. Ascending values expose byte order: the user
  // code goes out as given, while GetSetEtherAllowed sends the eight bytes last to first, 0x07
  // down to 0x00.
  static const uint8_t ascending[8] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  // The zeros at the start and in the middle show that a zero byte does not end the copy, and 0xFF
  // that the top bit survives.
  static const uint8_t code[8] = {0x00, 0xFF, 0x10, 0x20, 0x00, 0x30, 0x40, 0x50};
  // Twelve different bytes, so a swapped address or byte shows up in the frame.
  // SetIpAddresses_0x1FF passes them as ip3, ip1, ip2 to show that the frame follows the argument
  // order.
  static const uint8_t ip1[4] = {0x01, 0x02, 0x03, 0x04}, ip2[4] = {0x05, 0x06, 0x07, 0x08},
                       ip3[4] = {0x09, 0x0A, 0x0B, 0x0C};
  // Arguments wider than their field lose their high bits, and 16-bit values go high byte first:
  // 0x12345 is sent as 0x23, 0x45. GetSetNvTempOffset keeps five bits of the offset, so 0x25
  // becomes 0x05 and -1 becomes 0x1F; it and GetSetNvRelayPulse send the value before getSet, the
  // reverse of their arguments. GetIpAddresses sets bit 7 of its selector, turning 1 into 0x81,
  // whereas SetIpAddresses sends the low byte unchanged. A setter given all zeros produces the
  // same frame as its Get.
  return {
      // Board identity and status.
      {"GetDeviceInfo",
       [](WD_HANDLE h) { return WD_GetDeviceInfo(h, &a, &b, &c, &d, &e); },
       {0x01, 0x01, 0x01, 0x69},
       61,
       kKnownAnswer},
      {"GetMacAddress",
       [](WD_HANDLE h) { return WD_GetMacAddress(h, buffer1); },
       {0x01, 0x01, 0x01, 0x69},
       61,
       kKnownAnswer},
      {"GetTempTickle",
       [](WD_HANDLE h) { return WD_GetTempTickle(h, &a, &b, &c); },
       {0x01, 0x01, 0x02, 0x6C},
       5,
       kKnownAnswer},

      // Watchdog timing and reset control.
      {"GetPowerOnDlyTimes",
       [](WD_HANDLE h) { return WD_GetPowerOnDlyTimes(h, &a, &b); },
       {0x01, 0x06, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x73},
       6,
       kKnownAnswer},
      {"SetPowerOnDlyTimes_0102_0304_1",
       [](WD_HANDLE h) { return WD_SetPowerOnDlyTimes(h, 0x0102, 0x0304, 1, &a); },
       {0x01, 0x06, 0x03, 0x01, 0x02, 0x03, 0x04, 0x01, 0x70},
       6,
       kKnownAnswer},
      {"SetPowerOnDlyTimes_all_0_as_Get",
       [](WD_HANDLE h) { return WD_SetPowerOnDlyTimes(h, 0, 0, 0, &a); },
       {0x01, 0x06, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x73},
       6,
       kKnownAnswer},
      {"SetPowerOnDlyTimes_cut_to_16_and_8_bits",
       [](WD_HANDLE h) { return WD_SetPowerOnDlyTimes(h, 0x12345, -1, 0x101, &a); },
       request_frame(0x03, {0x23, 0x45, 0xFF, 0xFF, 0x01}), 6, kBuilt},
      {"GetWdogTimes",
       [](WD_HANDLE h) { return WD_GetWdogTimes(h, &a, &b, &c, &d); },
       {0x01, 0x06, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x6E},
       9,
       kKnownAnswer},
      {"SetWdogTimes_0102_0304_5",
       [](WD_HANDLE h) { return WD_SetWdogTimes(h, 0x0102, 0x0304, 5); },
       {0x01, 0x06, 0x04, 0x01, 0x02, 0x03, 0x04, 0x05, 0x67},
       9,
       kKnownAnswer},
      {"SetWdogTimes_all_0_as_Get",
       [](WD_HANDLE h) { return WD_SetWdogTimes(h, 0, 0, 0); },
       {0x01, 0x06, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x6E},
       9,
       kKnownAnswer},
      {"SetWdogTimes_cut_to_16_and_8_bits", [](WD_HANDLE h) { return WD_SetWdogTimes(h, -1, 0x10000, -1); },
       request_frame(0x04, {0xFF, 0xFF, 0x00, 0x00, 0xFF}), 9, kBuilt},
      {"EnableDisable_1",
       [](WD_HANDLE h) { return WD_EnableDisable(h, 1); },
       {0x01, 0x02, 0x07, 0x01, 0x9E},
       1,
       kKnownAnswer},
      {"EnableDisable_0",
       [](WD_HANDLE h) { return WD_EnableDisable(h, 0); },
       {0x01, 0x02, 0x07, 0x00, 0x9F},
       1,
       kKnownAnswer},
      {"EnableDisable_0x101", [](WD_HANDLE h) { return WD_EnableDisable(h, 0x101); }, request_frame(0x07, {0x01}), 1,
       kBuilt},
      {"EnableDisable_minus_1", [](WD_HANDLE h) { return WD_EnableDisable(h, -1); }, request_frame(0x07, {0xFF}), 1,
       kBuilt},
      {"GetResetCount_0",
       [](WD_HANDLE h) { return WD_GetResetCount(h, 0, &a); },
       {0x01, 0x02, 0x08, 0x00, 0xAA},
       2,
       kKnownAnswer},
      {"GetResetCount_0x1FF", [](WD_HANDLE h) { return WD_GetResetCount(h, 0x1FF, &a); }, request_frame(0x08, {0xFF}),
       2, kBuilt},
      {"EnableDisablePcReset_1_1234",
       [](WD_HANDLE h) { return WD_EnableDisablePcReset(h, 1, 0x1234, &a); },
       {0x01, 0x04, 0x0D, 0x01, 0x12, 0x34, 0xC6},
       3,
       kKnownAnswer},
      {"EnableDisablePcReset_cut", [](WD_HANDLE h) { return WD_EnableDisablePcReset(h, -1, 0x12345, &a); },
       request_frame(0x0D, {0xFF, 0x23, 0x45}), 3, kBuilt},

      // Inputs, outputs and stored settings.
      {"GetAnalogDigitalIn_1",
       [](WD_HANDLE h) { return WD_GetAnalogDigitalIn(h, &a, &b, 1); },
       {0x01, 0x02, 0x05, 0x01, 0x9C},
       3,
       kKnownAnswer},
      {"GetAnalogDigitalIn_0x134", [](WD_HANDLE h) { return WD_GetAnalogDigitalIn(h, &a, &b, 0x134); },
       request_frame(0x05, {0x34}), 3, kBuilt},
      {"GetAnalogDigitalIn_256", [](WD_HANDLE h) { return WD_GetAnalogDigitalIn(h, &a, &b, 256); },
       request_frame(0x05, {0x00}), 3, kBuilt},
      {"GetAnalogDigitalIn_minus_1", [](WD_HANDLE h) { return WD_GetAnalogDigitalIn(h, &a, &b, -1); },
       request_frame(0x05, {0xFF}), 3, kBuilt},
      {"GetSetAuxRelay_0",
       [](WD_HANDLE h) { return WD_GetSetAuxRelay(h, 0, &a); },
       {0x01, 0x02, 0x06, 0x00, 0xA0},
       2,
       kKnownAnswer},
      {"GetSetAuxRelay_0x1FE", [](WD_HANDLE h) { return WD_GetSetAuxRelay(h, 0x1FE, &a); }, request_frame(0x06, {0xFE}),
       2, kBuilt},
      {"GetSetNvTempOffset_1_0x25",
       [](WD_HANDLE h) { return WD_GetSetNvTempOffset(h, 1, 0x25, &a); },
       {0x01, 0x03, 0x09, 0x05, 0x01, 0xD7},
       2,
       kKnownAnswer},
      {"GetSetNvTempOffset_offset_0x20", [](WD_HANDLE h) { return WD_GetSetNvTempOffset(h, 1, 0x20, &a); },
       request_frame(0x09, {0x00, 0x01}), 2, kBuilt},
      {"GetSetNvTempOffset_offset_31", [](WD_HANDLE h) { return WD_GetSetNvTempOffset(h, 0, 31, &a); },
       request_frame(0x09, {0x1F, 0x00}), 2, kBuilt},
      {"GetSetNvTempOffset_offset_minus_1_getSet_0xFF",
       [](WD_HANDLE h) { return WD_GetSetNvTempOffset(h, 0xFF, -1, &a); }, request_frame(0x09, {0x1F, 0xFF}), 2,
       kBuilt},
      {"GetSetNvTempOffset_getSet_0x1AB", [](WD_HANDLE h) { return WD_GetSetNvTempOffset(h, 0x1AB, 0x3F, &a); },
       request_frame(0x09, {0x1F, 0xAB}), 2, kBuilt},
      {"GetBuzzer",
       [](WD_HANDLE h) { return WD_GetBuzzer(h, &a, &b); },
       {0x01, 0x04, 0x0A, 0x00, 0x00, 0x00, 0x10},
       3,
       kKnownAnswer},
      {"SetBuzzer_0_0_0_as_Get",
       [](WD_HANDLE h) { return WD_SetBuzzer(h, 0, 0, 0); },
       {0x01, 0x04, 0x0A, 0x00, 0x00, 0x00, 0x10},
       3,
       kKnownAnswer},
      {"SetBuzzer_1_2_3",
       [](WD_HANDLE h) { return WD_SetBuzzer(h, 1, 2, 3); },
       {0x01, 0x04, 0x0A, 0x01, 0x02, 0x03, 0x12},
       3,
       kKnownAnswer},
      {"SetBuzzer_cut", [](WD_HANDLE h) { return WD_SetBuzzer(h, 0x101, -1, 0x280); },
       request_frame(0x0A, {0x01, 0xFF, 0x80}), 3, kBuilt},
      {"GetSetNvRelayPulse_1_10",
       [](WD_HANDLE h) { return WD_GetSetNvRelayPulse(h, 1, 10, &a); },
       {0x01, 0x03, 0x0B, 0x0A, 0x01, 0xE8},
       2,
       kKnownAnswer},
      {"GetSetNvRelayPulse_cut", [](WD_HANDLE h) { return WD_GetSetNvRelayPulse(h, 0x102, -2, &a); },
       request_frame(0x0B, {0xFE, 0x02}), 2, kBuilt},
      {"GetSetNvUsbUserCode_1", [](WD_HANDLE h) { return WD_GetSetNvUsbUserCode(h, 1, code, buffer1); },
       request_frame(0x0C, {0x01, 0x00, 0xFF, 0x10, 0x20, 0x00, 0x30, 0x40, 0x50}), 9, kBuilt},
      {"GetSetNvUsbUserCode_getSet_0x100",
       [](WD_HANDLE h) { return WD_GetSetNvUsbUserCode(h, 0x100, ascending, buffer1); },
       request_frame(0x0C, {0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}), 9, kBuilt},
      {"GetSetUsbSuspendMode_1_2",
       [](WD_HANDLE h) { return WD_GetSetUsbSuspendMode(h, 1, 2, &a, &b); },
       {0x01, 0x03, 0x84, 0x01, 0x02, 0x53},
       3,
       kKnownAnswer},
      {"GetSetUsbSuspendMode_cut", [](WD_HANDLE h) { return WD_GetSetUsbSuspendMode(h, -1, 0x1234, &a, &b); },
       request_frame(0x84, {0xFF, 0x34}), 3, kBuilt},

      // Ethernet settings.
      {"ResetRebootEthernet_1",
       [](WD_HANDLE h) { return WD_ResetRebootEthernet(h, 1); },
       {0x01, 0x04, 0x83, 0x01, 0x00, 0x00, 0x86},
       1,
       kKnownAnswer},
      {"ResetRebootEthernet_0x1FE", [](WD_HANDLE h) { return WD_ResetRebootEthernet(h, 0x1FE); },
       request_frame(0x83, {0xFE, 0x00, 0x00}), 1, kBuilt},
      {"GetIpAddresses_0", [](WD_HANDLE h) { return WD_GetIpAddresses(h, 0, buffer1, buffer2, buffer3, 0); },
       concat(concat({0x01, 0x12, 0x81, 0x80}, zeros(16)), {0xE1}), 33, kKnownAnswer},
      {"GetIpAddresses_1", [](WD_HANDLE h) { return WD_GetIpAddresses(h, 1, buffer1, buffer2, buffer3, 0); },
       concat(concat({0x01, 0x12, 0x81, 0x81}, zeros(16)), {0xE0}), 33, kKnownAnswer},
      {"GetIpAddresses_0x80_as_0", [](WD_HANDLE h) { return WD_GetIpAddresses(h, 0x80, buffer1, buffer2, buffer3, 0); },
       concat(concat({0x01, 0x12, 0x81, 0x80}, zeros(16)), {0xE1}), 33, kKnownAnswer},
      {"GetIpAddresses_2", [](WD_HANDLE h) { return WD_GetIpAddresses(h, 2, buffer1, buffer2, buffer3, 0); },
       request_frame(0x81, concat({0x82}, zeros(16))), 33, kBuilt},
      {"GetIpAddresses_0x101_reserved_ignored",
       [](WD_HANDLE h) { return WD_GetIpAddresses(h, 0x101, buffer1, buffer2, buffer3, -1); },
       request_frame(0x81, concat({0x81}, zeros(16))), 33, kBuilt},
      {"SetIpAddresses_0",
       [](WD_HANDLE h) { return WD_SetIpAddresses(h, 0, ip1, ip2, ip3, 0); },
       {0x01, 0x12, 0x81, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
        0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x7B},
       33,
       kKnownAnswer},
      {"SetIpAddresses_0x81_keeps_bit_7", [](WD_HANDLE h) { return WD_SetIpAddresses(h, 0x81, ip1, ip2, ip3, 0); },
       request_frame(0x81, {0x81, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x00, 0x00,
                            0x00, 0x00}),
       33, kBuilt},
      {"SetIpAddresses_0x1FF_reserved_ignored",
       [](WD_HANDLE h) { return WD_SetIpAddresses(h, 0x1FF, ip3, ip1, ip2, 0x7FFFFFFF); },
       request_frame(0x81, {0xFF, 0x09, 0x0A, 0x0B, 0x0C, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00, 0x00,
                            0x00, 0x00}),
       33, kBuilt},
      {"GetSetEtherAllowed_1",
       [](WD_HANDLE h) { return WD_GetSetEtherAllowed(h, 1, ascending, buffer1); },
       {0x01, 0x0A, 0x80, 0x01, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0xC5},
       9,
       kKnownAnswer},
      {"GetSetEtherAllowed_getSet_0_still_sends",
       [](WD_HANDLE h) { return WD_GetSetEtherAllowed(h, 0x300, code, buffer1); },
       request_frame(0x80, {0x00, 0x50, 0x40, 0x30, 0x00, 0x20, 0x10, 0xFF, 0x00}), 9, kBuilt},
      {"GetSetNvUdpPortNum_1_8000",
       [](WD_HANDLE h) { return WD_GetSetNvUdpPortNum(h, 1, 0x1F40, &a); },
       {0x01, 0x04, 0x82, 0x01, 0x1F, 0x40, 0xBC},
       3,
       kKnownAnswer},
      {"GetSetNvUdpPortNum_0x12345", [](WD_HANDLE h) { return WD_GetSetNvUdpPortNum(h, 0, 0x12345, &a); },
       request_frame(0x82, {0x00, 0x23, 0x45}), 3, kBuilt},
      {"GetSetNvUdpPortNum_minus_1", [](WD_HANDLE h) { return WD_GetSetNvUdpPortNum(h, 0x1FF, -1, &a); },
       request_frame(0x82, {0xFF, 0xFF, 0xFF}), 3, kBuilt},
  };
}

}  // namespace

const std::vector<RequestVector>& request_vectors() {
  // Built on the first call, and only once even if threads race to it, so the table is ready even
  // for a caller that runs while other globals are still being initialised. The returned reference
  // stays valid until the program exits.
  static const std::vector<RequestVector> vectors = make_vectors();
  return vectors;
}

// Googletest finds this overload through the argument's namespace and uses it to print a failing
// parameter; without it the message would show the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const RequestVector& vector) {
  return out << vector.name;
}

}  // namespace tarvik::test
