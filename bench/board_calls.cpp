#include "board_calls.h"

#include <array>

namespace tarvik::bench {
namespace {

// Outputs live here rather than on the stack of each call, so a benchmark loop measures the
// library and not the compiler's choice of where to put them.
int32_t out1, out2, out3, out4, out5;
uint8_t bytes1[8], bytes2[8], bytes3[8];
const uint8_t kCode[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const uint8_t kAddress[4] = {192, 0, 2, 1};

// Ordered by command code, then read before write where two functions share a code.
const std::array kCalls = {
    BoardCall{"WD_GetDeviceInfo", 0x01, 1,
              [](WD_HANDLE h) { return WD_GetDeviceInfo(h, &out1, &out2, &out3, &out4, &out5); }},
    BoardCall{"WD_GetMacAddress", 0x01, 1, [](WD_HANDLE h) { return WD_GetMacAddress(h, bytes1); }},
    BoardCall{"WD_GetTempTickle", 0x02, 1, [](WD_HANDLE h) { return WD_GetTempTickle(h, &out1, &out2, &out3); }},
    BoardCall{"WD_GetPowerOnDlyTimes", 0x03, 6, [](WD_HANDLE h) { return WD_GetPowerOnDlyTimes(h, &out1, &out2); }},
    BoardCall{"WD_SetPowerOnDlyTimes", 0x03, 6, [](WD_HANDLE h) { return WD_SetPowerOnDlyTimes(h, 30, 60, 0, &out1); }},
    BoardCall{"WD_GetWdogTimes", 0x04, 6, [](WD_HANDLE h) { return WD_GetWdogTimes(h, &out1, &out2, &out3, &out4); }},
    BoardCall{"WD_SetWdogTimes", 0x04, 6, [](WD_HANDLE h) { return WD_SetWdogTimes(h, 120, 30, 0); }},
    BoardCall{"WD_GetAnalogDigitalIn", 0x05, 2, [](WD_HANDLE h) { return WD_GetAnalogDigitalIn(h, &out1, &out2, 0); }},
    BoardCall{"WD_GetSetAuxRelay", 0x06, 2, [](WD_HANDLE h) { return WD_GetSetAuxRelay(h, 0, &out1); }},
    BoardCall{"WD_EnableDisable", 0x07, 2, [](WD_HANDLE h) { return WD_EnableDisable(h, 0); }},
    BoardCall{"WD_GetResetCount", 0x08, 2, [](WD_HANDLE h) { return WD_GetResetCount(h, 0, &out1); }},
    BoardCall{"WD_GetSetNvTempOffset", 0x09, 3, [](WD_HANDLE h) { return WD_GetSetNvTempOffset(h, 0, 0, &out1); }},
    BoardCall{"WD_GetBuzzer", 0x0A, 4, [](WD_HANDLE h) { return WD_GetBuzzer(h, &out1, &out2); }},
    BoardCall{"WD_SetBuzzer", 0x0A, 4, [](WD_HANDLE h) { return WD_SetBuzzer(h, 0, 0, 0); }},
    BoardCall{"WD_GetSetNvRelayPulse", 0x0B, 3, [](WD_HANDLE h) { return WD_GetSetNvRelayPulse(h, 0, 0, &out1); }},
    BoardCall{"WD_GetSetNvUsbUserCode", 0x0C, 10,
              [](WD_HANDLE h) { return WD_GetSetNvUsbUserCode(h, 0, kCode, bytes1); }},
    BoardCall{"WD_EnableDisablePcReset", 0x0D, 4, [](WD_HANDLE h) { return WD_EnableDisablePcReset(h, 0, 0, &out1); }},
    BoardCall{"WD_GetSetEtherAllowed", 0x80, 10,
              [](WD_HANDLE h) { return WD_GetSetEtherAllowed(h, 0, kCode, bytes1); }},
    BoardCall{"WD_GetIpAddresses", 0x81, 18,
              [](WD_HANDLE h) { return WD_GetIpAddresses(h, 1, bytes1, bytes2, bytes3, 0); }},
    BoardCall{"WD_SetIpAddresses", 0x81, 18,
              [](WD_HANDLE h) { return WD_SetIpAddresses(h, 1, kAddress, kAddress, kAddress, 0); }},
    BoardCall{"WD_GetSetNvUdpPortNum", 0x82, 4, [](WD_HANDLE h) { return WD_GetSetNvUdpPortNum(h, 0, 0, &out1); }},
    BoardCall{"WD_ResetRebootEthernet", 0x83, 4, [](WD_HANDLE h) { return WD_ResetRebootEthernet(h, 0); }},
    BoardCall{"WD_GetSetUsbSuspendMode", 0x84, 3,
              [](WD_HANDLE h) { return WD_GetSetUsbSuspendMode(h, 0, 0, &out1, &out2); }},
};

}  // namespace

std::span<const BoardCall> boardCalls() {
  return kCalls;
}

const BoardCall* findBoardCall(std::string_view name) {
  for (const BoardCall& call : kCalls) {
    if (call.name == name) return &call;
  }
  return nullptr;
}

}  // namespace tarvik::bench
