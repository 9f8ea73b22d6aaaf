// tarvikd's own answers before it touches a board: --check-config, --version, and a
// configuration that cannot be read, each with its exit status and its exact words.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>

#include "service_run.h"

namespace tarvik::tarvikd::test {
namespace {

// Runs the built tarvikd through the shell and judges its exit status and its words. A test makes
// a Scratch folder, writes there what it needs, calls run_tarvikd() and examines the Outcome. Both
// output streams go to one file, so an exact comparison of out also fixes the order of the
// messages and shows any extra line.
struct Outcome {
  int status;
  std::string out;  // stdout and stderr, in the order written
};

// The shell splits the options at spaces, so a path in them must hold none. Each call truncates
// the same file, but the Outcome keeps its own text, so a second run leaves an earlier result
// intact.
Outcome run_tarvikd(const Scratch& scratch, const std::string& options) {
  const std::string out = (scratch / "out").string();
  const std::string command = std::string(TARVIKD_PATH) + " " + options + " >" + out + " 2>&1 </dev/null";
  const int status = std::system(command.c_str());  // NOLINT(cert-env33-c): a command line of the test's own
  return {WEXITSTATUS(status), read_text(out)};
}

TEST(TarvikdProgram, CheckConfigFindsWhatWouldFailAtStart) {
  Scratch scratch;
  const std::string config = (scratch / "tarvikd.conf").string();
  const std::string pidfile = (scratch / "app.pid").string();
  // The temporary stream is closed when the statement ends, so tarvikd finds a complete file. The
  // socket takes the configuration file itself as its folder, which is the third fault.
  std::ofstream(config) << "check-command = tarvik-no-such-check --quiet\ncheck-pidfile = " << pidfile
                        << "\nsocket = " << config << "/tarvikd.sock\n";
  const Outcome found = run_tarvikd(scratch, "--config " + config + " --check-config");
  EXPECT_EQ(found.status, 2);
  // tarvikd inherits this environment and so searches the PATH quoted here; a null pointer must
  // not reach std::string.
  const char* const path = std::getenv("PATH");
  EXPECT_EQ(found.out, "tarvikd: " + config +
                           ":1: check-command \"tarvik-no-such-check --quiet\": tarvik-no-such-check is not "
                           "found in PATH (" +
                           std::string(path ? path : "") + ")\n" + "tarvikd: " + config + ":2: check-pidfile \"" +
                           pidfile + "\": " + pidfile + " cannot be read: No such file or directory\n" +
                           "tarvikd: " + config + ":3: socket \"" + config + "/tarvikd.sock\": its folder " + config +
                           " is not a folder\n");

  // Opening the file again truncates it. One repair costs 1 + 600 + 1 + 5 = 607 s, and 1 + 5 + 0 +
  // 607 + 60 = 673 s is past twice 60 s: that brings a warning, yet the exit status stays 0.
  std::ofstream(config) << "socket = none\ncheck-command = true\nrepair-command = true\nrepair-timeout = 600\n";
  const Outcome warned = run_tarvikd(scratch, "--config " + config + " --check-config");
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.out,
            config +
                ": the configuration is valid\nfrom a failing check to the reset: at most 673 s (interval 1 "
                "s + check-timeout 5 s + failure-grace 0 s + repair-maximum 1 x (interval + repair-timeout "
                "+ interval + check-timeout) 607 s + watchdog-timeout 60 s)\ntarvikd: warning: a PC that hangs is "
                "reset only after up to 673 s, more than twice watchdog-timeout 60 s: repair-maximum 1 x "
                "(interval + repair-timeout + interval + check-timeout) 607 s, check-timeout 5 s, interval 1 s add "
                "613 s before the board's own time-out\n");
}

// Started for real, not only checked: exit 2 before anything reaches a board, and no wait on a
// FIFO that nobody writes.
TEST(TarvikdProgram, AConfigurationThatIsNoRegularFileStopsTheStart) {
  Scratch scratch;
  const std::string fifo = (scratch / "fifo.conf").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (scratch / "conf.d").string();
  std::filesystem::create_directories(folder);
  // The braced list needs pairs of one type, hence the explicit std::string for /dev/zero.
  for (const auto& [path, what] : {std::pair{fifo, "a FIFO"}, std::pair{folder, "a folder"},
                                   std::pair{std::string("/dev/zero"), "a character device"}}) {
    const Outcome start = run_tarvikd(scratch, "--config " + path + " --socket none --port /dev/null");
    EXPECT_EQ(start.status, 2) << path;
    EXPECT_EQ(start.out, "tarvikd: " + path + ": cannot be read: it is " + what + ", not a regular file\n");
  }
}

TEST(TarvikdProgram, AMistypedOptionGetsTheNearKey) {
  Scratch scratch;
  const Outcome typo = run_tarvikd(scratch, "--intervall 2 --check-config");
  EXPECT_EQ(typo.status, 2);
  EXPECT_TRUE(typo.out.ends_with("tarvikd: --intervall: did you mean --interval?\n")) << typo.out;
  // No key is near to colour, so none may be suggested.
  EXPECT_EQ(run_tarvikd(scratch, "--colour red --check-config").out.find("did you mean"), std::string::npos);
}

TEST(TarvikdProgram, SaysItsVersion) {
  Scratch scratch;
  const Outcome version = run_tarvikd(scratch, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("tarvikd ")) << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;
}

}  // namespace
}  // namespace tarvik::tarvikd::test
