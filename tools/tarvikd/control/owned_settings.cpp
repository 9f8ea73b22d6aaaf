#include "owned_settings.h"

#include <vector>

namespace tarvik::tarvikd {

// A call is owned when changing it through the socket could make the board reset a healthy PC,
// or keep it from resetting a sick one, without tarvikd knowing. The rest act beside the
// watchdog: the board fires and resets the PC the same whatever they hold.
const std::vector<CallOwnership>& call_ownership() {
  static const std::vector<CallOwnership> rows{
      {"WD_GetDeviceInfo", "", "a reading"},
      {"WD_GetMacAddress", "", "a reading"},
      {"WD_GetTempTickle", "", "a reading"},
      {"WD_SetPowerOnDlyTimes", "",
       "the delays act when power comes to the board, not when its watchdog fires or counts"},
      {"WD_GetPowerOnDlyTimes", "", "a reading"},
      {"WD_SetWdogTimes", "the watchdog's time-out and re-arm time",
       "set watchdog-timeout and rearm-time in tarvikd's configuration and reload it"},
      {"WD_GetWdogTimes", "", "a reading"},
      {"WD_EnableDisable", "the watchdog's enable", "stop tarvikd to disarm it (with on-stop = disarm)"},
      {"WD_GetResetCount", "", "clearing the count changes no firing"},
      {"WD_EnableDisablePcReset", "the PC reset and its pulse",
       "set pc-reset in tarvikd's configuration and reload it"},
      {"WD_GetSetAuxRelay", "", "the auxiliary relay is no part of the PC reset"},
      {"WD_GetAnalogDigitalIn", "", "a reading"},
      {"WD_GetSetNvTempOffset", "the temperature offset, which max-board-temperature acts on",
       "set max-board-temperature in tarvikd's configuration, or change the offset with tarvikd stopped"},
      {"WD_SetBuzzer", "", "the buzzer is no part of the PC reset"},
      {"WD_GetBuzzer", "", "a reading"},
      {"WD_GetSetNvRelayPulse", "", "the pulse is the auxiliary relay's, no part of the PC reset"},
      {"WD_GetSetNvUsbUserCode", "", "tarvikd finds its board by port or description, not by this code"},
      {"WD_GetSetUsbSuspendMode", "the USB suspend mode of the link tarvikd tickles through",
       "change it with tarvikd stopped"},
      {"WD_GetSetEtherAllowed", "", "an Ethernet setting; tarvikd reaches the board over USB"},
      {"WD_SetIpAddresses", "", "an Ethernet setting; tarvikd reaches the board over USB"},
      {"WD_GetIpAddresses", "", "a reading"},
      {"WD_GetSetNvUdpPortNum", "", "an Ethernet setting; tarvikd reaches the board over USB"},
      {"WD_ResetRebootEthernet", "", "restarts the Ethernet side only"},
  };
  return rows;
}

std::optional<std::string> owned_setting_refusal(const BoardRequest& request) {
  if (request.call->only_reads(request.args)) return std::nullopt;
  for (const CallOwnership& row : call_ownership()) {
    if (row.call != request.call->name) continue;
    if (row.owned_setting.empty()) return std::nullopt;
    return std::string(row.call) + " with these arguments changes " + std::string(row.owned_setting) +
           ", which tarvikd owns while it runs: " + std::string(row.note);
  }
  // A call the table does not know yet is taken as owned until someone decides.
  return std::string(request.call->name) + " is not in tarvikd's table of the settings it owns";
}

}  // namespace tarvik::tarvikd
