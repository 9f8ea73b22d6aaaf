// tarvikctl: the host tool for the Tarvik watchdog board, built on the public library API.
#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>
#include <memory>

#include "command_line.h"
#include "failure_hints.h"
#include "simulator_process.h"
#include "status_names.h"

namespace {

constexpr int kExitBoardError = 1;
constexpr int kExitUsage = 2;

void print_board_error(const tarvikctl::BoardError& error) {
  const auto shown = [](const std::string& text) { return text.empty() ? std::string("(empty)") : text; };
  std::string error_text = error.texts().error;
  // One of the library's texts ends in a line feed of its own.
  while (!error_text.empty() && error_text.back() == '\n') error_text.pop_back();
  std::cerr << "tarvikctl: " << error.function() << " failed: " << tarvikctl::status_name(error.status()) << " ("
            << error.status() << ")\n"
            << "  error text: " << shown(error_text) << "\n"
            << "  info text:  " << shown(error.texts().info) << "\n";
  for (const std::string& hint : tarvikctl::failure_hints(error)) std::cerr << "hint: " << hint << "\n";
}

int run(const tarvikctl::GlobalOptions& options, const tarvikctl::CommandAction& action) {
  std::unique_ptr<tarvikctl::SimulatorProcess> simulator;
  if (options.simulate)
    simulator = std::make_unique<tarvikctl::SimulatorProcess>(
        tarvikctl::SimulatorOptions{options.state_file, options.simulate_fault});
  tarvikctl::CommandContext context(options.json, std::cout, tarvikctl::board_route(options));
  action(context);
  context.finish();
  std::cout.flush();
  return std::cout ? 0 : kExitBoardError;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away early (tarvikctl status | head) makes a write fail instead of ending
  // the program before it has closed the board and stopped the simulator.
  std::signal(SIGPIPE, SIG_IGN);
  CLI::App app("tarvikctl: read and set the Tarvik watchdog board", "tarvikctl");
  tarvikctl::GlobalOptions options;
  tarvikctl::CommandAction action;
  tarvikctl::define_command_line(app, options, action);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help is a ParseError with exit code 0; every real one is a usage error.
    return app.exit(error) == 0 ? 0 : kExitUsage;
  } catch (const tarvikctl::UsageError& error) {
    std::cerr << "tarvikctl: " << error.what() << "\n";
    return kExitUsage;
  }
  if (!action) {
    std::cerr << "tarvikctl: " << tarvikctl::missing_subcommand_message(app) << "\n";
    return kExitUsage;
  }

  try {
    return run(options, action);
  } catch (const tarvikctl::BoardError& error) {
    print_board_error(error);
  } catch (const tarvikctl::SimulatorError& error) {
    std::cerr << "tarvikctl: --simulate: " << error.what() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "tarvikctl: " << error.what() << "\n";
  }
  return kExitBoardError;
}
