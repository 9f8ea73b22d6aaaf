#include "model/command_table.h"

#include <algorithm>
#include <array>

#include "model/handlers.h"

namespace tarvik::sim {
namespace {

constexpr std::array kCommands{
    Command{0x01, 1, 61, "device info", handleDeviceInfo},
    Command{0x02, 1, 5, "temperature and tickle", handleTempTickle},
    Command{0x03, 6, 6, "power-on delay times", handlePowerOnDelays},
    Command{0x04, 6, 9, "watchdog times", handleWatchdogTimes},
    Command{0x05, 2, 3, "analog and digital in", handleAnalogDigitalIn},
    Command{0x06, 2, 2, "aux relay", handleAuxRelay},
    Command{0x07, 2, 1, "watchdog enable", handleWatchdogEnable},
    Command{0x08, 2, 2, "reset count", handleResetCount},
    Command{0x09, 3, 2, "temperature offset", handleTempOffset},
    Command{0x0A, 4, 3, "buzzer", handleBuzzer},
    Command{0x0B, 3, 2, "relay pulse", handleRelayPulse},
    Command{0x0C, 10, 9, "USB user code", handleUsbUserCode},
    Command{0x0D, 4, 3, "PC reset enable", handlePcResetEnable},
    Command{0x80, 10, 9, "Ethernet allowed", handleEtherAllowed},
    Command{0x81, 18, 33, "IP addresses", handleIpAddresses},
    Command{0x82, 4, 3, "UDP port", handleUdpPort},
    Command{0x83, 4, 1, "Ethernet reset", handleEthernetReset},
    Command{0x84, 3, 3, "USB suspend mode", handleUsbSuspendMode},
};

static_assert(std::ranges::max(kCommands, {}, &Command::n).n == kMaxRequestN);

}  // namespace

std::span<const Command> commandTable() {
  return kCommands;
}

const Command* findCommand(std::uint8_t code) {
  auto it = std::ranges::find(kCommands, code, &Command::code);
  return it == kCommands.end() ? nullptr : &*it;
}

}  // namespace tarvik::sim
