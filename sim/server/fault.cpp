/*
 * Converts fault names to modes and back by their position in kFaultModeNames, and alters a
 * finished reply as the chosen mode demands.
 */
#include "server/fault.h"

#include <algorithm>
#include <iterator>

namespace tarvik::sim {

std::optional<FaultMode> parse_fault_mode(std::string_view name) {
  auto it = std::ranges::find(kFaultModeNames, name);
  if (it == std::end(kFaultModeNames)) return std::nullopt;
  // Position 3, bad-checksum, becomes BadChecksum, so the names and the enum must keep the same
  // order.
  return static_cast<FaultMode>(it - std::begin(kFaultModeNames));
}

std::string_view fault_mode_name(FaultMode mode) {
  return kFaultModeNames[static_cast<std::size_t>(mode)];
}

FaultedReply apply_fault(FaultMode mode, Bytes reply) {
  switch (mode) {
    case FaultMode::None:
      break;
    case FaultMode::Silent:
      return {};
    case FaultMode::Short:
      if (!reply.empty()) reply.pop_back();
      break;
    case FaultMode::BadChecksum:
      // Inverting every bit cannot give the same byte back: 0x0F becomes 0xF0.
      if (!reply.empty()) reply.back() = static_cast<std::uint8_t>(~reply.back());
      break;
    case FaultMode::UnknownCommand:
      return {make_error_reply(kStatusUnknownCommand), {}};
    case FaultMode::LateBytes:
      return {std::move(reply), Bytes(std::begin(kLateBytes), std::end(kLateBytes))};
  }
  return {std::move(reply), {}};
}

}  // namespace tarvik::sim
