// Strict parsing of the values a user types for the board's fields. A value that does not fit
// its field on the line is refused, never cut: the library itself would cut it silently.
#ifndef TARVIKCTL_VALUE_PARSERS_H
#define TARVIKCTL_VALUE_PARSERS_H

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvik::tarvikctl {

/// A mistake on the command line: the tool exits with status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Ipv4Address = std::array<std::uint8_t, 4>;
using EightBytes = std::array<std::uint8_t, 8>;

/// A whole number from 0 to max, written in decimal or as 0x hex. Throws UsageError naming
/// the field, the value and the accepted range.
std::uint32_t parse_unsigned(std::string_view text, std::string_view field, std::uint32_t max);

/// A whole number from min to max (min below 0), in decimal with an optional minus sign. Throws
/// UsageError naming the field, the value and the accepted range.
std::int32_t parse_signed(std::string_view text, std::string_view field, std::int32_t min, std::int32_t max);

/// A dotted quad a.b.c.d, each part decimal from 0 to 255 without leading zeros.
Ipv4Address parse_ipv4(std::string_view text, std::string_view field);

/// Eight bytes as 16 hex digits, or as 8 pairs of hex digits separated by colons.
EightBytes parse_eight_bytes(std::string_view text, std::string_view field);

}  // namespace tarvik::tarvikctl

#endif
