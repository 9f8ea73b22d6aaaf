// The board settings tarvikd owns while it runs: those that decide whether and how the board
// resets the PC when it fires. A socket request that would change one is refused, healthy or
// not, so that the board does what tarvikd's configuration says and what tarvikd reports.
#ifndef TARVIKD_CONTROL_OWNED_SETTINGS_H
#define TARVIKD_CONTROL_OWNED_SETTINGS_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "request_parser.h"

namespace tarvik::tarvikd {

/// One row per board call of tools/control_protocol/board_calls.cpp.
struct CallOwnership {
  std::string_view call;
  /// Empty when tarvikd leaves the call to its clients; else the setting a change of it touches.
  std::string_view owned_setting;
  /// For an owned setting: where to change it instead. For the others: why tarvikd lets it be.
  std::string_view note;
};

/// Every board call, in the table's order.
const std::vector<CallOwnership>& call_ownership();

/// Why the request may not pass, when it would change a setting tarvikd owns; a request that
/// only reads is never refused here.
std::optional<std::string> owned_setting_refusal(const BoardRequest& request);

}  // namespace tarvik::tarvikd

#endif
