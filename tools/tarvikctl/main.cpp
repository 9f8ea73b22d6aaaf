// tarvikctl: the host tool for the Tarvik watchdog board, built on the public library API.
#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>
#include <memory>

#include "command_line.h"
#include "exit_status.h"
#include "failure_hints.h"
#include "output.h"
#include "simulator_process.h"
#include "status_names.h"

namespace {

using tarvikctl::ExitStatus;

int exit_with(ExitStatus status) {
  return static_cast<int>(status);
}

void print_board_error(const tarvikctl::BoardError& error, const tarvikctl::FailureScene& scene) {
  const auto shown = [](const std::string& text) { return text.empty() ? std::string("(empty)") : text; };
  std::string error_text = error.texts().error;
  // One of the library's texts ends in a line feed of its own.
  while (!error_text.empty() && error_text.back() == '\n') error_text.pop_back();
  std::cerr << "tarvikctl: " << error.function() << " failed: " << tarvikctl::status_name(error.status()) << " ("
            << error.status() << ")\n"
            << "  error text: " << shown(error_text) << "\n"
            << "  info text:  " << shown(error.texts().info) << "\n";
  for (const std::string& hint : tarvikctl::failure_hints(error, scene)) std::cerr << "hint: " << hint << "\n";
}

// How long a failure waits to see whether the simulator has gone: a port fails as its simulator
// ends, a moment before the process is gone.
constexpr int kSimulatorEndGraceMs = 200;

tarvikctl::FailureScene scene_of(tarvikctl::SimulatorProcess* simulator) {
  tarvikctl::FailureScene scene;
  if (simulator) {
    scene.simulator_end = simulator->end_within(kSimulatorEndGraceMs);
    scene.simulator_pid = simulator->pid();
  }
  return scene;
}

// Runs the command; what it printed goes out even when it failed halfway (version prints the
// versions it found before it reports the failure).
int run(const tarvikctl::GlobalOptions& options, const tarvikctl::CommandAction& action) {
  std::unique_ptr<tarvikctl::SimulatorProcess> simulator;
  if (options.simulate)
    simulator = std::make_unique<tarvikctl::SimulatorProcess>(
        tarvikctl::SimulatorOptions{options.state_file, options.simulate_fault});
  tarvikctl::CommandContext context(options.json);
  try {
    action(context);
    context.finish();
  } catch (const tarvikctl::BoardError& error) {
    try {
      tarvikctl::write_standard_output(context.output());
    } catch (const tarvikctl::OutputError& output_error) {
      std::cerr << "tarvikctl: " << output_error.what() << "\n";
    }
    print_board_error(error, scene_of(simulator.get()));
    return exit_with(ExitStatus::board_error);
  }
  tarvikctl::write_standard_output(context.output());
  if (const auto& failure = context.recorded_failure()) print_board_error(*failure, scene_of(simulator.get()));
  return exit_with(ExitStatus::success);
}

}  // namespace

int main(int argc, char** argv) try {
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
    // --help and --version are ParseErrors with exit code 0; every real one is a usage error.
    if (error.get_exit_code() == 0) return app.exit(error);
    std::cerr << "tarvikctl: " << error.what() << "\nRun tarvikctl --help for the options.\n";
    return exit_with(ExitStatus::usage_error);
  } catch (const tarvikctl::UsageError& error) {
    std::cerr << "tarvikctl: " << error.what() << "\n";
    return exit_with(ExitStatus::usage_error);
  }
  if (!action) {
    std::cerr << "tarvikctl: " << tarvikctl::missing_subcommand_message(app) << "\n";
    return exit_with(ExitStatus::usage_error);
  }
  tarvikctl::apply_port_option(options);

  try {
    return run(options, action);
  } catch (const tarvikctl::OutputError& error) {
    std::cerr << "tarvikctl: " << error.what() << "\n";
    return exit_with(ExitStatus::output_error);
  } catch (const tarvikctl::SimulatorError& error) {
    std::cerr << "tarvikctl: --simulate: " << error.what() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "tarvikctl: " << error.what() << "\n";
  }
  return exit_with(ExitStatus::board_error);
} catch (const std::exception& error) {
  // Only a fault of the tool itself ends up here (setting up the command line, or memory).
  std::cerr << "tarvikctl: " << error.what() << "\n";
  return exit_with(ExitStatus::board_error);
}
