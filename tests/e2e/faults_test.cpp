// Each fault of the simulated line gives the library's status for it, and the connection goes on.
#include "open_board.h"

namespace tarvik::test::e2e {
namespace {

struct FaultCase {
  const char* mode;
  WD_STATUS status;
};

TEST(EndToEndFaults, EachFaultGivesItsStatus) {
  const FaultCase cases[] = {
      {"silent", WD_ERR_READ},
      {"short", WD_ERR_READ},
      {"bad-checksum", WD_ERR_REPLY_CHECKSUM},
      {"unknown-command", WD_ERR_BAD_COMMAND},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.mode);
    OpenBoard board({"--fault", c.mode});
    ASSERT_EQ(board.status, WD_OK) << error_text();
    EXPECT_EQ(read_temperature(board.handle), c.status) << error_text();
  }
}

TEST(EndToEndFaults, ConnectionRecoversAfterAFaultedExchange) {
  OpenBoard board({"--fault", "bad-checksum", "--fault-every", "2"});
  ASSERT_EQ(board.status, WD_OK) << error_text();
  EXPECT_EQ(read_temperature(board.handle), WD_OK);
  EXPECT_EQ(read_temperature(board.handle), WD_ERR_REPLY_CHECKSUM);
  EXPECT_EQ(read_temperature(board.handle), WD_OK) << error_text();
}

// Every reply comes with bytes after it; each call reads only its own reply, and the next call's
// purge drops the rest before its request goes out, however soon it follows.
TEST(EndToEndFaults, BytesAfterEachReplyAreDroppedByTheNextExchange) {
  for (const bool paced : {false, true}) {
    SCOPED_TRACE(paced ? "paced" : "unpaced");
    std::vector<std::string> options{"--fault", "late-bytes"};
    if (paced) options.push_back("--pace");
    OpenBoard board(options);
    ASSERT_EQ(board.status, WD_OK) << error_text();
    ASSERT_EQ(WD_SetWdogTimes(board.handle, 0x1234, 0x0056, 0), WD_OK) << error_text();
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(round);
      std::int32_t t1 = 0, t2 = 0, t3 = 0, t4 = 0;
      ASSERT_EQ(WD_GetWdogTimes(board.handle, &t1, &t2, &t3, &t4), WD_OK) << error_text();
      EXPECT_EQ(t1, 0x1234);
      EXPECT_EQ(t2, 0x0056);
      std::int32_t flagsA = 0, infoByte = 0, infoWord = 0, info_signed = 0, flagsB = 0;
      ASSERT_EQ(WD_GetDeviceInfo(board.handle, &flagsA, &infoByte, &infoWord, &info_signed, &flagsB), WD_OK)
          << error_text();
      EXPECT_EQ(infoWord, 1234);
      ASSERT_EQ(read_temperature(board.handle), WD_OK) << error_text();
    }
  }
}

}  // namespace
}  // namespace tarvik::test::e2e
