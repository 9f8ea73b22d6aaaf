#include "reading_reports.h"

#include <span>
#include <string>

#include "value_format.h"

namespace tarvikctl {
namespace {

Report& add_hex(Report& report, std::string key, std::string label, std::int32_t value) {
  return report.add(std::move(key), std::move(label), value, format_hex_byte(static_cast<std::uint32_t>(value)));
}

Report& add_text(Report& report, std::string key, std::string label, const std::string& text) {
  return report.add(std::move(key), std::move(label), text, text);
}

// Rows numbered from 1: "time_1", "Watchdog time 1", and so on.
Report numbered_rows(const std::string& key, const std::string& label, std::span<const std::int32_t> values) {
  Report report;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    report.add(key + "_" + number, label + " " + number, values[i]);
  }
  return report;
}

}  // namespace

Report report_device_info(const DeviceInfo& info) {
  Report report;
  add_hex(report, "flags_a", "Flags A", info.flags_a);
  report.add("info_byte", "Info byte", info.info_byte);
  report.add("info_word", "Info word", info.info_word);
  report.add("info_signed_word", "Info signed word", info.info_signed_word);
  add_hex(report, "flags_b", "Flags B", info.flags_b);
  add_text(report, "mac", "MAC address", format_mac(info.mac));
  return report;
}

Report report_temp_tickle(const TempTickle& reading) {
  Report report;
  report.add("temperature", "Temperature", reading.temperature);
  report.add("tickle", "Tickle", reading.tickle, reading.tickle ? "yes" : "no");
  report.add("extra_value", "Extra value", reading.extra);
  return report;
}

Report report_watchdog_times(const WatchdogTimes& times) {
  return numbered_rows("time", "Watchdog time", times);
}

Report report_power_on_delays(const PowerOnDelays& delays) {
  return numbered_rows("delay", "Power-on delay", delays);
}

Report report_reset_count(std::int32_t count) {
  return Report().add("reset_count", "Reset count", count);
}

Report report_pc_reset(std::int32_t value) {
  return Report().add("value", "PC reset value", value);
}

Report report_inputs(const Inputs& inputs) {
  Report report;
  report.add("analog", "Analog input", inputs.analog);
  add_hex(report, "digital", "Digital input", inputs.digital);
  return report;
}

Report report_relay(std::int32_t reply) {
  Report report;
  return add_hex(report, "relay", "Relay", reply);
}

Report report_buzzer(const BuzzerState& state) {
  Report report;
  add_hex(report, "state_0", "Buzzer state 0", state[0]);
  return add_hex(report, "state_1", "Buzzer state 1", state[1]);
}

Report report_temp_offset(std::int32_t offset) {
  return Report().add("temp_offset", "Temperature offset", offset);
}

Report report_relay_pulse(std::int32_t pulse) {
  return Report().add("relay_pulse", "Relay pulse", pulse);
}

Report report_user_code(const EightBytes& code) {
  Report report;
  return add_text(report, "user_code", "USB user code", format_hex_bytes(code));
}

Report report_usb_suspend(const UsbSuspendState& state) {
  Report report;
  add_hex(report, "mode_0", "USB suspend mode 0", state[0]);
  return add_hex(report, "mode_1", "USB suspend mode 1", state[1]);
}

Report report_ether_allowed(const EightBytes& allowed) {
  Report report;
  return add_text(report, "ether_allowed", "Ethernet allowed", format_hex_bytes(allowed));
}

Report report_ip_addresses(const IpAddresses& addresses) {
  Report report;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    add_text(report, "address_" + number, "IP address " + number, format_ipv4(addresses[i]));
  }
  return report;
}

Report report_udp_port(std::int32_t port) {
  return Report().add("udp_port", "UDP port", port);
}

}  // namespace tarvikctl
