// Reply data into 32-bit outputs: each output assigned whole, in argument order, widened
// unsigned except the temperature, 16-bit values high byte first.
#include <gtest/gtest.h>

#include <functional>

#include "support/driver_log.h"
#include "support/library_fixture.h"

namespace tarvik::test {
namespace {

// One reply and the values it must decode to. `expected` lists just the outputs the call assigns;
// the test works out what the rest should hold.
struct ValueCase {
  const char* name;
  Bytes data;  // reply data D0, D1, ...
  // Calls with out[0], out[1], ... as the output pointers, in argument order.
  std::function<WD_STATUS(WD_HANDLE, int32_t* out)> call;
  std::vector<int32_t> expected;  // out[0], out[1], ... afterwards
};
std::ostream& operator<<(std::ostream& out, const ValueCase& c) {
  return out << c.name;
}

// The wrappers from here on pass consecutive elements of `o` as the output pointers, so an
// element's index is the position of its output in the argument list.
WD_STATUS temp_tickle(WD_HANDLE h, int32_t* o) {
  return WD_GetTempTickle(h, &o[0], &o[1], &o[2]);
}
WD_STATUS power_on_dly(WD_HANDLE h, int32_t* o) {
  return WD_GetPowerOnDlyTimes(h, &o[0], &o[1]);
}
WD_STATUS wdog_times(WD_HANDLE h, int32_t* o) {
  return WD_GetWdogTimes(h, &o[0], &o[1], &o[2], &o[3]);
}
WD_STATUS reset_count(WD_HANDLE h, int32_t* o) {
  return WD_GetResetCount(h, 3, &o[0]);
}
WD_STATUS pc_reset(WD_HANDLE h, int32_t* o) {
  return WD_EnableDisablePcReset(h, 1, 500, &o[0]);
}
WD_STATUS analog_digital(WD_HANDLE h, int32_t* o) {
  return WD_GetAnalogDigitalIn(h, &o[0], &o[1], 1);
}
WD_STATUS aux_relay(WD_HANDLE h, int32_t* o) {
  return WD_GetSetAuxRelay(h, 1, &o[0]);
}
WD_STATUS temp_offset(WD_HANDLE h, int32_t* o) {
  return WD_GetSetNvTempOffset(h, 0, 0, &o[0]);
}
WD_STATUS buzzer(WD_HANDLE h, int32_t* o) {
  return WD_GetBuzzer(h, &o[0], &o[1]);
}
WD_STATUS relay_pulse(WD_HANDLE h, int32_t* o) {
  return WD_GetSetNvRelayPulse(h, 0, 0, &o[0]);
}
WD_STATUS suspend_mode(WD_HANDLE h, int32_t* o) {
  return WD_GetSetUsbSuspendMode(h, 0, 0, &o[0], &o[1]);
}
WD_STATUS udp_port(WD_HANDLE h, int32_t* o) {
  return WD_GetSetNvUdpPortNum(h, 0, 0, &o[0]);
}

// The temperature is signed: 0xE7 is 231 - 256 = -25. Other bytes are not, so 0x80 as temperature
// offset gives 128. In TempTickle any non-zero D1 gives 1, be it 0x01, 0x80 or 0xFF. Two-byte
// values put the high byte first: 0x1F, 0x40 is 0x1F40 = 8000. Where one variable serves several
// outputs, the last argument wins, which fixes the order of the assignments.
const std::vector<ValueCase>& value_cases() {
  static const std::vector<ValueCase> cases = {
      {"TempTickle_minus_25", {0xE7, 0x00, 0x00, 0x00}, temp_tickle, {-25, 0, 0}},
      {"TempTickle_25_flag_0x80_FFFF", {0x19, 0x80, 0xFF, 0xFF}, temp_tickle, {25, 1, 65535}},
      {"TempTickle_lowest_flag_1", {0x80, 0x01, 0x12, 0x34}, temp_tickle, {-128, 1, 0x1234}},
      {"TempTickle_highest_flag_FF", {0x7F, 0xFF, 0x00, 0xFF}, temp_tickle, {127, 1, 255}},
      {"TempTickle_minus_1_high_byte_first", {0xFF, 0x00, 0xFF, 0x00}, temp_tickle, {-1, 0, 0xFF00}},
      {"PowerOnDlyTimes", {0x12, 0x34, 0xAB, 0xCD, 0xFF}, power_on_dly, {0x1234, 0xABCD}},
      {"PowerOnDlyTimes_FFFF", {0xFF, 0xFF, 0x00, 0x01, 0x00}, power_on_dly, {65535, 1}},
      {"PowerOnDlyTimes_one_variable_gets_the_later",
       {0x11, 0x11, 0x22, 0x22, 0x00},
       [](WD_HANDLE h, int32_t* o) { return WD_GetPowerOnDlyTimes(h, &o[0], &o[0]); },
       {0x2222}},
      {"WdogTimes", {0x00, 0x01, 0x01, 0x00, 0xFF, 0xFF, 0x80, 0x00}, wdog_times, {1, 256, 65535, 32768}},
      {"WdogTimes_one_variable_gets_the_last",
       {0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04},
       [](WD_HANDLE h, int32_t* o) { return WD_GetWdogTimes(h, &o[0], &o[0], &o[0], &o[0]); },
       {4}},
      {"ResetCount_FF", {0xFF}, reset_count, {255}},
      {"ResetCount_7", {0x07}, reset_count, {7}},
      {"PcReset_FFFE", {0xFF, 0xFE}, pc_reset, {65534}},
      {"PcReset_high_byte_first", {0x00, 0x80}, pc_reset, {128}},
      {"AnalogDigitalIn", {0x12, 0xFF}, analog_digital, {18, 255}},
      {"AuxRelay_FF", {0xFF}, aux_relay, {255}},
      {"NvTempOffset_80", {0x80}, temp_offset, {128}},
      {"Buzzer", {0xFE, 0x01}, buzzer, {254, 1}},
      {"Buzzer_one_variable_gets_D1",
       {0xFE, 0x01},
       [](WD_HANDLE h, int32_t* o) { return WD_GetBuzzer(h, &o[0], &o[0]); },
       {1}},
      {"NvRelayPulse_C8", {0xC8}, relay_pulse, {200}},
      {"UsbSuspendMode", {0xAA, 0x55}, suspend_mode, {0xAA, 0x55}},
      {"NvUdpPortNum_FFFE", {0xFF, 0xFE}, udp_port, {65534}},
      {"NvUdpPortNum_8000", {0x1F, 0x40}, udp_port, {8000}},
  };
  return cases;
}

// Runs on an open connection, with one reply decoded per starting value of the outputs.
class Values : public OpenLibraryTest, public ::testing::WithParamInterface<ValueCase> {};

// An output assigned in part would keep some of its old bits: writing just the low byte 0x19 over
// 0x5A5A5A5A would leave 0x5A5A5A19 instead of 25.
TEST_P(Values, AreAssignedWholeFromTheReply) {
  const ValueCase& c = GetParam();
  // Whatever the caller had in its variables, the outputs end up the same.
  for (int32_t before : {0, -1, 0x5A5A5A5A}) {
    SCOPED_TRACE(before);
    // Six elements are more than the four that the longest call here assigns, so there are spare
    // ones to show a write past the outputs.
    int32_t out[6];
    std::fill(std::begin(out), std::end(out), before);
    queue_reply(reply_frame(c.data));
    ASSERT_EQ(c.call(handle_, out), WD_OK);
    std::vector<int32_t> expected = c.expected;
    // Fills the list up with the starting value: elements the call does not assign must still hold
    // it.
    expected.resize(6, before);
    EXPECT_EQ(std::vector<int32_t>(std::begin(out), std::end(out)), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, Values, ::testing::ValuesIn(value_cases()), ParamName{});

// `flags` is the argument of the call and `d4` the reply byte that is looked at; `before` and
// `after` are the caller's variable around the call.
struct FlagOutCase {
  const char* name;
  int32_t flags;
  uint8_t d4;
  int32_t before, after;
};
std::ostream& operator<<(std::ostream& out, const FlagOutCase& c) {
  return out << c.name;
}

class FlagOut : public OpenLibraryTest, public ::testing::WithParamInterface<FlagOutCase> {};

// Reply data whose D4 is `d4` while bit 0 of D3 and of the checksum, its neighbours, is the
// opposite of bit 0 of D4, so that a look at the wrong byte shows. D0 to D3 are not read.
Bytes reply_around(uint8_t d4) {
  // For d4 = 0x01 this is 0xFE, so D3 has bit 0 clear while D4 has it set; for d4 = 0xFE it is
  // 0xFF, the other way round.
  const uint8_t other = (d4 & 0x01) ? 0xFE : 0xFF;
  // The checksum is not chosen directly. D0 is varied instead, and the first frame whose last byte
  // differs from D4 in bit 0 is taken.
  for (uint8_t d0 : {uint8_t{0xFE}, uint8_t{0xFF}}) {
    Bytes reply = reply_frame({d0, 0xFF, 0xFF, other, d4});
    if ((reply.back() & 0x01) != (d4 & 0x01)) return reply;
  }
  // Reached when neither D0 gives a fitting checksum. The failure is recorded here, so that the
  // empty reply returned is not taken for a fault in the library.
  ADD_FAILURE() << "no reply fits";
  return {};
}

// The call succeeds whether or not the flag is set, so a caller who wants to tell the cases apart
// has to clear the variable beforehand.
TEST_P(FlagOut, IsSetToOneOnlyWhenBothBitsAreSetAndNeverCleared) {
  const FlagOutCase& c = GetParam();
  queue_reply(reply_around(c.d4));
  int32_t flagOut = c.before;
  ASSERT_EQ(WD_SetPowerOnDlyTimes(handle_, 100, 200, c.flags, &flagOut), WD_OK);
  EXPECT_EQ(flagOut, c.after);
}

// When both bits are set the variable is assigned 1, not combined with its old value: 7 and -1
// both become 1, where an OR would leave them as they were. Otherwise it keeps its value. Flags 2
// and 0x100 have bit 0 clear and so change nothing, while 3 and 0x101 have it set.
INSTANTIATE_TEST_SUITE_P(SetPowerOnDlyTimes, FlagOut,
                         ::testing::Values(FlagOutCase{"both_set_from_0", 1, 0x01, 0, 1},
                                           FlagOutCase{"both_set_from_7", 1, 0xFF, 7, 1},
                                           FlagOutCase{"both_set_from_minus_1", 3, 0x01, -1, 1},
                                           FlagOutCase{"flags_0x101_cut_keeps_bit_0", 0x101, 0x01, 0, 1},
                                           FlagOutCase{"reply_bit_clear_keeps_7", 1, 0xFE, 7, 7},
                                           FlagOutCase{"reply_bit_clear_keeps_0", 1, 0x00, 0, 0},
                                           FlagOutCase{"flags_bit_clear_keeps_7", 2, 0xFF, 7, 7},
                                           FlagOutCase{"flags_0_keeps_7", 0, 0xFF, 7, 7},
                                           FlagOutCase{"flags_0x100_keeps_minus_1", 0x100, 0xFF, -1, -1}),
                         ParamName{});

// Set commands whose replies carry data they ignore still need the whole reply, good checksum
// included: covered for every command by failures_test.cpp. Here: any data are accepted.
class IgnoredData : public OpenLibraryTest {};

// Replies filled with 0x00, 0xF0 and 0xFF must all give WD_OK, so these commands may not start
// checking the data against what they sent.
TEST_F(IgnoredData, AnyReplyDataAreAcceptedBySetCommands) {
  const uint8_t address[4] = {1, 2, 3, 4};
  // `reply_length` counts the whole reply with its checksum, so the data are one byte shorter: 9
  // for SetWdogTimes means eight data bytes.
  struct SetCall {
    const char* name;
    uint32_t reply_length;
    std::function<WD_STATUS()> call;
  };
  // The lambdas refer to `address` and to the fixture's handle by reference, which holds because
  // they are called before the test body ends.
  const std::vector<SetCall> calls = {
      {"SetWdogTimes", 9, [&] { return WD_SetWdogTimes(handle_, 1, 2, 3); }},
      {"SetBuzzer", 3, [&] { return WD_SetBuzzer(handle_, 1, 2, 3); }},
      {"SetIpAddresses", 33, [&] { return WD_SetIpAddresses(handle_, 0, address, address, address, 0); }}};
  for (const SetCall& c : calls) {
    for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xF0}, uint8_t{0xFF}}) {
      SCOPED_TRACE(std::string(c.name) + " data " + std::to_string(fill));
      // The length has to fit the command even though the content does not matter, hence data of
      // `reply_length` - 1 bytes.
      queue_reply(reply_frame(Bytes(c.reply_length - 1, fill), 0x5A));
      EXPECT_EQ(c.call(), WD_OK);
    }
  }
}

}  // namespace
}  // namespace tarvik::test
