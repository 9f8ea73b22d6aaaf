// tarvikctl: the host tool for the Tarvik watchdog board, built on the public library API.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>

#include "command_line.h"
#include "exit_status.h"
#include "failure_hints.h"
#include "output.h"
#include "simulator_process.h"
#include "status_names.h"

namespace tarvik::tarvikctl {
namespace {

int exit_with(ExitStatus status) {
  return static_cast<int>(status);
}

void print_board_error(const BoardError& error, const FailureScene& scene) {
  const auto shown = [](const std::string& text) { return text.empty() ? std::string("(empty)") : text; };
  std::string error_text = error.texts().error;
  // One of the library's texts ends in a line feed of its own.
  while (!error_text.empty() && error_text.back() == '\n') error_text.pop_back();
  std::cerr << "tarvikctl: " << error.function() << " failed: " << status_name(error.status()) << " (" << error.status()
            << ")\n"
            << "  error text: " << shown(error_text) << "\n"
            << "  info text:  " << shown(error.texts().info) << "\n";
  for (const std::string& hint : failure_hints(error, scene)) std::cerr << "hint: " << hint << "\n";
}

// How long a failure waits to see whether the simulator has gone: a port fails as its simulator
// ends, a moment before the process is gone.
constexpr int kSimulatorEndGraceMs = 200;

FailureScene scene_of(SimulatorProcess* simulator) {
  FailureScene scene;
  if (simulator) {
    scene.simulator_end = simulator->end_within(kSimulatorEndGraceMs);
    scene.simulator_pid = simulator->pid();
  }
  return scene;
}

// Runs the command; what it printed goes out even when it failed halfway (version prints the
// versions it found before it reports the failure).
int run(const GlobalOptions& options, const CommandAction& action) {
  std::unique_ptr<SimulatorProcess> simulator;
  if (options.simulate)
    simulator = std::make_unique<SimulatorProcess>(SimulatorOptions{options.state_file, options.simulate_fault});
  CommandContext context(options.json, board_route(options));
  try {
    action(context);
    context.finish();
  } catch (const BoardError& error) {
    try {
      write_standard_output(context.output());
    } catch (const OutputError& output_error) {
      std::cerr << "tarvikctl: " << output_error.what() << "\n";
    }
    print_board_error(error, scene_of(simulator.get()));
    return exit_with(ExitStatus::Board);
  }
  write_standard_output(context.output());
  if (const auto& failure = context.recorded_failure()) print_board_error(*failure, scene_of(simulator.get()));
  return exit_with(ExitStatus::Success);
}

// The text of --help or --version goes out as any other output, so that a failed write exits 3.
int print_help_or_version(const CLI::App& app, const CLI::ParseError& request) {
  std::ostringstream text;
  app.exit(request, text, std::cerr);
  try {
    write_standard_output(text.str());
  } catch (const OutputError& error) {
    std::cerr << "tarvikctl: " << error.what() << "\n";
    return exit_with(ExitStatus::Output);
  }
  return exit_with(ExitStatus::Success);
}

// Parses the command line and runs the command, with the exit status of the outcome.
int run_tool(int argc, char** argv) {
#ifdef SIGPIPE
  // A reader that goes away early (tarvikctl status | head) makes a write fail instead of ending
  // the program before it has closed the board and stopped the simulator.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  CLI::App app("tarvikctl: read and set the Tarvik watchdog board", "tarvikctl");
  GlobalOptions options;
  CommandAction action;
  define_command_line(app, options, action);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version are ParseErrors with exit code 0; every real one is a usage error.
    if (error.get_exit_code() == 0) return print_help_or_version(app, error);
    std::cerr << "tarvikctl: " << error.what() << "\nRun tarvikctl --help for the options.\n";
    return exit_with(ExitStatus::Usage);
  } catch (const UsageError& error) {
    std::cerr << "tarvikctl: " << error.what() << "\n";
    return exit_with(ExitStatus::Usage);
  }
  if (!action) {
    std::cerr << "tarvikctl: " << missing_subcommand_message(app) << "\n";
    return exit_with(ExitStatus::Usage);
  }
  apply_port_option(options);

  try {
    return run(options, action);
  } catch (const OutputError& error) {
    std::cerr << "tarvikctl: " << error.what() << "\n";
    return exit_with(ExitStatus::Output);
  } catch (const SimulatorError& error) {
    std::cerr << "tarvikctl: --simulate: " << error.what() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "tarvikctl: " << error.what() << "\n";
  }
  return exit_with(ExitStatus::Board);
}

}  // namespace
}  // namespace tarvik::tarvikctl

// What run_tool does not answer for itself, such as running out of memory, still ends with a
// message and the status of a failure.
int main(int argc, char** argv) {
  try {
    return tarvik::tarvikctl::run_tool(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tarvikctl: %s\n", error.what());
  } catch (...) {
    std::fputs("tarvikctl: an unknown failure\n", stderr);
  }
  return static_cast<int>(tarvik::tarvikctl::ExitStatus::Board);
}
