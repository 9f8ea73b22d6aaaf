// Where tarvikctl's own output goes: standard output, or a metrics file replaced in one step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace tarvik::test::tool {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an exception, so a page the tool failed
// to leave shows up as a failed search or comparison in the test that asked for it.
std::string contents(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The folder's name joins the process id and the test's name, so tests run side by side in
// separate processes do not see one another's files, and names() lists what this test and its runs
// of the tool left behind.
class OutputFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tarvikctl-output-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again: a folder left by a run that was cut short would put stray
    // names in the listing.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
    // Directory iteration has no set order; sorting makes the list comparable with a fixed one.
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path folder_;
};

TEST_F(OutputFolder, MetricsOutputReplacesTheFileAndLeavesNoTemporaryFile) {
  const fs::path prom = folder_ / "tarvik.prom";
  { std::ofstream(prom) << "tarvik_up 1\n"; }
  const ToolRun good = run_tarvikctl({"--simulate", "metrics", "--output", prom.string()});
  ASSERT_EQ(good.exit_code, 0) << good.err;
  EXPECT_EQ(good.out, "");
  const std::string page = contents(prom);
  // The seeded file holds this line too, but at its very start, with no newline before it. The
  // leading newline in the search therefore matches the new page and not the old one.
  EXPECT_NE(page.find("\ntarvik_up 1\n"), std::string::npos) << page;
  EXPECT_NE(page.find("\ntarvik_watchdog_timeout_seconds 60\n"), std::string::npos) << page;
  EXPECT_EQ(names(), std::vector<std::string>{"tarvik.prom"});
  EXPECT_EQ(fs::status(prom).permissions() & fs::perms::others_read, fs::perms::others_read);

  // A failure replaces it too: the collector must see the board go down.
  const ToolRun failed =
      run_tarvikctl({"--simulate", "--simulate-fault", "silent", "metrics", "--output", prom.string()});
  EXPECT_EQ(failed.exit_code, 0) << failed.err;
  EXPECT_NE(contents(prom).find("\ntarvik_up 0\n"), std::string::npos) << contents(prom);
  EXPECT_EQ(names(), std::vector<std::string>{"tarvik.prom"});
}

// The rename replaces a link planted at the name; the file it points to is left alone.
TEST_F(OutputFolder, MetricsOutputNeverWritesThroughALink) {
  const fs::path victim = folder_ / "victim";
  { std::ofstream(victim) << "keep\n"; }
  const fs::path prom = folder_ / "tarvik.prom";
  fs::create_symlink(victim, prom);
  const ToolRun run = run_tarvikctl({"--simulate", "metrics", "--output", prom.string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(contents(victim), "keep\n");
  // is_symlink looks at the name itself, while contents() follows links, so the check of the page
  // below would also pass on a file written through the link.
  EXPECT_FALSE(fs::is_symlink(prom));
  EXPECT_NE(contents(prom).find("tarvik_up 1"), std::string::npos);
}

TEST_F(OutputFolder, AnOutputThatCannotBeWrittenExitsThreeWithTheReason) {
  const ToolRun missing =
      run_tarvikctl({"--simulate", "metrics", "--output", (folder_ / "no-such-folder" / "tarvik.prom").string()});
  EXPECT_EQ(missing.exit_code, 3);
  EXPECT_NE(missing.err.find("tarvikctl: cannot create a temporary file in " + (folder_ / "no-such-folder").string() +
                             ": No such file or directory"),
            std::string::npos)
      << missing.err;

  for (const char* command : {"status", "version"}) {
    SCOPED_TRACE(command);
    // /dev/full opens normally and fails writes with ENOSPC, so a tool that ignored the result of
    // its own output would exit 0 here.
    const ToolRun full = run_tarvikctl_into("/dev/full", {"--simulate", command});
    EXPECT_EQ(full.exit_code, 3);
    EXPECT_NE(full.err.find("tarvikctl: cannot write to standard output: No space left on device"), std::string::npos)
        << full.err;
  }
}

TEST(OutputOfHelpAndVersion, ThatCannotBeWrittenExitsThreeWithTheReason) {
  const std::vector<std::vector<std::string>> commands = {{"--version"}, {"--help"}, {"watchdog", "--help"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command.front());
    const ToolRun full = run_tarvikctl_into("/dev/full", command);
    EXPECT_EQ(full.exit_code, 3);
    EXPECT_NE(full.err.find("tarvikctl: cannot write to standard output: No space left on device"), std::string::npos)
        << full.err;
  }
}

}  // namespace
}  // namespace tarvik::test::tool
