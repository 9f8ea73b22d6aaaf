#include "command_line.h"

#include <cstdlib>

#include "control_protocol.h"
#include "versions.h"

namespace tarvikctl {

CLI::App* add_command(CLI::App& parent, const std::string& name, const std::string& description,
                      const std::string& examples) {
  CLI::App* command = parent.add_subcommand(name, description);
  command->footer("Examples:\n" + examples +
                  "\n\nThe options of tarvikctl --help, such as --json and --simulate, go before or after the "
                  "subcommand.\n");
  return command;
}

std::string missing_subcommand_message(const CLI::App& app) {
  const CLI::App* chosen = &app;
  std::string path;
  while (!chosen->get_subcommands().empty()) {
    chosen = chosen->get_subcommands().front();
    path += chosen->get_name() + " ";
  }
  std::vector<std::string> names;
  for (const CLI::App* sub : chosen->get_subcommands({})) names.push_back(sub->get_name());
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  return (path.empty() ? "a subcommand is needed: " : path + "needs a subcommand: ") + list + "; see tarvikctl " +
         path + "--help";
}

CLI::Option* add_value(CLI::App& command, const std::string& name, std::string& text, const std::string& help,
                       const std::string& type) {
  return command.add_option(name, text, help)->type_name(name.starts_with('-') ? type : "");
}

void apply_port_option(const GlobalOptions& options) {
  if (!options.port.empty()) ::setenv("TARVIK_D2XX_PORT", options.port.c_str(), 1);
}

BoardRoute board_route(const GlobalOptions& options) {
  if (options.direct || options.simulate || !options.port.empty()) return {true, {}, false};
  if (!options.socket.empty()) return {false, options.socket, true};
  return {false, tarvik::kDefaultControlSocket, false};
}

void define_command_line(CLI::App& app, GlobalOptions& options, CommandAction& action) {
  // Global options may come before or after the subcommand.
  app.fallthrough();
  app.set_version_flag("--version", std::string("tarvikctl ") + kToolVersion);
  app.add_flag("--json", options.json, "Print readings as JSON, for scripts");
  CLI::Option* simulate = app.add_flag("--simulate", options.simulate,
                                       "Run the command against the board simulator on a pseudo-terminal, not a board");
  app.add_option("--state", options.state_file,
                 "With --simulate: keep the simulated board's stored settings in FILE between runs")
      ->type_name("FILE")
      ->needs(simulate);
  app.add_option("--simulate-fault", options.simulate_fault,
                 "With --simulate: make the simulated board misbehave, to see how failures look")
      ->type_name("MODE")
      ->check(CLI::IsMember({"none", "silent", "short", "bad-checksum", "unknown-command", "late-bytes"}))
      ->needs(simulate);
  CLI::Option* direct =
      app.add_flag("--direct", options.direct, "Open the board through the library even while tarvikd runs");
  // A named port is opened through the library, as --direct would.
  CLI::Option* port = app.add_option("--port", options.port,
                                     "The board's serial port, such as /dev/serial/by-id/usb-...; sets "
                                     "TARVIK_D2XX_PORT; implies --direct")
                          ->type_name("PATH")
                          ->excludes(simulate);
  app.add_option("--socket", options.socket,
                 std::string("Reach the board through the tarvikd listening on PATH (default ") +
                     tarvik::kDefaultControlSocket + ", used when tarvikd runs)")
      ->type_name("PATH")
      ->excludes(direct, simulate, port);

  add_summary_commands(app, action);
  add_service_command(app, action);
  add_identity_commands(app, action);
  add_watchdog_commands(app, action);
  add_io_commands(app, action);
  add_ethernet_commands(app, action);

  app.footer(
      "Examples:\n"
      "  tarvikctl --simulate status            the simulated board, no hardware needed\n"
      "  tarvikctl status --json                everything readable, for a script\n"
      "  tarvikctl watchdog set 60 30           time-out 60 s, re-arm time 30 s\n"
      "  tarvikctl udp-port 8000                store a new UDP port\n"
      "  tarvikctl --port /dev/ttyUSB1 status   one board of several\n"
      "  tarvikctl SUBCOMMAND --help            the options and examples of one subcommand\n"
      "\n"
      "While tarvikd, the service, runs and owns the board, every subcommand goes through its\n"
      "socket; tarvikctl service shows its state.\n"
      "\n"
      "Environment:\n"
      "  TARVIK_D2XX_PORT  serial port of the board (/dev/ttyUSB0) for the Linux provider,\n"
      "                    instead of finding it by its USB product string TarvikDevice;\n"
      "                    --port sets it\n"
      "  TARVIK_D2XX_DEBUG set to 1: the Linux provider says on stderr why an open failed\n"
      "  TARVIK_BOARDSIM   the simulator program that --simulate starts: a path, or a name on PATH\n"
      "\n"
      "Exit status: 0 success, 1 a board or driver error, 2 a usage error, 3 the output could\n"
      "not be written.\n");
}

}  // namespace tarvikctl
