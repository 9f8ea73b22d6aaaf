// Faults the simulator can put on the line, for tests of the host's error handling.
#ifndef TARVIK_SIM_SERVER_FAULT_H
#define TARVIK_SIM_SERVER_FAULT_H

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

#include "model/frame.h"
#include "server/fault_names.h"

namespace tarvik::sim {

enum class FaultMode {
  None,
  Silent,          // no reply at all
  Short,           // the reply without its last byte
  BadChecksum,     // the reply with its checksum inverted
  UnknownCommand,  // 01 01 F1 cs instead of the reply; the board does not act on the request
  LateBytes,       // the reply with kLateBytes after it, more than the host asked for
};

static_assert(std::size(kFaultModeNames) == static_cast<std::size_t>(FaultMode::LateBytes) + 1,
              "a name for each fault mode");

std::optional<FaultMode> parse_fault_mode(std::string_view name);
std::string_view fault_mode_name(FaultMode mode);

// Looks like the head of a reply, so a host that kept it would misread its next reply.
inline constexpr std::uint8_t kLateBytes[] = {0x01, 0x01, 0x00};

struct FaultPlan {
  FaultMode mode = FaultMode::None;
  std::uint64_t every = 1;  // the fault hits requests every, 2 * every, ... (counted from 1)

  bool hits(std::uint64_t request_number) const {
    return mode != FaultMode::None && every > 0 && request_number % every == 0;
  }
};

// Whether the board carries out a request whose reply gets this fault: in every mode but
// UnknownCommand the fault is on the way back.
inline bool board_acts_under(FaultMode mode) {
  return mode != FaultMode::UnknownCommand;
}

// What goes on the line for one request once the fault has had its way.
struct FaultedReply {
  Bytes reply;  // may be empty (silent)
  Bytes late;   // sent straight after the reply, or empty
};

// `reply` is the board's answer; for UnknownCommand it is not used and may be empty.
FaultedReply apply_fault(FaultMode mode, Bytes reply);

}  // namespace tarvik::sim

#endif
