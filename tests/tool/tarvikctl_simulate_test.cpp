// --simulate and TARVIK_BOARDSIM: which program starts, how long it may take, and what is said
// when it goes away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tool_runner.h"

namespace tarvik::test::tool {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class Scripts : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tarvikctl-sim-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string script(const std::string& name, const std::string& body) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }

  fs::path folder_;
};

std::string path_with(const std::string& folder) {
  const char* path = std::getenv("PATH");
  return folder + ":" + (path ? path : "/usr/bin:/bin");
}

TEST(TarvikctlSimulate, ABareNameIsLookedForOnPath) {
  const std::string sim_folder = fs::path(TARVIK_BOARDSIM_PATH).parent_path().string();
  const ToolRun found =
      run_tarvikctl({"--simulate", "temp"}, {{"TARVIK_BOARDSIM", "tarvik-boardsim"}, {"PATH", path_with(sim_folder)}});
  EXPECT_EQ(found.exit_code, 0) << found.err;

  const ToolRun missing = run_tarvikctl({"--simulate", "temp"}, {{"TARVIK_BOARDSIM", "no-such-simulator"}});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(has(missing.err,
                  "tarvikctl: --simulate: TARVIK_BOARDSIM names no-such-simulator, which is not a "
                  "program on PATH; give its path"))
      << missing.err;
}

// The start limit is for the whole start; output without a line end does not renew it. The test
// waits out the limit, 10 s.
TEST_F(Scripts, AProgramThatStreamsWithoutALineEndIsStoppedAtTheStartLimit) {
  const std::string chatter = script("chatter", "while :; do printf x; sleep 0.05; done\n");
  const ToolRun run = run_tarvikctl({"--simulate", "temp"}, {{"TARVIK_BOARDSIM", chatter}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(has(run.err, "gave no pseudo-terminal path within 10 s")) << run.err;
}

// The simulator is killed while the tool waits for a reply that a silent board never sends.
TEST_F(Scripts, ASimulatorKilledDuringTheCommandIsNamedInTheHint) {
  const std::string doomed = script(
      "doomed", "(sleep 0.5; kill -9 $$) &\nexec " + std::string(TARVIK_BOARDSIM_PATH) + " \"$@\" --fault silent\n");
  const ToolRun run = run_tarvikctl({"--simulate", "temp"}, {{"TARVIK_BOARDSIM", doomed}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(has(run.err, "hint: the simulator tarvik-boardsim was killed by signal 9")) << run.err;
  EXPECT_FALSE(has(run.err, "powered")) << run.err;
}

// The device info flags say whether the watchdog is on; its countdown then runs.
TEST(TarvikctlSimulate, TheToolSaysWhetherTheWatchdogIsEnabled) {
  const Simulator simulator;
  const auto json_of = [&](const std::vector<std::string>& args) {
    const ToolRun run = run_tarvikctl(args, simulator.environment());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return nlohmann::json::parse(run.out);
  };
  EXPECT_EQ(json_of({"info", "--json"})["watchdog_enabled"], false);
  ASSERT_EQ(run_tarvikctl({"watchdog", "enable"}, simulator.environment()).exit_code, 0);
  EXPECT_EQ(json_of({"info", "--json"})["watchdog_enabled"], true);
  const nlohmann::json times = json_of({"watchdog", "get", "--json"});
  EXPECT_GT(times["countdown_seconds"], 0);
  EXPECT_LE(times["countdown_seconds"], times["timeout_seconds"]);
  const ToolRun text = run_tarvikctl({"info"}, simulator.environment());
  EXPECT_TRUE(has(text.out, "Watchdog enabled   yes\n")) << text.out;
  ASSERT_EQ(run_tarvikctl({"watchdog", "disable"}, simulator.environment()).exit_code, 0);
  EXPECT_EQ(json_of({"info", "--json"})["watchdog_enabled"], false);
}

}  // namespace
}  // namespace tarvik::test::tool
