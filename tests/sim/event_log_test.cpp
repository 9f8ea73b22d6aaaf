// The event file's lines, on a board whose clock the test steps: what a watcher of the board
// sees without talking to it.
#include "server/event_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/board.h"
#include "request.h"

namespace tarvik::sim {
namespace {

using namespace std::chrono_literals;
using test::parsed;
using test::request;

class EventLogTest : public ::testing::Test {
 protected:
  ~EventLogTest() override { std::filesystem::remove(path_); }

  // Answers one request as the server does: the firings before it, the request, then its effect.
  void send(const Bytes& code_and_params) {
    const Bytes reply = board_.answer(parsed(request(code_and_params)));
    events_.note_changes(board_.state(), reply[2] == kStatusOk ? code_and_params[0] : -1);
  }
  void settle() {
    board_.catch_up(clock_.now());
    events_.note_changes(board_.state());
  }
  // The lines without their timestamps.
  std::vector<std::string> lines() const {
    std::vector<std::string> found;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) found.push_back(line.substr(line.find(' ') + 1));
    return found;
  }

  std::filesystem::path path_ = std::filesystem::temp_directory_path() / ("sim-events-" + std::to_string(::getpid()));
  ManualClock clock_;
  Board board_{clock_, NvSettings{}};
  EventLog events_{path_.string()};
};

TEST_F(EventLogTest, ArmingFiringAndDisarmingInTheOrderTheyHappen) {
  events_.remember(board_.state());
  send({0x04, 0x00, 0x02, 0x00, 0x01, 0x00});  // time-out 2 s, re-arm 1 s
  send({0x07, 0x01});
  EXPECT_EQ(board_.next_firing(), clock_.now() + 2s);
  clock_.advance(2500ms);
  settle();
  clock_.advance(3s);  // the second firing comes a re-arm time and a time-out after the first
  send({0x02});
  send({0x07, 0x00});
  EXPECT_EQ(board_.next_firing(), std::nullopt);
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"request code=0x04", "request code=0x07", "armed timeout=2s rearm=1s pc-reset=on",
                                      "fired reset-count=1 pc-reset=on", "fired reset-count=2 pc-reset=on",
                                      "request code=0x02", "request code=0x07", "disarmed"}));
}

TEST_F(EventLogTest, ARequestTheBoardRefusesIsNoRequestLine) {
  events_.remember(board_.state());
  send({0x7F});  // unknown command: answered 0xF1
  send({0x07});  // 0x07 without its parameter byte: answered 0xF1
  EXPECT_EQ(lines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarvik::sim
