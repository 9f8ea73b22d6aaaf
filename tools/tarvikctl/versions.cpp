/*
 * Gets the library's version by a call, and picks the D2XX version out of text with the same
 * strict parser that reads typed values.
 */
#include "versions.h"

#include "tarvik_int.h"
#include "value_parsers.h"

namespace tarvik::tarvikctl {

std::uint32_t library_version() {
  std::uint32_t version = 0;
  WD_GetDllVersion(&version);
  return version;
}

std::optional<std::uint32_t> d2xx_version_from(std::string_view info_text) {
  constexpr std::string_view kPrefix = "D2xx Dll Version = 0x";
  const std::size_t at = info_text.find(kPrefix);
  if (at == std::string_view::npos) return std::nullopt;
  // substr gives fewer than 8 characters when the text ends early, which the size test turns into
  // nothing.
  const std::string_view digits = info_text.substr(at + kPrefix.size(), 8);
  if (digits.size() != 8) return std::nullopt;
  try {
    return parse_unsigned("0x" + std::string(digits), "D2XX version", 0xFFFFFFFFu);
  } catch (const UsageError&) {
    return std::nullopt;
  }
}

}  // namespace tarvik::tarvikctl
