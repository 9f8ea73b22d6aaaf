// Every command the library sends: its code, the N of its request and the R of its reply.
// A BoardCall takes one of these and builds its request and reads its reply from the same row,
// so no export can send one command's request and expect another's reply. Functions that share
// a code send the same N and expect the same R.
#ifndef TARVIK_COMMANDS_COMMAND_TABLE_H
#define TARVIK_COMMANDS_COMMAND_TABLE_H

#include "link/exchange.h"

namespace tarvik::commands {

inline constexpr CommandFrame kDeviceInfo{0x01, 1, 61};
inline constexpr CommandFrame kTempTickle{0x02, 1, 5};
inline constexpr CommandFrame kPowerOnDelayTimes{0x03, 6, 6};
inline constexpr CommandFrame kWatchdogTimes{0x04, 6, 9};
inline constexpr CommandFrame kAnalogDigitalIn{0x05, 2, 3};
inline constexpr CommandFrame kAuxRelay{0x06, 2, 2};
inline constexpr CommandFrame kWatchdogEnable{0x07, 2, 1};
inline constexpr CommandFrame kResetCount{0x08, 2, 2};
inline constexpr CommandFrame kTempOffset{0x09, 3, 2};
inline constexpr CommandFrame kBuzzer{0x0A, 4, 3};
inline constexpr CommandFrame kRelayPulse{0x0B, 3, 2};
inline constexpr CommandFrame kUsbUserCode{0x0C, 10, 9};
inline constexpr CommandFrame kPcResetEnable{0x0D, 4, 3};
inline constexpr CommandFrame kEtherAllowed{0x80, 10, 9};
inline constexpr CommandFrame kIpAddresses{0x81, 18, 33};
inline constexpr CommandFrame kUdpPort{0x82, 4, 3};
inline constexpr CommandFrame kEthernetReset{0x83, 4, 1};
inline constexpr CommandFrame kUsbSuspendMode{0x84, 3, 3};

}  // namespace tarvik::commands

#endif
