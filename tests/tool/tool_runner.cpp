#include "tool_runner.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "child_process.h"

namespace tarvik::test::tool {
namespace {

std::vector<std::string> child_environment(const Environment& extra) {
  std::vector<std::string> entries;
  for (const std::string& text : tarvik::test::inherited_environment()) {
    if (text.starts_with("TARVIK_D2XX_PORT=") || text.starts_with("TARVIK_BOARDSIM=")) continue;
    // A variable of extra replaces the inherited one: getenv() would find the first.
    if (std::any_of(extra.begin(), extra.end(), [&](const auto& set) { return text.starts_with(set.first + "="); })) {
      continue;
    }
    entries.push_back(text);
  }
  for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
  return entries;
}

}  // namespace

ToolRun run_tarvikctl(const std::vector<std::string>& args, const Environment& extra) {
  return run_tarvikctl_into("", args, extra);
}

ToolRun run_tarvikctl_into(const std::string& stdout_path, const std::vector<std::string>& args,
                           const Environment& extra) {
  std::vector<std::string> argv{TARVIKCTL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  tarvik::test::ChildRun child = tarvik::test::run_to_end(argv, child_environment(extra), stdout_path);
  return {child.exit_code, std::move(child.out), std::move(child.err)};
}

Simulator::Simulator(const std::vector<std::string>& options) {
  std::vector<std::string> argv{TARVIK_BOARDSIM_PATH};
  argv.insert(argv.end(), options.begin(), options.end());
  // Its log goes where the test's goes: nobody reads it here, so a pipe could fill and stall it.
  simulator_ = std::make_unique<tarvik::test::ChildProcess>(argv, tarvik::test::ChildProcess::Stderr::Inherited);
  // The simulator prints its port on one line once it serves.
  port_ = simulator_->read_stdout_line(std::chrono::seconds(10)).value_or("");
  if (port_.empty()) throw std::runtime_error("the simulator gave no port");
}

Simulator::~Simulator() = default;

}  // namespace tarvik::test::tool
