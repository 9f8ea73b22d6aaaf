// service: the state of tarvikd, the service that owns the board, as its socket gives it. The
// fields are tarvikd's; each is shown under its own name.
#include <cmath>
#include <sstream>

#include "command_line.h"

namespace tarvikctl {
namespace {

using nlohmann::json;

// "last_tickle_seconds_ago" reads "Last tickle seconds ago".
std::string label_of(const std::string& key) {
  std::string label = key;
  for (char& c : label) {
    if (c == '_' || c == '-') c = ' ';
  }
  if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = static_cast<char>(label[0] - 'a' + 'A');
  return label;
}

std::string text_of(const json& value) {
  if (value.is_null()) return "-";
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_float()) {
    std::ostringstream text;
    text << std::round(value.get<double>() * 10) / 10;
    return text.str();
  }
  if (value.is_array()) {
    std::string text;
    for (const json& element : value) text += (text.empty() ? "" : ", ") + text_of(element);
    return text.empty() ? "-" : text;
  }
  return value.dump();
}

Report report_of(const json& state) {
  Report report;
  for (const auto& [key, value] : state.items()) {
    if (value.is_object()) {
      report.add_section(key, label_of(key), report_of(value));
    } else {
      report.add(key, label_of(key), value, text_of(value));
    }
  }
  return report;
}

}  // namespace

void add_service_command(CLI::App& app, CommandAction& action) {
  add_command(app, "service",
              "Show the state of tarvikd, the service that keeps the board's watchdog fed: healthy or which "
              "check fails since when, armed, board connected, its tickles and failures. Asks tarvikd, not the board",
              "  tarvikctl service\n  tarvikctl service --json\n  tarvikctl --socket /tmp/tarvikd.sock service")
      ->callback([&action] {
        action = [](CommandContext& context) { context.print(report_of(context.control().service_state())); };
      });
}

}  // namespace tarvikctl
