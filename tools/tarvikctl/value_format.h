// The forms the tool shows the board's values in; each is one the parsers accept back.
#ifndef TARVIKCTL_VALUE_FORMAT_H
#define TARVIKCTL_VALUE_FORMAT_H

#include <cstdint>
#include <span>
#include <string>

namespace tarvik::tarvikctl {

/// "192.168.1.20".
std::string format_ipv4(std::span<const std::uint8_t, 4> address);

/// "00:1a:2b:3c:4d:5e".
std::string format_mac(std::span<const std::uint8_t, 6> mac);

/// Byte 0 first, two lower-case hex digits per byte, no separator: "0011223344556677".
std::string format_hex_bytes(std::span<const std::uint8_t> bytes);

/// "0x1f": a byte or a set of flag bits.
std::string format_hex_byte(std::uint32_t value);

/// A version 0x00MMmmbb as the D2XX library writes it: "03.01.12".
std::string format_version(std::uint32_t version);

/// "0x00030112".
std::string format_version_word(std::uint32_t version);

}  // namespace tarvik::tarvikctl

#endif
