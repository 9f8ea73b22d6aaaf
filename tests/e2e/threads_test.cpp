// A watchdog host's usual pair of threads against a board at the line's real speed: one keeps
// tickling, the other reads the board's status. Every call carries its own command's answer,
// no reply is cut or mixed into another's checksum, and the status thread, queued behind the
// tickle under way, never waits for more than that one call. Each thread makes a set number of
// calls, so what is judged is their outcome, not how many fit in a time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "open_board.h"

namespace tarvik::test::e2e {
namespace {

using std::chrono::steady_clock;

constexpr int kStatusRounds = 10;
constexpr int kLeastTickles = 20;
// A call's worst case, the write and the read time-out: a status call waits for at most the
// tickle under way and makes its own.
constexpr auto kWorstCall = std::chrono::milliseconds(1500);
constexpr auto kStatusCallBound = 2 * kWorstCall;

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

// One call, with the time it took kept if it is the longest yet.
template <typename Call>
WD_STATUS timed_call(steady_clock::duration& longest, Call&& call) {
  const auto start = steady_clock::now();
  const WD_STATUS status = call();
  longest = std::max(longest, steady_clock::now() - start);
  return status;
}

// The simulated board's defaults: see sim/README.md.
void read_status_round(WD_HANDLE handle, Tally& tally, steady_clock::duration& longest) {
  std::int32_t count = -1;
  WD_STATUS status = timed_call(longest, [&] { return WD_GetResetCount(handle, 0, &count); });
  tally.count(status, count == 0);
  std::int32_t pulse = -1;
  status = timed_call(longest, [&] { return WD_GetSetNvRelayPulse(handle, 0, 0, &pulse); });
  tally.count(status, pulse == 5);
  std::int32_t t1 = 0, t2 = 0, t3 = -1, t4 = -1;
  status = timed_call(longest, [&] { return WD_GetWdogTimes(handle, &t1, &t2, &t3, &t4); });
  tally.count(status, t1 == 60 && t2 == 30 && t3 == 0 && t4 >= 0 && t4 < 60);  // t4: seconds the board is up
  std::int32_t flagsA = 0, infoByte = 0, infoWord = 0, infoSignedWord = 0, flagsB = 0;
  status = timed_call(
      longest, [&] { return WD_GetDeviceInfo(handle, &flagsA, &infoByte, &infoWord, &infoSignedWord, &flagsB); });
  tally.count(status, infoByte == 5 && infoWord == 1234 && infoSignedWord == -200);
}

TEST(EndToEndThreads, TickleAndStatusThreadsEachGetTheirOwnAnswers) {
  OpenBoard board({"--pace"});
  ASSERT_EQ(board.status, WD_OK) << error_text();

  Tally tickles, reads;
  std::atomic<bool> reading{true};
  steady_clock::duration longest_status_call{};
  // The tickle thread goes on until the status thread is done, so that every status call
  // finds it calling.
  std::thread tickler([&] {
    for (int call = 0; call < kLeastTickles || reading.load(); ++call) {
      std::int32_t temperature = 0, tickle = -1, since = -1;
      const WD_STATUS status = WD_GetTempTickle(board.handle, &temperature, &tickle, &since);
      tickles.count(status, temperature >= 28 && temperature <= 32 && (tickle == 0 || tickle == 1) && since >= 0);
    }
  });
  std::thread reader([&] {
    for (int round = 0; round < kStatusRounds; ++round) {
      read_status_round(board.handle, reads, longest_status_call);
    }
    reading.store(false);
  });
  tickler.join();
  reader.join();

  EXPECT_GE(tickles.good, kLeastTickles);
  EXPECT_EQ(reads.good, 4 * kStatusRounds);
  for (const Tally* tally : {&tickles, &reads}) {
    SCOPED_TRACE(tally == &tickles ? "tickle thread" : "status thread");
    EXPECT_EQ(tally->wrong, 0);
    EXPECT_EQ(tally->failures, (std::map<WD_STATUS, int>{}));
  }
  EXPECT_LE(longest_status_call, kStatusCallBound)
      << "the longest status call took "
      << std::chrono::duration_cast<std::chrono::milliseconds>(longest_status_call).count() << " ms";
}

}  // namespace
}  // namespace tarvik::test::e2e
