// The tarvik-boardsim program on a real pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "boardsim_process.h"
#include "model/board_state.h"
#include "model/frame.h"
#include "model/state_file.h"
#include "request.h"

namespace tarvik::sim {
namespace {

namespace fs = std::filesystem;
using tarvik::test::SimProcess;
using test::be16;
using test::request;

// Opens the far end, sends `bytes`, reads up to `reply_length` bytes within two seconds, closes.
Bytes exchange(const std::string& path, const Bytes& bytes, std::size_t reply_length) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return {};
  Bytes reply;
  if (::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (reply.size() < reply_length) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      std::uint8_t chunk[128];
      ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, reply_length - reply.size()));
      if (n <= 0) break;
      reply.insert(reply.end(), chunk, chunk + n);
    }
  }
  ::close(fd);
  return reply;
}

struct Finished {
  int exit_code = -1;  // -1 when it did not exit by itself
  std::string out;
  std::string err;
};

std::string read_to_end(int fd) {
  std::string text;
  char chunk[256];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  return text;
}

// Runs the simulator where it is expected to stop by itself, at once.
Finished run_to_exit(const std::vector<std::string>& options) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<std::string> args{TARVIK_BOARDSIM};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, TARVIK_BOARDSIM, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  Finished finished;
  if (rc == 0) {
    finished.out = read_to_end(out[0]);
    finished.err = read_to_end(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) finished.exit_code = WEXITSTATUS(status);
  }
  ::close(out[0]);
  ::close(err[0]);
  return finished;
}

class BoardsimProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tarvik-boardsim-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(BoardsimProgram, ServesManySessionsAndRemovesItsLinkOnSigterm) {
  const std::string link = (dir_ / "board").string();
  SimProcess sim({"--link", link});
  EXPECT_EQ(fs::read_symlink(link).string(), sim.path());

  const Bytes temp = request({0x02});
  for (int session = 0; session < 30; ++session) {
    SCOPED_TRACE(session);
    Bytes reply = exchange(link, temp, 8);
    ASSERT_EQ(reply.size(), 8u);
    EXPECT_EQ(reply[1], 5);
    EXPECT_TRUE(has_valid_checksum(reply));
  }
  // Garbage in front of a request costs nothing; a bad checksum gets F0.
  Bytes garbage{0xFF, 0x01, 0x00, 0x01, 0x12, 0x99};
  garbage.insert(garbage.end(), temp.begin(), temp.end());
  EXPECT_EQ(exchange(sim.path(), garbage, 8).size(), 8u);
  EXPECT_EQ(exchange(sim.path(), Bytes{0x01, 0x01, 0x02, 0x6D}, 4), make_error_reply(kStatusBadChecksum));

  int status = sim.stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(fs::is_symlink(link));
}

TEST_F(BoardsimProgram, LinkReplacesAnOldLinkButNeverAnotherFile) {
  const std::string link = (dir_ / "board").string();
  fs::create_symlink(dir_ / "gone", link);
  {
    SimProcess sim({"--link", link});
    EXPECT_EQ(fs::read_symlink(link).string(), sim.path());
  }
  std::ofstream(link) << "not ours";
  EXPECT_THROW(SimProcess({"--link", link}), std::runtime_error);
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
  std::string kept;
  std::getline(std::ifstream(link), kept);
  EXPECT_EQ(kept, "not ours");
}

TEST_F(BoardsimProgram, KeepsSettingsInItsStateFileAcrossRuns) {
  const std::string state = (dir_ / "board.json").string();
  {
    SimProcess sim({"--state", state});
    Bytes reply = exchange(sim.path(), request({0x82, 0x01, 0x1F, 0x40}), 6);
    ASSERT_EQ(reply.size(), 6u);
  }
  ASSERT_TRUE(fs::exists(state));
  SimProcess again({"--state", state});
  Bytes reply = exchange(again.path(), request({0x82, 0x00, 0x00, 0x00}), 6);
  ASSERT_EQ(reply.size(), 6u);
  EXPECT_EQ(reply[3], 0x1F);
  EXPECT_EQ(reply[4], 0x40);
}

