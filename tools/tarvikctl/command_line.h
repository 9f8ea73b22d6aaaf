// The command line: global options, and a subcommand for each row of subcommand_table.cpp.
#ifndef TARVIKCTL_COMMAND_LINE_H
#define TARVIKCTL_COMMAND_LINE_H

#include <CLI/CLI.hpp>
#include <string>

#include "command_context.h"
#include "value_parsers.h"

namespace tarvik::tarvikctl {

struct GlobalOptions {
  bool json = false;
  bool simulate = false;
  std::string state_file;
  std::string simulate_fault;
  std::string port;
  bool direct = false;
  std::string socket;
};

/// --port: the Linux provider opens the port TARVIK_D2XX_PORT names, so the option sets it.
void apply_port_option(const GlobalOptions& options);

/// --simulate, --direct and --port reach the board through the library; otherwise tarvikd's
/// socket is used when tarvikd runs, and only it when --socket names it.
BoardRoute board_route(const GlobalOptions& options);

/// Builds the whole command line; after a successful parse, action holds the chosen command.
void define_command_line(CLI::App& app, GlobalOptions& options, CommandAction& action);

/// After a parse that chose no runnable subcommand: the message naming what is missing, such as
/// "watchdog needs a subcommand: get, set, enable or disable; see tarvikctl watchdog --help".
std::string missing_subcommand_message(const CLI::App& app);

}  // namespace tarvik::tarvikctl

#endif
