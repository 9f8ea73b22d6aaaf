// The tarvik-boardsim program on a real pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "model/board_state.h"
#include "model/frame.h"
#include "request.h"
#include "sim_process.h"

namespace tarvik::sim {
namespace {

namespace fs = std::filesystem;
using test::be16;
using test::request;
using test::SimProcess;

// Opens the far end, sends `bytes`, reads up to `replyLength` bytes within two seconds, closes.
Bytes exchange(const std::string& path, const Bytes& bytes, std::size_t replyLength) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return {};
  Bytes reply;
  if (::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (reply.size() < replyLength) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      std::uint8_t chunk[128];
      ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, replyLength - reply.size()));
      if (n <= 0) break;
      reply.insert(reply.end(), chunk, chunk + n);
    }
  }
  ::close(fd);
  return reply;
}

class BoardsimProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tarvik-boardsim-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
};

TEST_F(BoardsimProgram, ServesManySessionsAndRemovesItsLinkOnSigterm) {
  const std::string link = (dir / "board").string();
  SimProcess sim({"--link", link});
  EXPECT_EQ(fs::read_symlink(link).string(), sim.path());

  const Bytes temp = request({0x02});
  for (int session = 0; session < 30; ++session) {
    SCOPED_TRACE(session);
    Bytes reply = exchange(link, temp, 8);
    ASSERT_EQ(reply.size(), 8u);
    EXPECT_EQ(reply[1], 5);
    EXPECT_TRUE(hasValidChecksum(reply));
  }
  // Garbage in front of a request costs nothing; a bad checksum gets F0.
  Bytes garbage{0xFF, 0x01, 0x00, 0x01, 0x12, 0x99};
  garbage.insert(garbage.end(), temp.begin(), temp.end());
  EXPECT_EQ(exchange(sim.path(), garbage, 8).size(), 8u);
  EXPECT_EQ(exchange(sim.path(), Bytes{0x01, 0x01, 0x02, 0x6D}, 4), makeErrorReply(kStatusBadChecksum));

  int status = sim.stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(fs::is_symlink(link));
}

TEST_F(BoardsimProgram, LinkReplacesAnOldLinkButNeverAnotherFile) {
  const std::string link = (dir / "board").string();
  fs::create_symlink(dir / "gone", link);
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
  const std::string state = (dir / "board.json").string();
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

TEST_F(BoardsimProgram, CorruptStateFileStartsFromDefaults) {
  const std::string state = (dir / "board.json").string();
  std::ofstream(state) << "{ not json";
  SimProcess sim({"--state", state});
  Bytes reply = exchange(sim.path(), request({0x82, 0x00, 0x00, 0x00}), 6);
  ASSERT_EQ(reply.size(), 6u);
  EXPECT_EQ(be16(reply[3], reply[4]), NvSettings{}.udpPort);
  EXPECT_NE(sim.drainStderr().find(state), std::string::npos);
}

TEST_F(BoardsimProgram, RefusesAnUnknownFaultMode) {
  EXPECT_THROW(SimProcess({"--fault", "sometimes"}), std::runtime_error);
}

}  // namespace
}  // namespace tarvik::sim