// A link is followed once, at start: the saves land in the target, in its own folder, and the
// link still points at them.
TEST_F(BoardsimProgram, AStateFileLinkIsWrittenThroughToItsTarget) {
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  const fs::path target = elsewhere / "board.json";
  const fs::path link = dir_ / "board.json";
  // Relative, as a user makes one, to a file the first change creates.
  fs::create_symlink(fs::path("elsewhere") / "board.json", link);
  {
    SimProcess sim({"--state", link.string()});
    ASSERT_EQ(exchange(sim.path(), request({0x82, 0x01, 0x1F, 0x40}), 6).size(), 6u);
    ASSERT_EQ(exchange(sim.path(), request({0x0B, 0x07, 0x01}), 5).size(), 5u);  // a second save
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), fs::path("elsewhere") / "board.json");
  std::vector<std::string> beside_link;
  for (const auto& entry : fs::directory_iterator(dir_)) beside_link.push_back(entry.path().filename());
  std::sort(beside_link.begin(), beside_link.end());
  EXPECT_EQ(beside_link, (std::vector<std::string>{"board.json", "elsewhere"})) << "a save was left beside the link";
  const NvSettings kept = load_settings(target.string()).settings;
  EXPECT_EQ(kept.udp_port, 0x1F40);
  EXPECT_EQ(kept.relay_pulse, 7);

  // Through a link in a loop, no file is meant.
  const fs::path loop = dir_ / "loop";
  fs::create_symlink(loop, loop);
  Finished looped = run_to_exit({"--state", loop.string()});
  EXPECT_EQ(looped.exit_code, 1);
  EXPECT_NE(looped.err.find("is a symbolic link in a loop"), std::string::npos) << looped.err;
}

// Serving from the defaults would overwrite such a file at the first change: it stops the
// simulator at start instead, and the file is left as it was.
TEST_F(BoardsimProgram, UnusableStateFileStopsItAtStartAndIsKept) {
  const std::string state = (dir_ / "board.json").string();
  const std::string oversized(kMostStateFileBytes + 1, ' ');
  for (const std::string& content : {std::string("{ not json"), std::string(R"({"format": 1})"), oversized}) {
    SCOPED_TRACE(content.substr(0, 20));
    std::ofstream(state, std::ios::trunc) << content;
    Finished run = run_to_exit({"--state", state});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("tarvik-boardsim: state file " + state), std::string::npos) << run.err;
    EXPECT_EQ(fs::file_size(state), content.size());
  }
}

