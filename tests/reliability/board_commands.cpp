/*
 * Lets a test run the board commands through one call shape, whatever their own argument lists.
 * Each row joins a name and two frame lengths to a small function that supplies fixed arguments
 * and aims the outputs at the caller's block. A test picks a row, fills a block with a pattern,
 * calls the row with a handle and compares the block afterwards. The library's status comes back
 * unchanged.
 */
#include "board_commands.h"

namespace reliability {
namespace {

// Input for the two commands that take eight bytes, GetSetNvUsbUserCode and GetSetEtherAllowed.
const uint8_t kInput8[8] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
const uint8_t kAddress1[4] = {192, 168, 1, 2};
const uint8_t kAddress2[4] = {255, 255, 255, 0};
const uint8_t kAddress3[4] = {192, 168, 1, 1};

// The pointer goes into the caller's block, so it lives only as long as that block. The index is
// not checked and must stay within 0 to 5; the rows use 0 to 4.
int32_t* v(OutputBlock& out, int i) {
  return &out.values[i];
}

}  // namespace

const std::vector<BoardCommand>& boardCommands() {
  // Built once, on the first call, so the returned reference stays valid for later callers. The
  // lambdas must capture nothing, or they would not convert to the plain function pointer in
  // BoardCall. The two numbers are N and R: GetTempTickle has N = 1 and R = 5.
  static const std::vector<BoardCommand> commands = {
      {"GetDeviceInfo", 1, 61,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetDeviceInfo(h, v(o, 0), v(o, 1), v(o, 2), v(o, 3), v(o, 4)); }},
      {"GetMacAddress", 1, 61, [](WD_HANDLE h, OutputBlock& o) { return WD_GetMacAddress(h, o.bytes[0]); }},
      {"GetTempTickle", 1, 5,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetTempTickle(h, v(o, 0), v(o, 1), v(o, 2)); }},
      {"SetPowerOnDlyTimes", 6, 6,
       [](WD_HANDLE h, OutputBlock& o) { return WD_SetPowerOnDlyTimes(h, 0x1234, 0x5678, 1, v(o, 0)); }},
      {"GetPowerOnDlyTimes", 6, 6,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetPowerOnDlyTimes(h, v(o, 0), v(o, 1)); }},
      {"SetWdogTimes", 6, 9, [](WD_HANDLE h, OutputBlock&) { return WD_SetWdogTimes(h, 0x0102, 0x0304, 5); }},
      {"GetWdogTimes", 6, 9,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetWdogTimes(h, v(o, 0), v(o, 1), v(o, 2), v(o, 3)); }},
      {"EnableDisable", 2, 1, [](WD_HANDLE h, OutputBlock&) { return WD_EnableDisable(h, 1); }},
      {"GetResetCount", 2, 2, [](WD_HANDLE h, OutputBlock& o) { return WD_GetResetCount(h, 0, v(o, 0)); }},
      {"EnableDisablePcReset", 4, 3,
       [](WD_HANDLE h, OutputBlock& o) { return WD_EnableDisablePcReset(h, 1, 0x1234, v(o, 0)); }},
      {"GetAnalogDigitalIn", 2, 3,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetAnalogDigitalIn(h, v(o, 0), v(o, 1), 1); }},
      {"GetSetAuxRelay", 2, 2, [](WD_HANDLE h, OutputBlock& o) { return WD_GetSetAuxRelay(h, 1, v(o, 0)); }},
      {"GetSetNvTempOffset", 3, 2,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvTempOffset(h, 1, 0x25, v(o, 0)); }},
      {"SetBuzzer", 4, 3, [](WD_HANDLE h, OutputBlock&) { return WD_SetBuzzer(h, 1, 2, 3); }},
      {"GetBuzzer", 4, 3, [](WD_HANDLE h, OutputBlock& o) { return WD_GetBuzzer(h, v(o, 0), v(o, 1)); }},
      {"GetSetNvRelayPulse", 3, 2,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvRelayPulse(h, 1, 10, v(o, 0)); }},
      {"GetSetNvUsbUserCode", 10, 9,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvUsbUserCode(h, 1, kInput8, o.bytes[0]); }},
      {"GetSetUsbSuspendMode", 3, 3,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetSetUsbSuspendMode(h, 1, 2, v(o, 0), v(o, 1)); }},
      {"GetSetEtherAllowed", 10, 9,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetSetEtherAllowed(h, 1, kInput8, o.bytes[0]); }},
      {"SetIpAddresses", 18, 33,
       [](WD_HANDLE h, OutputBlock&) { return WD_SetIpAddresses(h, 1, kAddress1, kAddress2, kAddress3, 0); }},
      {"GetIpAddresses", 18, 33,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetIpAddresses(h, 1, o.bytes[0], o.bytes[1], o.bytes[2], 0); }},
      {"GetSetNvUdpPortNum", 4, 3,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvUdpPortNum(h, 1, 0x1F40, v(o, 0)); }},
      {"ResetRebootEthernet", 4, 1, [](WD_HANDLE h, OutputBlock&) { return WD_ResetRebootEthernet(h, 1); }},
  };
  return commands;
}

// The table holds names without their prefix, so "GetBuzzer" comes back as "WD_GetBuzzer".
std::string nameOf(const BoardCommand& command) {
  return std::string("WD_") + command.name;
}

}  // namespace reliability
