/*
 * Turns text typed for a field into a number or bytes, or throws UsageError with the field, the
 * text and what would be accepted. Whole numbers and the parts of a dotted quad share
 * digits_value, which tells text that is no number (nothing) from one that is too large (max + 1),
 * and the parsers refuse both. No state is kept between calls.
 */
#include "value_parsers.h"

#include <optional>

namespace tarvik::tarvikctl {
namespace {

// Built piece by piece: gcc 12 at -O3 takes "\"" + std::string for an overlapping copy.
std::string quoted(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 2);
  result += '"';
  result += text;
  result += '"';
  return result;
}

// Takes hex letters in either case; a caller working in base 10 has to reject a result of 10 or
// more itself, as digits_value does.
std::optional<unsigned> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// Digits in the given base, at least one, nothing else. Saturates above max so that a long
// string of digits reads as out of range rather than wrapping round.
std::optional<std::uint64_t> digits_value(std::string_view digits, unsigned base, std::uint64_t max) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    std::optional<unsigned> digit = hex_digit(c);
    if (!digit || *digit >= base) return std::nullopt;
    value = value * base + *digit;
    // Once above max the value stays there: with max 255, 999 goes 9, 99, 256, and a further 9
    // gives 256 again. The scan goes on, so 999x is still refused as not a number.
    if (value > max) value = max + 1;
  }
  return value;
}

}  // namespace

std::uint32_t parse_unsigned(std::string_view text, std::string_view field, std::uint32_t max) {
  const auto refuse = [&](const char* what) {
    return UsageError(std::string(field) + ": " + quoted(text) + " is " + what +
                      "; it takes a whole number from 0 to " + std::to_string(max));
  };
  // A lone minus sign is left in place and fails as not a number; -5 is read as 5 and then refused
  // as out of range.
  const bool negative = text.size() > 1 && text[0] == '-';
  const std::string_view magnitude = negative ? text.substr(1) : text;
  // At least one character must follow the prefix: a bare 0x is read as decimal and fails at the
  // x.
  const bool hex = magnitude.size() > 2 && magnitude[0] == '0' && (magnitude[1] == 'x' || magnitude[1] == 'X');
  std::optional<std::uint64_t> value =
      hex ? digits_value(magnitude.substr(2), 16, max) : digits_value(magnitude, 10, max);
  if (!value) throw refuse("not a number");
  // A minus sign is a number below the range, whatever follows it.
  if (negative || *value > max) throw refuse("out of range");
  return static_cast<std::uint32_t>(*value);
}

std::int32_t parse_signed(std::string_view text, std::string_view field, std::int32_t min, std::int32_t max) {
  const auto refuse = [&](const char* what) {
    return UsageError(std::string(field) + ": " + quoted(text) + " is " + what + "; it takes a whole number from " +
                      std::to_string(min) + " to " + std::to_string(max));
  };
  const bool negative = text.size() > 1 && text[0] == '-';
  // The bound depends on the sign: for -16 to 15, -16 is held to 16 and passes, while 16 is held
  // to 15 and is refused. Widening to 64 bits first keeps the negation defined for the lowest
  // int32.
  const std::uint64_t limit = static_cast<std::uint64_t>(negative ? -static_cast<std::int64_t>(min) : max);
  const std::optional<std::uint64_t> magnitude = digits_value(negative ? text.substr(1) : text, 10, limit);
  if (!magnitude) throw refuse("not a number");
  if (*magnitude > limit) throw refuse("out of range");
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(*magnitude)
                                            : static_cast<std::int64_t>(*magnitude));
}

Ipv4Address parse_ipv4(std::string_view text, std::string_view field) {
  const auto refuse = [&] {
    return UsageError(std::string(field) + ": " + quoted(text) +
                      " is not an IPv4 address; expected four numbers from 0 to 255 with dots between, "
                      "such as 192.168.1.20");
  };
  Ipv4Address address{};
  std::string_view rest = text;
  for (std::size_t i = 0; i < address.size(); ++i) {
    const std::size_t dot = rest.find('.');
    const bool last = i + 1 == address.size();
    // The first three parts need a dot after them and the fourth must have none: 1.2.3 fails at
    // its third part, 1.2.3.4.5 at its fourth.
    if (last != (dot == std::string_view::npos)) throw refuse();
    const std::string_view part = last ? rest : rest.substr(0, dot);
    // "010" would read as octal to inet_aton and as decimal to a person: refuse it.
    if (part.size() > 1 && part[0] == '0') throw refuse();
    std::optional<std::uint64_t> value = digits_value(part, 10, 255);
    if (!value || *value > 255) throw refuse();
    address[i] = static_cast<std::uint8_t>(*value);
    if (!last) rest = rest.substr(dot + 1);
  }
  return address;
}

EightBytes parse_eight_bytes(std::string_view text, std::string_view field) {
  const auto refuse = [&] {
    return UsageError(std::string(field) + ": " + quoted(text) +
                      " is not 8 bytes of hex; expected 16 hex digits such as 0011223344556677, "
                      "or 00:11:22:33:44:55:66:77");
  };
  const bool colons = text.size() == 8 * 3 - 1;
  // The length is settled first because the loop indexes text unchecked: 23 characters with
  // colons, 16 without.
  if (!colons && text.size() != 16) throw refuse();
  EightBytes bytes{};
  const std::size_t stride = colons ? 3 : 2;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t at = i * stride;
    if (colons && i > 0 && text[at - 1] != ':') throw refuse();
    std::optional<unsigned> high = hex_digit(text[at]);
    std::optional<unsigned> low = hex_digit(text[at + 1]);
    if (!high || !low) throw refuse();
    bytes[i] = static_cast<std::uint8_t>(*high * 16 + *low);
  }
  return bytes;
}

}  // namespace tarvik::tarvikctl
