// Every number the tool sends to the board, with the width of its field on the line. The
// parsers refuse anything above max, where the library would silently keep the low bits.
#ifndef TARVIKCTL_VALUE_FIELDS_H
#define TARVIKCTL_VALUE_FIELDS_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "value_parsers.h"

namespace tarvikctl {

struct NumberField {
  std::string_view name;
  std::uint32_t max;
};

namespace fields {

inline constexpr std::uint32_t kByte = 0xFF;
inline constexpr std::uint32_t kWord = 0xFFFF;

inline constexpr NumberField kWatchdogTime1{"watchdog time 1", kWord};
inline constexpr NumberField kWatchdogTime2{"watchdog time 2", kWord};
inline constexpr NumberField kPowerOnDelay1{"power-on delay 1", kWord};
inline constexpr NumberField kPowerOnDelay2{"power-on delay 2", kWord};
inline constexpr NumberField kTimesFlags{"flags", kByte};
inline constexpr NumberField kPcResetValue{"PC reset value", kWord};
inline constexpr NumberField kResetCountOption{"reset count option", kByte};
inline constexpr NumberField kInputSelect{"input select", kByte};
inline constexpr NumberField kRelayRequest{"relay request", kByte};
inline constexpr std::array<NumberField, 3> kBuzzerBytes{
    {{"buzzer byte 0", kByte}, {"buzzer byte 1", kByte}, {"buzzer byte 2", kByte}}};
// Only 5 bits of the offset travel.
inline constexpr NumberField kTempOffset{"temperature offset", 0x1F};
inline constexpr NumberField kRelayPulse{"relay pulse", kByte};
inline constexpr NumberField kUsbSuspendMode{"USB suspend mode", kByte};
inline constexpr NumberField kIpSelector{"IP selector", kByte};
inline constexpr NumberField kUdpPort{"UDP port", kWord};
inline constexpr NumberField kEthernetAction{"Ethernet reset action", kByte};

}  // namespace fields

inline std::uint32_t parse_field(const NumberField& field, std::string_view text) {
  return parse_unsigned(text, field.name, field.max);
}

/// "0 to 65535", for help texts.
inline std::string range_of(const NumberField& field) {
  return "0 to " + std::to_string(field.max);
}

}  // namespace tarvikctl

#endif
