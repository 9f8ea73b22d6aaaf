// status, metrics and version: summaries that change nothing on the board.
#include <exception>
#include <iostream>
#include <memory>

#include "command_line.h"
#include "metrics.h"
#include "reading_reports.h"
#include "value_format.h"
#include "versions.h"

namespace tarvikctl {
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

// Every reading whose request changes nothing on the board: the GetSet settings are read with
// WD_GETSET_READ, and the relay, whose request byte may drive it, is left out. The temperature is
// read first, since its reply describes the request before it, which is then not this tool's own.
Report status_report(BoardSession& board) {
  const TempTickle temperature = read_temp_tickle(board);
  Report report;
  report.add_section("versions", "Versions", versions_report(board.driver_version_line()));
  report.add_section("board", "Board", report_device_info(read_device_info(board)));
  report.add_section("temperature", "Temperature", report_temp_tickle(temperature));

  Report watchdog = report_watchdog_times(read_watchdog_times(board));
  watchdog.append(report_power_on_delays(read_power_on_delays(board)));
  watchdog.append(report_reset_count(read_reset_count(board, WD_RESET_COUNT_READ)));
  report.add_section("watchdog", "Watchdog", watchdog);

  Report io = report_inputs(read_inputs(board, 0));
  io.append(report_buzzer(read_buzzer(board)));
  report.add_section("io", "Inputs and outputs", io);

  Report settings = report_temp_offset(temp_offset(board, std::nullopt));
  settings.append(report_relay_pulse(relay_pulse(board, std::nullopt)));
  settings.append(report_user_code(user_code(board, std::nullopt)));
  settings.append(report_usb_suspend(usb_suspend(board, std::nullopt)));
  report.add_section("settings", "Stored settings", settings);

  // Bit 0 of the selector picks which half of the board's answer is handed back: show both.
  Report ethernet;
  ethernet.add_section("ip_selector_1", "IP addresses, selector 1", report_ip_addresses(read_ip_addresses(board, 1)));
  ethernet.add_section("ip_selector_0", "IP addresses, selector 0", report_ip_addresses(read_ip_addresses(board, 0)));
  ethernet.append(report_udp_port(udp_port(board, std::nullopt)));
  ethernet.append(report_ether_allowed(ether_allowed(board, std::nullopt)));
  report.add_section("ethernet", "Ethernet", ethernet);
  return report;
}

// The D2XX version needs WD_Open(), but not a board: every open failure after the version
// check leaves the version line in the info text.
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

}  // namespace

void add_summary_commands(CLI::App& app, CommandAction& action) {
  add_command(app, "status", "Show everything that can be read without changing the board",
              "  tarvikctl status\n  tarvikctl --simulate status\n  tarvikctl status --json")
      ->callback(
          [&action] { action = [](CommandContext& context) { context.print(status_report(context.board())); }; });

  auto output_file = std::make_shared<std::string>();
  CLI::App* metrics =
      add_command(app, "metrics",
                  "Print the board's readings in the Prometheus text format, for the node exporter's textfile "
                  "collector. If the board fails, the page says tarvik_up 0, the failure goes to stderr and the "
                  "exit status is still 0",
                  "  tarvikctl metrics --output /var/lib/prometheus/node-exporter/tarvik.prom\n"
                  "  tarvikctl --simulate metrics");
  metrics
      ->add_option("--output", *output_file,
                   "Write the page into FILE instead of standard output, replacing it in one step (a temporary "
                   "file in the same folder, then a rename)")
      ->type_name("FILE");
  metrics->callback([&action, output_file] {
    action = [output_file](CommandContext& context) { print_metrics(context, *output_file); };
  });

  add_command(app, "version",
              "Show the versions of the tool, the library and the D2XX library; the last needs no board",
              "  tarvikctl version\n  tarvikctl version --json")
      ->callback([&action] { action = print_versions; });
}

}  // namespace tarvikctl
