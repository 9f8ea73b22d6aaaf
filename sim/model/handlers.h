// The board's handlers, one source file per command group.
#ifndef TARVIK_SIM_MODEL_HANDLERS_H
#define TARVIK_SIM_MODEL_HANDLERS_H

#include <cstdint>
#include <span>

#include "model/board_state.h"
#include "model/frame.h"

namespace tarvik::sim {

// Identity and status (identity_commands.cpp).
Bytes handle_device_info(BoardState&, std::span<const std::uint8_t>, Millis);
// The reply holds the temperature, a flag for a tickle less than 1000 ms old, and the milliseconds
// since that tickle, held at 65535.
Bytes handle_temp_tickle(BoardState&, std::span<const std::uint8_t>, Millis);

// Watchdog timing and reset control (watchdog_commands.cpp).
Bytes handle_power_on_delays(BoardState&, std::span<const std::uint8_t>, Millis);
// New times are stored before the reply is built, so the seconds left already count against the
// new timeout.
Bytes handle_watchdog_times(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handle_watchdog_enable(BoardState&, std::span<const std::uint8_t>, Millis);
// The reply carries the count from before any clearing, so a read-and-clear still tells the host
// what it was.
Bytes handle_reset_count(BoardState&, std::span<const std::uint8_t>, Millis);
// A pulse width of zero leaves the stored width alone, so the reset can be switched without
// changing it.
Bytes handle_pc_reset_enable(BoardState&, std::span<const std::uint8_t>, Millis);

// Inputs, outputs and stored settings (io_commands.cpp).
Bytes handle_analog_digital_in(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handle_aux_relay(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handle_temp_offset(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handle_buzzer(BoardState&, std::span<const std::uint8_t>, Millis);
// A new length applies from the next pulse on; one already running keeps its end.
Bytes handle_relay_pulse(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handle_usb_user_code(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handle_usb_suspend_mode(BoardState&, std::span<const std::uint8_t>, Millis);

// Ethernet settings (ethernet_commands.cpp).
Bytes handle_ether_allowed(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handle_ip_addresses(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handle_udp_port(BoardState&, std::span<const std::uint8_t>, Millis);
Bytes handle_ethernet_reset(BoardState&, std::span<const std::uint8_t>, Millis);
}  // namespace tarvik::sim

#endif
