/*
 * Builds the tool's parser with CLI11 and turns the chosen subcommand into a closure that is run
 * later. define_command_line binds the global options to a GlobalOptions, then add_subcommands
 * makes a parser for each table row. During the parse, CLI11 stores the typed text and runs the
 * chosen row's callback, which converts the values and puts a closure in action; that closure gets
 * the CommandContext only when the caller runs it. apply_port_option and board_route read the
 * filled GlobalOptions, so they belong after the parse. The parser keeps references to options and
 * action, so both must outlive it.
 */
#include "command_line.h"

#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>

#include "control_protocol.h"
#include "server/fault_names.h"
#include "subcommand.h"
#include "versions.h"

namespace tarvik::tarvikctl {
namespace {

// A subcommand with its one-line description and, after the options in --help, examples.
CLI::App* add_command(CLI::App& parent, const std::string& name, const std::string& description,
                      const std::string& examples) {
  CLI::App* command = parent.add_subcommand(name, description);
  command->footer("Examples:\n" + examples +
                  "\n\nThe options of tarvikctl --help, such as --json and --simulate, go before or after the "
                  "subcommand.\n");
  return command;
}

// For an option that names a file: an empty name (--port "$UNSET") is refused, not taken as the
// option's absence.
const CLI::Validator& non_empty_path() {
  // CLI11 takes a non-empty result as the error message and an empty one as acceptance. The empty
  // second argument is the validator's description, so --help shows only the option's type name.
  static const CLI::Validator validator(
      [](const std::string& path) { return path.empty() ? std::string("an empty path names no file") : std::string(); },
      "");
  return validator;
}

// A value, kept as text for the strict parsers. An option shows its type in --help; a positional
// only its name.
CLI::Option* add_value(CLI::App& command, const Argument& argument, std::string& text) {
  // CLI11 keeps a reference to text and writes to it during the parse, so the string must stay at
  // the same address until then. Callers hold it in a shared_ptr that the subcommand's callback
  // also captures.
  CLI::Option* option = command.add_option(argument.name, text, argument.help);
  if (argument.kind == ArgumentKind::Path) return option->type_name("FILE")->check(non_empty_path());
  option->type_name(argument.name.starts_with('-') ? "NUMBER" : "");
  return argument.presence == Presence::Required ? option->required() : option;
}

// Each row's subcommand, under its group's; the action runs it once its values are parsed.
void add_subcommands(CLI::App& app, CommandAction& action) {
  // The keys are views into the rows' paths, not copies.
  std::map<std::string_view, CLI::App*, std::less<>> groups;
  for (const Subcommand& row : subcommands()) {
    // The last space splits parent from name: "watchdog set" has it at index 8, giving the parent
    // "watchdog" and the name "set". A path without a space goes directly under app. A group's row
    // must come before its members' rows, or groups.at() throws.
    const std::size_t space = row.path.rfind(' ');
    CLI::App& parent = space == std::string_view::npos ? app : *groups.at(row.path.substr(0, space));
    const std::string name(row.path.substr(space == std::string_view::npos ? 0 : space + 1));
    CLI::App* command = add_command(parent, name, std::string(row.description), std::string(row.examples));
    if (row.is_group()) {
      groups[row.path] = command;
      continue;
    }
    // The vector gets its full size here, before add_value() takes references to its elements; a
    // later push_back could move them and leave the options writing to freed memory.
    auto typed = std::make_shared<std::vector<std::string>>();
    for (const Argument& argument : row.arguments) typed->push_back(argument.default_text);
    std::vector<CLI::Option*> options;
    for (std::size_t i = 0; i < row.arguments.size(); ++i) {
      options.push_back(add_value(*command, row.arguments[i], (*typed)[i]));
    }
    // Runs inside the parse, so a value that parse_values() rejects with an exception stops the
    // tool before action is set. The row is captured by reference and must therefore live as long
    // as action.
    command->callback([&action, &row, typed, options] {
      std::vector<bool> given;
      given.reserve(options.size());
      // An omitted argument leaves its default text in typed, the same as a user typing that
      // default; only count() tells the two apart.
      for (const CLI::Option* option : options) given.push_back(option->count() > 0);
      const Values values = parse_values(row, *typed, given);
      action = [&row, values](CommandContext& context) { run_subcommand(row, context, values); };
    });
  }
}

}  // namespace

std::string missing_subcommand_message(const CLI::App& app) {
  const CLI::App* chosen = &app;
  std::string path;
  // Without an argument, get_subcommands() gives the subcommands the parse met, so the loop walks
  // down to the deepest one chosen and collects its path.
  while (!chosen->get_subcommands().empty()) {
    chosen = chosen->get_subcommands().front();
    path += chosen->get_name() + " ";
  }
  std::vector<std::string> names;
  // With an empty filter the same function gives the defined subcommands, whether or not they were
  // typed.
  for (const CLI::App* sub : chosen->get_subcommands({})) names.push_back(sub->get_name());
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The first name gets no separator and the last gets " or ": four names give "get, set, enable
    // or disable", two give "get or set", and a single name stands alone.
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  return (path.empty() ? "a subcommand is needed: " : path + "needs a subcommand: ") + list + "; see tarvikctl " +
         path + "--help";
}

void apply_port_option(const GlobalOptions& options) {
  // Empty means the option was not given, since the parser refuses an empty name. Otherwise the
  // name replaces a value already in the environment, and this has to happen before the board is
  // opened.
  if (options.port.empty()) return;
#ifdef _WIN32
  // FTD2XX.dll finds the board by its description; TARVIK_D2XX_PORT is the Linux provider's.
  throw UsageError(
      "--port names a serial port for the Linux D2XX provider; on Windows, FTD2XX.dll finds the "
      "board by its description");
#else
  ::setenv("TARVIK_D2XX_PORT", options.port.c_str(), 1);
#endif
}

BoardRoute board_route(const GlobalOptions& options) {
  // The last member says whether the socket is required: true for a path the user named, false for
  // the default path, where a missing tarvikd is no error.
  if (options.direct || options.simulate || !options.port.empty()) return {true, {}, false};
  if (!options.socket.empty()) return {false, options.socket, true};
  return {false, tarvik::control::kDefaultControlSocket, false};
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
      ->check(non_empty_path())
      ->needs(simulate);
  // The accepted modes come from the simulator's own name table, so a mode added there is accepted
  // here too.
  app.add_option("--simulate-fault", options.simulate_fault,
                 "With --simulate: make the simulated board misbehave, to see how failures look")
      ->type_name("MODE")
      ->check(CLI::IsMember(
          std::vector<std::string>(std::begin(tarvik::sim::kFaultModeNames), std::end(tarvik::sim::kFaultModeNames))))
      ->needs(simulate);
  CLI::Option* direct =
      app.add_flag("--direct", options.direct, "Open the board through the library even while tarvikd runs");
  // A named port is opened through the library, as --direct would.
  CLI::Option* port = app.add_option("--port", options.port,
                                     "The board's serial port, such as /dev/serial/by-id/usb-...; sets "
                                     "TARVIK_D2XX_PORT; implies --direct")
                          ->type_name("PATH")
                          ->check(non_empty_path())
                          ->excludes(simulate);
  // The default path appears only in the help text. options.socket stays empty when the option is
  // absent, which is how board_route() tells a named socket from the default one.
  app.add_option("--socket", options.socket,
                 std::string("Reach the board through the tarvikd listening on PATH (default ") +
                     tarvik::control::kDefaultControlSocket + ", used when tarvikd runs)")
      ->type_name("PATH")
      ->check(non_empty_path())
      ->excludes(direct, simulate, port);

  // A CLI11 subcommand copies its parent's fallthrough setting when it is created, so this must
  // come after app.fallthrough(); otherwise global options after a subcommand would be refused.
  add_subcommands(app, action);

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

}  // namespace tarvik::tarvikctl
