// The board's handlers, one source file per command group.
#pragma once

#include <cstdint>
#include <span>

#include "model/board_state.h"
#include "model/frame.h"

namespace tarvik::sim {

// Identity and status (identity_commands.cpp).
Bytes handleDeviceInfo(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handleTempTickle(BoardState&, std::span<const std::uint8_t>, Millis);

// Watchdog timing and reset control (watchdog_commands.cpp).
Bytes handlePowerOnDelays(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handleWatchdogTimes(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handleWatchdogEnable(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handleResetCount(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handlePcResetEnable(BoardState&, std::span<const std::uint8_t>, Millis);

// Inputs, outputs and stored settings (io_commands.cpp).
Bytes handleAnalogDigitalIn(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handleAuxRelay(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handleTempOffset(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handleBuzzer(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handleRelayPulse(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handleUsbUserCode(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handleUsbSuspendMode(BoardState&, std::span<const std::uint8_t>, Millis);

// Ethernet settings (ethernet_commands.cpp).
Bytes handleEtherAllowed(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handleIpAddresses(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handleUdpPort(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handleEthernetReset(BoardState&, std::span<const std::uint8_t>, Millis);
}  // namespace tarvik::sim
