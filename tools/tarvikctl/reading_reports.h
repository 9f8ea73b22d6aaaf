// The reports of the board's readings, shared by each read command and by `status`.
#ifndef TARVIKCTL_READING_REPORTS_H
#define TARVIKCTL_READING_REPORTS_H

#include "board_operations.h"
#include "report.h"

namespace tarvikctl {

// These functions take values that were read beforehand, so the caller does the board call first
// and can then join several reports with append or add_section.
Report report_device_info(const DeviceInfo& info);
Report report_temp_tickle(const TempTickle& reading);
Report report_watchdog_times(const WatchdogTimes& times);
Report report_power_on_delays(const PowerOnDelays& delays);
Report report_reset_count(std::int32_t count);
Report report_pc_reset(std::int32_t pulse_ms);
Report report_inputs(const Inputs& inputs);
Report report_relay(std::int32_t reply);
Report report_buzzer(const BuzzerState& state);
Report report_temp_offset(std::int32_t offset);
// Takes a count of kRelayPulseUnitMs units, unlike report_pc_reset, whose argument is already in
// milliseconds.
Report report_relay_pulse(std::int32_t pulse);
Report report_user_code(const EightBytes& code);
Report report_usb_suspend(const UsbSuspendState& state);
Report report_ether_allowed(const EightBytes& allowed);
Report report_ip_addresses(const IpAddresses& addresses);
Report report_udp_port(std::int32_t port);

}  // namespace tarvikctl

#endif
