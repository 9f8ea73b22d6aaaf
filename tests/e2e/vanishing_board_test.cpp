// A board that vanishes mid-run gives an error within the time-outs, and a new one can be opened.
#include <signal.h>

#include "open_board.h"

namespace tarvik::e2e {
namespace {

TEST(EndToEndVanishing, KilledBoardGivesAnErrorAndANewBoardOpens) {
  OpenBoard board;
  ASSERT_EQ(board.status, WD_OK) << errorText();
  std::int32_t temperature = 0, tickle = 0, since = 0;
  ASSERT_EQ(WD_GetTempTickle(board.handle, &temperature, &tickle, &since), WD_OK);

  board.sim.stop(SIGKILL);
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    WD_STATUS status = WD_OK;
    // One exchange is at most the write time-out plus the read time-out.
    auto took = timed([&] { status = WD_GetTempTickle(board.handle, &temperature, &tickle, &since); });
    EXPECT_TRUE(status == WD_ERR_READ || status == WD_ERR_WRITE) << status << ": " << errorText();
    EXPECT_LT(took.count(), 1600);
  }
  WD_Close(board.handle);
  board.status = -1;

  sim::test::SimProcess second({});
  pointProviderAt(second.path());
  WD_HANDLE handle = nullptr;
  ASSERT_EQ(WD_Open(&handle), WD_OK) << errorText();
  EXPECT_EQ(WD_GetTempTickle(handle, &temperature, &tickle, &since), WD_OK) << errorText();
  EXPECT_EQ(WD_Close(handle), WD_OK);
}

}  // namespace
}  // namespace tarvik::e2e
