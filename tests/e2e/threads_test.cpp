// A watchdog host's usual pair of threads against a board at the line's real speed: one keeps
// tickling, the other reads the board's status. Every call that succeeds carries its own
// command's answer, and no reply is cut or mixed into another's checksum.
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "open_board.h"

namespace tarvik::test::e2e {
namespace {

using std::chrono::steady_clock;

constexpr auto kRunTime = std::chrono::seconds(3);

struct Tally {
  int good = 0;
  int wrong = 0;
  std::map<WD_STATUS, int> failures;
  void count(WD_STATUS status, bool right) {
    if (status != WD_OK)
      ++failures[status];
    else if (right)
      ++good;
    else
      ++wrong;
  }
};

// The simulated board's defaults: see sim/README.md.
void read_status_round(WD_HANDLE handle, Tally& tally) {
  std::int32_t count = -1;
  WD_STATUS status = WD_GetResetCount(handle, 0, &count);
  tally.count(status, count == 0);
  std::int32_t pulse = -1;
  status = WD_GetSetNvRelayPulse(handle, 0, 0, &pulse);
  tally.count(status, pulse == 5);
  std::int32_t t1 = 0, t2 = 0, t3 = -1, t4 = -1;
  status = WD_GetWdogTimes(handle, &t1, &t2, &t3, &t4);
  tally.count(status, t1 == 60 && t2 == 30 && t3 == 0 && t4 >= 0 && t4 < 60);  // t4: seconds the board is up
  std::int32_t flagsA = 0, infoByte = 0, infoWord = 0, infoSignedWord = 0, flagsB = 0;
  status = WD_GetDeviceInfo(handle, &flagsA, &infoByte, &infoWord, &infoSignedWord, &flagsB);
  tally.count(status, infoByte == 5 && infoWord == 1234 && infoSignedWord == -200);
}

TEST(EndToEndThreads, TickleAndStatusThreadsEachGetTheirOwnAnswers) {
  OpenBoard board({"--pace"});
  ASSERT_EQ(board.status, WD_OK) << error_text();
  const auto end = steady_clock::now() + kRunTime;

  Tally tickles, reads;
  std::thread tickler([&] {
    while (steady_clock::now() < end) {
      std::int32_t temperature = 0, tickle = -1, since = -1;
      const WD_STATUS status = WD_GetTempTickle(board.handle, &temperature, &tickle, &since);
      tickles.count(status, temperature >= 28 && temperature <= 32 && (tickle == 0 || tickle == 1) && since >= 0);
    }
  });
  std::thread reader([&] {
    while (steady_clock::now() < end) read_status_round(board.handle, reads);
  });
  tickler.join();
  reader.join();

  for (const Tally* tally : {&tickles, &reads}) {
    SCOPED_TRACE(tally == &tickles ? "tickle thread" : "status thread");
    EXPECT_GT(tally->good, 10);
    EXPECT_EQ(tally->wrong, 0);
    EXPECT_EQ(tally->failures, (std::map<WD_STATUS, int>{}));
  }
}

}  // namespace
}  // namespace tarvik::test::e2e
