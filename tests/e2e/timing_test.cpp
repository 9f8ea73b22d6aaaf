// Behaviour in real time through the whole stack: the read time-out of a silent board, the line
// time of a paced one, and a board that vanishes mid-run. Kept apart from the other tests so
// that they can be left out of runs that slow the test process down (valgrind).
#include <signal.h>

#include <future>

#include "open_board.h"

namespace tarvik::test::e2e {
namespace {

TEST(EndToEndTiming, SilentBoardTimesOutAfterTheReadTimeOut) {
  OpenBoard board({"--fault", "silent"});
  ASSERT_EQ(board.status, WD_OK) << error_text();
  WD_STATUS status = WD_OK;
  auto took = timed([&] { status = read_temperature(board.handle); });
  EXPECT_EQ(status, WD_ERR_READ);
  EXPECT_GE(took.count(), 700);
  EXPECT_LE(took.count(), 1100);
}

TEST(EndToEndTiming, PacedBoardTakesTheLineTimeOfItsReply) {
  OpenBoard board({"--pace"});
  ASSERT_EQ(board.status, WD_OK) << error_text();
  std::int32_t flagsA = 0, b = 0, w = 0, s = 0, flagsB = 0;
  WD_STATUS status = WD_ERR_READ;
  // 4 request and 64 reply bytes at 18468 baud, 10 bits each: 36.8 ms on the wire.
  auto took = timed([&] { status = WD_GetDeviceInfo(board.handle, &flagsA, &b, &w, &s, &flagsB); });
  EXPECT_EQ(status, WD_OK) << error_text();
  EXPECT_GE(took.count(), 36);
  EXPECT_LT(took.count(), 700);
}

TEST(EndToEndTiming, KilledBoardGivesAnErrorAndANewBoardOpens) {
  OpenBoard board;
  ASSERT_EQ(board.status, WD_OK) << error_text();
  ASSERT_EQ(read_temperature(board.handle), WD_OK);

  board.sim.stop(SIGKILL);
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    WD_STATUS status = WD_OK;
    // One exchange is at most the write time-out plus the read time-out.
    auto took = timed([&] { status = read_temperature(board.handle); });
    EXPECT_TRUE(status == WD_ERR_READ || status == WD_ERR_WRITE) << status << ": " << error_text();
    EXPECT_LT(took.count(), 1600);
  }
  WD_Close(board.handle);
  board.status = -1;

  tarvik::test::SimProcess second({});
  point_provider_at(second.path());
  WD_HANDLE handle = nullptr;
  ASSERT_EQ(WD_Open(&handle), WD_OK) << error_text();
  EXPECT_EQ(read_temperature(handle), WD_OK) << error_text();
  EXPECT_EQ(WD_Close(handle), WD_OK);
}

TEST(EndToEndTiming, BoardKilledDuringAnExchangeEndsTheCallWithAReadError) {
  OpenBoard board({"--fault", "silent", "--log"});
  ASSERT_EQ(board.status, WD_OK) << error_text();
  auto start = std::chrono::steady_clock::now();
  auto call = std::async(std::launch::async, [&] { return read_temperature(board.handle); });
  ASSERT_TRUE(board.sim.wait_for_log("rx 01 01 02 6C"));  // the request is with the board
  board.sim.stop(SIGKILL);
  ASSERT_EQ(call.wait_for(std::chrono::milliseconds(1600)), std::future_status::ready);
  EXPECT_EQ(call.get(), WD_ERR_READ) << error_text();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1600));
}

}  // namespace
}  // namespace tarvik::test::e2e
