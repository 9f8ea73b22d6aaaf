#include "board_commands.h"

namespace reliability {
namespace {

const uint8_t kInput8[8] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
const uint8_t kAddress1[4] = {192, 168, 1, 2};
const uint8_t kAddress2[4] = {255, 255, 255, 0};
const uint8_t kAddress3[4] = {192, 168, 1, 1};

int32_t* v(OutputBlock& out, int i) {
  return &out.values[i];
}

}  // namespace

const std::vector<BoardCommand>& boardCommands() {
  static const std::vector<BoardCommand> commands = {
      {"GetDeviceInfo", 0x01, 1, 61,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetDeviceInfo(h, v(o, 0), v(o, 1), v(o, 2), v(o, 3), v(o, 4)); }},
      {"GetMacAddress", 0x01, 1, 61, [](WD_HANDLE h, OutputBlock& o) { return WD_GetMacAddress(h, o.bytes[0]); }},
      {"GetTempTickle", 0x02, 1, 5,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetTempTickle(h, v(o, 0), v(o, 1), v(o, 2)); }},
      {"SetPowerOnDlyTimes", 0x03, 6, 6,
       [](WD_HANDLE h, OutputBlock& o) { return WD_SetPowerOnDlyTimes(h, 0x1234, 0x5678, 1, v(o, 0)); }},
      {"GetPowerOnDlyTimes", 0x03, 6, 6,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetPowerOnDlyTimes(h, v(o, 0), v(o, 1)); }},
      {"SetWdogTimes", 0x04, 6, 9, [](WD_HANDLE h, OutputBlock&) { return WD_SetWdogTimes(h, 0x0102, 0x0304, 5); }},
      {"GetWdogTimes", 0x04, 6, 9,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetWdogTimes(h, v(o, 0), v(o, 1), v(o, 2), v(o, 3)); }},
      {"EnableDisable", 0x07, 2, 1, [](WD_HANDLE h, OutputBlock&) { return WD_EnableDisable(h, 1); }},
      {"GetResetCount", 0x08, 2, 2, [](WD_HANDLE h, OutputBlock& o) { return WD_GetResetCount(h, 0, v(o, 0)); }},
      {"EnableDisablePcReset", 0x0D, 4, 3,
       [](WD_HANDLE h, OutputBlock& o) { return WD_EnableDisablePcReset(h, 1, 0x1234, v(o, 0)); }},
      {"GetAnalogDigitalIn", 0x05, 2, 3,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetAnalogDigitalIn(h, v(o, 0), v(o, 1), 1); }},
      {"GetSetAuxRelay", 0x06, 2, 2, [](WD_HANDLE h, OutputBlock& o) { return WD_GetSetAuxRelay(h, 1, v(o, 0)); }},
      {"GetSetNvTempOffset", 0x09, 3, 2,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvTempOffset(h, 1, 0x25, v(o, 0)); }},
      {"SetBuzzer", 0x0A, 4, 3, [](WD_HANDLE h, OutputBlock&) { return WD_SetBuzzer(h, 1, 2, 3); }},
      {"GetBuzzer", 0x0A, 4, 3, [](WD_HANDLE h, OutputBlock& o) { return WD_GetBuzzer(h, v(o, 0), v(o, 1)); }},
      {"GetSetNvRelayPulse", 0x0B, 3, 2,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvRelayPulse(h, 1, 10, v(o, 0)); }},
      {"GetSetNvUsbUserCode", 0x0C, 10, 9,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvUsbUserCode(h, 1, kInput8, o.bytes[0]); }},
      {"GetSetUsbSuspendMode", 0x84, 3, 3,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetSetUsbSuspendMode(h, 1, 2, v(o, 0), v(o, 1)); }},
      {"GetSetEtherAllowed", 0x80, 10, 9,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetSetEtherAllowed(h, 1, kInput8, o.bytes[0]); }},
      {"SetIpAddresses", 0x81, 18, 33,
       [](WD_HANDLE h, OutputBlock&) { return WD_SetIpAddresses(h, 1, kAddress1, kAddress2, kAddress3, 0); }},
      {"GetIpAddresses", 0x81, 18, 33,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetIpAddresses(h, 1, o.bytes[0], o.bytes[1], o.bytes[2], 0); }},
      {"GetSetNvUdpPortNum", 0x82, 4, 3,
       [](WD_HANDLE h, OutputBlock& o) { return WD_GetSetNvUdpPortNum(h, 1, 0x1F40, v(o, 0)); }},
      {"ResetRebootEthernet", 0x83, 4, 1, [](WD_HANDLE h, OutputBlock&) { return WD_ResetRebootEthernet(h, 1); }},
  };
  return commands;
}

uint8_t checksum(const uint8_t* bytes, std::size_t count) {
  uint8_t sum = 1;
  for (std::size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + (bytes[i] ^ 0x35));
  return sum;
}

void sealFrame(std::vector<uint8_t>& frame) {
  frame.back() = checksum(frame.data() + 1, frame.size() - 2);
}

std::vector<uint8_t> validReply(uint8_t replyLength, uint8_t dataFill) {
  std::vector<uint8_t> frame(replyLength + 3u, dataFill);
  frame[0] = 0x01;
  frame[1] = replyLength;
  frame[2] = 0x00;
  sealFrame(frame);
  return frame;
}

std::string nameOf(const BoardCommand& command) {
  return std::string("WD_") + command.name;
}

}  // namespace reliability