bool is_exclusive(int fd) {
  int exclusive = -1;
  return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

// A host killed while it held the port exclusively never lifts the mode itself; the simulator
// does once the host has gone, and not while a host still holds the port's lock.
TEST_F(BoardsimProgram, ExclusiveUseEndsWhenTheHostHasGone) {
  SimProcess sim({"--log"});
  // Claimed as the Linux D2XX provider claims a port: the lock, then the exclusive mode.
  int holder = ::open(sim.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(::ioctl(holder, TIOCEXCL, nullptr), 0);
  // Only a privileged process gets past the mode; its coming and going leaves the holder's claim.
  if (int privileged = ::open(sim.path().c_str(), O_RDWR | O_NOCTTY); privileged >= 0) {
    ::close(privileged);
    EXPECT_FALSE(sim.wait_for_log("the last host closed the port", std::chrono::milliseconds(300)));
    EXPECT_TRUE(is_exclusive(holder));
  }
  ::close(holder);  // as a killed host's descriptor is closed: without TIOCNXCL
  ASSERT_TRUE(sim.wait_for_log("the last host closed the port")) << sim.drain_stderr();

  int next = ::open(sim.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(next, 0) << std::strerror(errno);
  EXPECT_FALSE(is_exclusive(next));
  ::close(next);
}

TEST_F(BoardsimProgram, BadOptionsAreUsageErrorsWithExitStatus2) {
  const std::vector<std::string> cases[] = {
      {"--fault", "sometimes"}, {"--fault-every", "0"}, {"--no-such-option"}, {"--state"}, {"extra"},
  };
  for (const auto& options : cases) {
    SCOPED_TRACE(options.front());
    Finished run = run_to_exit(options);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("tarvik-boardsim: ", 0), 0u) << run.err;
  }
  EXPECT_EQ(run_to_exit({"--help"}).exit_code, 0);
}

// Settings that cannot be kept are refused before the board serves, rather than lost at the first
// change.
TEST_F(BoardsimProgram, StatePathThatCannotBeWrittenStopsItAtStart) {
  const std::string cases[] = {dir_.string(), (dir_ / "missing" / "board.json").string()};
  for (const std::string& state : cases) {
    SCOPED_TRACE(state);
    Finished run = run_to_exit({"--state", state});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");  // no path: no host is told to use it
    EXPECT_NE(run.err.find("tarvik-boardsim: --state " + state), std::string::npos) << run.err;
  }
}

// A failed write mid-run (the folder gone, the disk full) must not pass for success: the request
// that made the change gets no reply, and the simulator stops with a message and status 1.
TEST_F(BoardsimProgram, ChangeThatCannotBeKeptGetsNoReplyAndStopsIt) {
  const fs::path folder = dir_ / "kept";
  fs::create_directories(folder);
  SimProcess sim({"--state", (folder / "board.json").string()});
  fs::remove_all(folder);
  EXPECT_EQ(exchange(sim.path(), request({0x82, 0x01, 0x1F, 0x40}), 6), Bytes{});
  EXPECT_TRUE(sim.wait_for_log("tarvik-boardsim: state file not written")) << sim.drain_stderr();
  int status = sim.wait_for_exit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

TEST_F(BoardsimProgram, UnknownKeysOfTheStateFileAreReported) {
  const std::string state = (dir_ / "board.json").string();
  std::ofstream(state) << R"({"format": 1, "temperatureOffset": 0, "relayPulse": 5,
      "usbUserCode": [84, 65, 82, 86, 73, 75, 48, 49], "udpPort": 4000, "etherAllowed": [0, 0, 0, 0, 0, 0, 0, 0],
      "ipAddressSets": [["192.168.1.50", "255.255.255.0", "192.168.1.1"], ["192.168.1.10", "0.0.0.0", "0.0.0.0"]],
      "udpPortt": 5000})";
  SimProcess sim({"--state", state});
  Bytes reply = exchange(sim.path(), request({0x82, 0x00, 0x00, 0x00}), 6);
  ASSERT_EQ(reply.size(), 6u);
  EXPECT_EQ(be16(reply[3], reply[4]), 4000);
  EXPECT_NE(sim.drain_stderr().find("unknown key \"udpPortt\""), std::string::npos);
}

// The man page is written by hand: every option the program takes must have its entry there,
// and every one but --help its place in the synopsis.
TEST_F(BoardsimProgram, ManPageDescribesEveryOption) {
  std::ifstream file(TARVIK_BOARDSIM_MAN_PAGE);
  const std::string man((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(man.empty());
  const std::size_t synopsis_start = man.find(".SH SYNOPSIS");
  ASSERT_NE(synopsis_start, std::string::npos);
  const std::string synopsis = man.substr(synopsis_start, man.find(".SH DESCRIPTION") - synopsis_start);
  const std::string help = run_to_exit({"--help"}).out;
  const std::regex option("--([a-z][a-z-]*)");
  int options = 0;
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it) {
    const std::string name = "\\-\\-" + std::regex_replace((*it)[1].str(), std::regex("-"), "\\-");
    SCOPED_TRACE((*it)[0].str());
    bool described = false;
    for (const char* macro : {"\n.B ", "\n.BI ", "\n.BR \\-h \", \" "}) {
      for (const char* after : {" ", "\n"})
        described = described || man.find(macro + name + after) != std::string::npos;
    }
    EXPECT_TRUE(described);
    if ((*it)[1].str() != "help") {
      const bool in_synopsis = synopsis.find(".RB [ " + name + " ") != std::string::npos ||
                               synopsis.find(".RB [ " + name + "\n") != std::string::npos;
      EXPECT_TRUE(in_synopsis) << "not in the synopsis";
    }
    ++options;
  }
  EXPECT_GE(options, 7);
}

}  // namespace
}  // namespace tarvik::sim
