// Every number the tool sends to the board, with the width of its field on the line. The
// parsers refuse anything above max, where the library would silently keep the low bits.
#ifndef TARVIKCTL_VALUE_FIELDS_H
#define TARVIKCTL_VALUE_FIELDS_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "value_parsers.h"

namespace tarvik::tarvikctl {

struct NumberField {
  std::string_view name;
  std::uint32_t max;
};

/// A field that holds a signed number in fewer bits than it travels in.
struct SignedField {
  std::string_view name;
  std::int32_t min;
  std::int32_t max;
};

namespace fields {

inline constexpr std::uint32_t kByte = 0xFF;
inline constexpr std::uint32_t kWord = 0xFFFF;

inline constexpr NumberField kWatchdogTimeout{"watchdog time-out in seconds", kWord};
inline constexpr NumberField kWatchdogRearm{"watchdog re-arm time in seconds", kWord};
inline constexpr NumberField kPowerOnDelay1{"power-on delay 1 in seconds", kWord};
inline constexpr NumberField kPowerOnDelay2{"power-on delay 2 in seconds", kWord};
inline constexpr NumberField kTimesFlags{"flags", kByte};
inline constexpr NumberField kPcResetPulse{"PC reset pulse in ms", kWord};
inline constexpr NumberField kResetCountOption{"reset count option", kByte};
inline constexpr NumberField kInputSelect{"input select", kByte};
inline constexpr NumberField kRelayRequest{"relay request", kByte};
inline constexpr std::array<NumberField, 3> kBuzzerBytes{
    {{"buzzer mode", kByte}, {"buzzer on-time in 10 ms", kByte}, {"buzzer off-time in 10 ms", kByte}}};
// The board keeps 5 bits of the offset, as two's complement: -16 to 15 degrees.
inline constexpr SignedField kTempOffset{"temperature offset in degrees C", -16, 15};
inline constexpr NumberField kRelayPulse{"relay pulse in 100 ms", kByte};
inline constexpr NumberField kUsbSuspendMode{"USB suspend mode", kByte};
inline constexpr NumberField kIpSelector{"IP selector", kByte};
inline constexpr NumberField kUdpPort{"UDP port", kWord};
inline constexpr NumberField kEthernetAction{"Ethernet reset action", kByte};

}  // namespace fields

inline std::uint32_t parse_field(const NumberField& field, std::string_view text) {
  return parse_unsigned(text, field.name, field.max);
}

inline std::int32_t parse_field(const SignedField& field, std::string_view text) {
  return parse_signed(text, field.name, field.min, field.max);
}

/// "0 to 65535", for help texts.
inline std::string range_of(const NumberField& field) {
  return "0 to " + std::to_string(field.max);
}

inline std::string range_of(const SignedField& field) {
  return std::to_string(field.min) + " to " + std::to_string(field.max);
}

}  // namespace tarvik::tarvikctl

#endif
