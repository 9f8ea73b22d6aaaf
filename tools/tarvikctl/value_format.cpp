/*
 * Turns the board's raw values into text by passing each one through a single snprintf helper with
 * a fixed format.
 */
#include "value_format.h"

#include <cstdio>

namespace tarvik::tarvikctl {
namespace {

template <typename... Args>
std::string printed(const char* format, Args... args) {
  // The longest text made here is a MAC address, 17 characters and a terminating null; snprintf
  // would cut anything past 31.
  char text[32];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

std::string format_ipv4(std::span<const std::uint8_t, 4> address) {
  return printed("%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
}

std::string format_mac(std::span<const std::uint8_t, 6> mac) {
  return printed("%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

std::string format_hex_bytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) text += printed("%02x", byte);
  return text;
}

std::string format_hex_byte(std::uint32_t value) {
  return printed("0x%02x", value);
}

std::string format_version(std::uint32_t version) {
  // The top byte is dropped: 0x00030112 gives 03.01.12.
  return printed("%02X.%02X.%02X", (version >> 16) & 0xFFu, (version >> 8) & 0xFFu, version & 0xFFu);
}

std::string format_version_word(std::uint32_t version) {
  return printed("0x%08X", version);
}

}  // namespace tarvik::tarvikctl
