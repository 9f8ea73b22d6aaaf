/*
 * Turns values already read from the board into Report rows, each with a JSON key, a label, a
 * value for scripts and a text for people. The report_ functions choose keys and labels, and the
 * small helpers above them fix how one kind of value looks in both forms. Nothing here keeps state
 * between calls. Keys are the names a script reads, so changing one changes the JSON output, while
 * labels show only in the printed rows.
 */
#include "reading_reports.h"

#include <string>

#include "board_model.h"
#include "value_format.h"

namespace tarvikctl {
namespace {

using board_model::Quantity;

// The JSON value stays the plain number; only the printed text is hex. The cast hands a negative
// value to the formatter as its 32-bit pattern.
Report& add_hex(Report& report, std::string key, std::string label, std::int32_t value) {
  return report.add(std::move(key), std::move(label), value, format_hex_byte(static_cast<std::uint32_t>(value)));
}

Report& add_text(Report& report, std::string key, std::string label, const std::string& text) {
  return report.add(std::move(key), std::move(label), text, text);
}

// JSON gets a real true or false; only the printed row says yes or no.
Report& add_yes_no(Report& report, std::string key, std::string label, bool value) {
  return report.add(std::move(key), std::move(label), value, value ? "yes" : "no");
}

// "60 s": the number in the board's unit, which the key names as well.
Report& add_quantity(Report& report, const Quantity& quantity, std::int32_t value) {
  return report.add(std::string(quantity.key), std::string(quantity.label), value,
                    std::to_string(value) + " " + std::string(quantity.unit));
}

// "5 x 100 ms (500 ms)": a count of the board's time units, and what it comes to.
Report& add_units(Report& report, std::string key, std::string label, std::int32_t count, int unit_ms) {
  // JSON keeps the raw count, so a script must multiply by the unit itself; only the text carries
  // the product.
  return report.add(
      std::move(key), std::move(label), count,
      std::to_string(count) + " x " + std::to_string(unit_ms) + " ms (" + std::to_string(count * unit_ms) + " ms)");
}

// Both arrays share Count, so a table and a reading of different lengths do not compile. Pairing
// is by index alone: the names must stand in the same order as the values.
template <std::size_t Count>
Report quantities(const std::array<Quantity, Count>& names, const std::array<std::int32_t, Count>& values) {
  Report report;
  for (std::size_t i = 0; i < Count; ++i) add_quantity(report, names[i], values[i]);
  return report;
}

}  // namespace

Report report_device_info(const DeviceInfo& info) {
  Report report;
  report.add("firmware_revision", "Firmware revision", info.info_byte);
  report.add("serial_number", "Serial number", info.info_word);
  report.add("calibration_word", "Calibration word", info.info_signed_word);
  add_text(report, "mac", "MAC address", format_mac(info.mac));
  // Two bits of flags_b get rows of their own; both flag values follow undecoded, so the remaining
  // bits still show.
  add_yes_no(report, "watchdog_enabled", "Watchdog enabled", (info.flags_b & WD_FLAGS_B_WATCHDOG_ON) != 0);
  add_yes_no(report, "pc_reset_enabled", "PC reset enabled", (info.flags_b & WD_FLAGS_B_PC_RESET_ON) != 0);
  add_hex(report, "flags_a", "Flags A", info.flags_a);
  add_hex(report, "flags_b", "Flags B", info.flags_b);
  return report;
}

Report report_temp_tickle(const TempTickle& reading) {
  Report report;
  report.add("temperature_celsius", "Temperature", reading.temperature,
             std::to_string(reading.temperature) + " degrees C");
  // Both describe the valid request before this one: another host's, or this tool's own.
  report.add("tickle", "Tickled", reading.tickle,
             reading.tickle ? "yes, by a request less than 1 s before" : "no request in the second before");
  // 0xFFFF is treated as a ceiling: it prints as "65535 ms ago or more", while 65534 prints as an
  // exact time.
  report.add("previous_request_ms", "Previous request", reading.extra,
             std::to_string(reading.extra) + " ms ago" + (reading.extra == 0xFFFF ? " or more" : ""));
  return report;
}

Report report_watchdog_times(const WatchdogTimes& times) {
  return quantities(board_model::kWatchdogTimes, times);
}

Report report_power_on_delays(const PowerOnDelays& delays) {
  return quantities(board_model::kPowerOnDelays, delays);
}

Report report_reset_count(std::int32_t count) {
  // add returns a reference to the temporary Report. Returning by value copies it before the
  // temporary is gone; a Report& return type would dangle.
  return Report().add("reset_count", "Reset count", count);
}

Report report_pc_reset(std::int32_t pulse_ms) {
  return Report().add("reset_pulse_ms", "Reset pulse", pulse_ms, std::to_string(pulse_ms) + " ms");
}

Report report_inputs(const Inputs& inputs) {
  Report report;
  report.add("analog", "Analog input", inputs.analog);
  add_hex(report, "digital", "Digital input", inputs.digital);
  return report;
}

Report report_relay(std::int32_t reply) {
  Report report;
  // Any non-zero reply counts as energised, not only 1.
  return add_yes_no(report, "relay_energised", "Relay energised", reply != 0);
}

Report report_buzzer(const BuzzerState& state) {
  Report report;
  // When the name is empty the row shows the mode number alone, without brackets.
  const std::string_view name = board_model::buzzer_mode_name(state[0]);
  report.add("buzzer_mode", "Buzzer mode", state[0],
             std::to_string(state[0]) + (name.empty() ? "" : " (" + std::string(name) + ")"));
  return add_units(report, "buzzer_on_time_10ms", "Buzzer on-time", state[1], board_model::kBuzzerTimeUnitMs);
}

Report report_temp_offset(std::int32_t offset) {
  // JSON carries the converted degrees; the stored bits appear only in the text.
  const int degrees = board_model::temp_offset_degrees(offset);
  return Report().add("temp_offset_celsius", "Temperature offset", degrees,
                      std::to_string(degrees) +
                          " degrees C (5 bits stored: " + format_hex_byte(static_cast<std::uint32_t>(offset)) + ")");
}

Report report_relay_pulse(std::int32_t pulse) {
  Report report;
  return add_units(report, "relay_pulse_100ms", "Relay pulse", pulse, board_model::kRelayPulseUnitMs);
}

Report report_user_code(const EightBytes& code) {
  Report report;
  return add_text(report, "user_code", "USB user code", format_hex_bytes(code));
}

Report report_usb_suspend(const UsbSuspendState& state) {
  Report report;
  add_hex(report, "suspend_mode", "USB suspend mode", state[0]);
  return add_hex(report, "previous_suspend_mode", "Previous suspend mode", state[1]);
}

Report report_ether_allowed(const EightBytes& allowed) {
  Report report;
  return add_text(report, "ether_allowed", "Ethernet allowed", format_hex_bytes(allowed));
}

Report report_ip_addresses(const IpAddresses& addresses) {
  Report report;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    // Numbering starts at 1, so addresses[0] becomes address_1.
    const std::string number = std::to_string(i + 1);
    add_text(report, "address_" + number, "IP address " + number, format_ipv4(addresses[i]));
  }
  return report;
}

Report report_udp_port(std::int32_t port) {
  return Report().add("udp_port", "UDP port", port);
}

}  // namespace tarvikctl
