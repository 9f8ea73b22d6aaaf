// The hints after a failure name what is really wrong: the port, the process holding it, the
// boards to choose from.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fake_sysfs.h"
#include "tool_runner.h"

namespace tarvik::test::tool {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A descriptor of the simulator's port held by this test process, with or without a lock.
class HeldPort {
 public:
  HeldPort(const std::string& port, bool lock) : fd_(::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    if (fd_ >= 0 && lock) ::flock(fd_, LOCK_EX | LOCK_NB);
  }
  ~HeldPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

const std::string kThisProcess = "process " + std::to_string(::getpid());

// A libftd2xx.so that will not load, found through LD_LIBRARY_PATH before the library's own
// provider: the hint says where the loader looks, not that the library is too old.
TEST(TarvikctlHints, AD2xxLibraryThatWillNotLoadIsTracedToTheLoadersSearch) {
  const fs::path folder = fs::temp_directory_path() / ("tarvikctl-hints-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  { std::ofstream(folder / "libftd2xx.so") << "not a shared object\n"; }
  const ToolRun run = run_tarvikctl({"--simulate", "temp"}, {{"LD_LIBRARY_PATH", folder.string()}});
  fs::remove_all(folder);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(has(run.err, "WD_ERR_NO_DRIVER (1)")) << run.err;
  EXPECT_TRUE(has(run.err,
                  "hint: the D2XX library (libftd2xx.so) is the first one the dynamic loader finds, in "
                  "LD_LIBRARY_PATH"))
      << run.err;
  EXPECT_FALSE(has(run.err, "older than")) << run.err;
}

TEST(TarvikctlHints, DevNullIsNotASerialPortAndNotInUseByEveryone) {
  const ToolRun run = run_tarvikctl({"--port", "/dev/null", "temp"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(has(run.err, "hint: /dev/null is not a serial port\n")) << run.err;
  EXPECT_FALSE(has(run.err, "in use by")) << run.err;
}

// The simulator keeps its own end open; it serves the port and is never the program to close.
TEST(TarvikctlHints, AHeldPortNamesTheHolderButNotTheSimulator) {
  const Simulator simulator;
  const HeldPort held(simulator.port(), true);
  ASSERT_TRUE(held.held());
  const ToolRun run = run_tarvikctl({"temp"}, simulator.environment());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(has(run.err, "WD_Open failed: WD_ERR_OPEN_FAILED (4)")) << run.err;
  EXPECT_TRUE(has(run.err, "hint: " + simulator.port() + " is in use by " + kThisProcess + " (")) << run.err;
  EXPECT_FALSE(has(run.err, "tarvik-boardsim")) << run.err;
  EXPECT_TRUE(has(run.err, "hint: TARVIK_D2XX_DEBUG=1 makes the Linux provider say")) << run.err;

  // Once it is set, the provider has said why; the hint would only repeat itself.
  Environment debug = simulator.environment();
  debug.emplace_back("TARVIK_D2XX_DEBUG", "1");
  const ToolRun explained = run_tarvikctl({"temp"}, debug);
  EXPECT_EQ(explained.exit_code, 1);
  EXPECT_TRUE(has(explained.err, "libftd2xx: open failed")) << explained.err;
  EXPECT_FALSE(has(explained.err, "TARVIK_D2XX_DEBUG=1 makes")) << explained.err;
}

// A reader that does not lock (cat on the port) gets past the lock and takes the replies.
TEST(TarvikctlHints, MissingRepliesNameTheProcessesThatHaveThePortOpen) {
  const Simulator simulator({"--fault", "silent"});
  const ToolRun alone = run_tarvikctl({"temp"}, simulator.environment());
  EXPECT_EQ(alone.exit_code, 1);
  EXPECT_TRUE(has(alone.err, "hint: the board did not answer")) << alone.err;

  const HeldPort reader(simulator.port(), false);
  ASSERT_TRUE(reader.held());
  const ToolRun shared = run_tarvikctl({"temp"}, simulator.environment());
  EXPECT_EQ(shared.exit_code, 1);
  EXPECT_TRUE(has(shared.err, "hint: " + simulator.port() + " is also open in " + kThisProcess)) << shared.err;
  EXPECT_TRUE(has(shared.err, "which may be reading the board's replies before this tool does")) << shared.err;
  EXPECT_FALSE(has(shared.err, "that it is powered")) << shared.err;
}

// Such a reader may take a part of a reply only: a short reply names it as well.
TEST(TarvikctlHints, AShortReplyNamesTheOtherProcessesToo) {
  const Simulator simulator({"--fault", "short"});
  const HeldPort reader(simulator.port(), false);
  ASSERT_TRUE(reader.held());
  const ToolRun run = run_tarvikctl({"temp"}, simulator.environment());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(has(run.err, "WD_ERR_READ (8)")) << run.err;
  EXPECT_TRUE(has(run.err, "hint: " + simulator.port() + " is also open in " + kThisProcess)) << run.err;
}

TEST(TarvikctlHints, TwoBoardsWithTheBoardsDescriptionAreListedToChooseFrom) {
  tarvik::test::FakeSysfs sysfs;
  sysfs.add_port("ttyUSB0", {"1-1", "TarvikDevice", "TV0001", 1}, 0);
  sysfs.add_port("ttyUSB1", {"1-2", "TarvikDevice", "TV0002", 1}, 0);
  sysfs.add_port("ttyUSB2", {"1-3", "FT232R USB UART", "A1", 1}, 0);
  const fs::path by_id = fs::path(sysfs.dev_root()) / "serial" / "by-id";
  fs::create_directories(by_id);
  fs::create_symlink("../../ttyUSB1", by_id / "usb-Tarvik_TarvikDevice_TV0002-if00-port0");
  const ToolRun run =
      run_tarvikctl({"status"}, {{"TARVIK_D2XX_SYSFS_ROOT", sysfs.root()}, {"TARVIK_D2XX_DEV_ROOT", sysfs.dev_root()}});
  EXPECT_EQ(run.exit_code, 1);
  const std::string dev = sysfs.dev_root();
  EXPECT_TRUE(has(run.err, "hint: 2 boards have the description TarvikDevice, so none was opened: " + dev +
                               "/ttyUSB0 (serial number TV0001), " + dev + "/ttyUSB1 (serial number TV0002, " +
                               by_id.string() + "/usb-Tarvik_TarvikDevice_TV0002-if00-port0)\n"))
      << run.err;
  EXPECT_TRUE(has(run.err, "hint: name the one to use with --port PATH")) << run.err;
}

}  // namespace
}  // namespace tarvik::test::tool
