#include "summary_commands.h"

#include <exception>
#include <optional>
#include <string>

#include "subcommand.h"
#include "value_format.h"
#include "versions.h"

namespace tarvik::tarvikctl {
namespace {

Report version_row(std::string key, std::string label, std::optional<std::uint32_t> version) {
  if (!version) return Report().add(std::move(key), std::move(label), nullptr, "unknown");
  return Report().add(std::move(key), std::move(label), format_version(*version),
                      format_version(*version) + " (" + format_version_word(*version) + ")");
}

Report versions_report(std::string_view driver_line) {
  Report report = version_row("library", "Library", library_version());
  return report.append(version_row("d2xx", "D2XX library", d2xx_version_from(driver_line)));
}

}  // namespace

// The GetSet settings are read with WD_GETSET_READ, and the relay, whose request byte may drive
// it, is left out. The temperature is read first, since its reply describes the request before
// it, which is then not this tool's own.
Report status_report(BoardSession& board) {
  const Report temperature = reading(board, "temp");
  Report report;
  report.add_section("versions", "Versions", versions_report(board.driver_version_line()));
  report.add_section("board", "Board", reading(board, "info"));
  report.add_section("temperature", "Temperature", temperature);

  Report watchdog = reading(board, "watchdog get");
  watchdog.append(reading(board, "power-on-delay get"));
  watchdog.append(reading(board, "reset-count", Values::array({WD_RESET_COUNT_READ})));
  report.add_section("watchdog", "Watchdog", watchdog);

  Report io = reading(board, "inputs", Values::array({0}));
  io.append(reading(board, "buzzer get"));
  report.add_section("io", "Inputs and outputs", io);

  Report settings = reading(board, "temp-offset");
  settings.append(reading(board, "relay-pulse"));
  settings.append(reading(board, "user-code"));
  settings.append(reading(board, "usb-suspend"));
  report.add_section("settings", "Stored settings", settings);

  // Bit 0 of the selector picks which half of the board's answer is handed back: show both.
  Report ethernet;
  ethernet.add_section("ip_selector_1", "IP addresses, selector 1", reading(board, "ip get", Values::array({1})));
  ethernet.add_section("ip_selector_0", "IP addresses, selector 0", reading(board, "ip get", Values::array({0})));
  ethernet.append(reading(board, "udp-port"));
  ethernet.append(reading(board, "ether-allowed"));
  report.add_section("ethernet", "Ethernet", ethernet);
  return report;
}

// Every open failure after the version check leaves the version line in the info text.
void print_versions(CommandContext& context) {
  std::string driver_line;
  std::exception_ptr failure;
  try {
    driver_line = context.board().driver_version_line();
  } catch (const BoardError& error) {
    driver_line = error.texts().info;
    failure = std::current_exception();
  }
  Report report = Report().add("tarvikctl", "tarvikctl", kToolVersion, kToolVersion);
  context.print(report.append(versions_report(driver_line)));
  if (failure && !d2xx_version_from(driver_line)) std::rethrow_exception(failure);
}

}  // namespace tarvik::tarvikctl
