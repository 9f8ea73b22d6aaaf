// Runs the tarvikctl program as a user would and collects what it printed and its exit status.
#ifndef TARVIK_TESTS_TOOL_TOOL_RUNNER_H
#define TARVIK_TESTS_TOOL_TOOL_RUNNER_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::test {
class ChildProcess;
}

namespace tarvik::test::tool {

struct ToolRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

/// Runs tarvikctl with args. TARVIK_D2XX_PORT and TARVIK_BOARDSIM are cleared first, so the
/// tool finds the simulator itself; extra sets variables on top.
ToolRun run_tarvikctl(const std::vector<std::string>& args, const Environment& extra = {});

/// The same with standard output going into the file at stdout_path (such as /dev/full); out
/// stays empty.
ToolRun run_tarvikctl_into(const std::string& stdout_path, const std::vector<std::string>& args,
                           const Environment& extra = {});

/// The board simulator, started by a test to serve several runs of the tool in turn.
class Simulator {
 public:
  explicit Simulator(const std::vector<std::string>& options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  const std::string& port() const { return port_; }
  /// TARVIK_D2XX_PORT pointing at it.
  Environment environment() const { return {{"TARVIK_D2XX_PORT", port_}}; }

 private:
  std::unique_ptr<tarvik::test::ChildProcess> simulator_;
  std::string port_;
};

}  // namespace tarvik::test::tool

#endif
