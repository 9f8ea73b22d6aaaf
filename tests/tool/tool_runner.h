// Runs the tarvikctl program as a user would and collects what it printed and its exit status.
#ifndef TARVIK_TESTS_TOOL_RUNNER_H
#define TARVIK_TESTS_TOOL_RUNNER_H

#include <string>
#include <utility>
#include <vector>

namespace tarvikctl::testing {

struct ToolRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

/// Runs tarvikctl with args. TARVIK_D2XX_PORT and TARVIK_BOARDSIM are cleared first, so the
/// tool finds the simulator itself; extra sets variables on top.
ToolRun run_tarvikctl(const std::vector<std::string>& args, const Environment& extra = {});

}  // namespace tarvikctl::testing

#endif
