// WD_GetErrorInfoMsg and WD_GetDllVersion: the bounded copy of both texts, and neither call
// changing the texts it reports.
#include <gtest/gtest.h>

#include <cstring>

#include "support/driver_log.h"
#include "support/library_fixture.h"

namespace tarvik::test {
namespace {

class Messages : public OpenLibraryTest {};

// The expected version is a literal, not WD_DLL_VERSION, so changing the constant alone makes this
// test fail.
TEST_F(Messages, DllVersionIsTheConstantAndLeavesTheTexts) {
  leave_texts_of_an_earlier_failure(handle_);
  uint32_t version = 0;
  EXPECT_EQ(WD_GetDllVersion(&version), WD_OK);
  EXPECT_EQ(version, 0x00010300u);
  EXPECT_EQ(texts(), (Texts{"WD Read Count Fail - RxCount = 1", "Bytes read should be = 8"}));
}

// The error text has 32 characters and the info text 24, so their NULs belong at index 32 and 24,
// and each later byte must keep its fill.
TEST_F(Messages, CopyStopsAfterTheNulAndLeavesTheTextsForTheNextCaller) {
  leave_texts_of_an_earlier_failure(handle_);
  const std::string error = "WD Read Count Fail - RxCount = 1";
  const std::string info = "Bytes read should be = 8";
  // The second round must read the same texts as the first, which shows that reporting them does
  // not clear them.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Twice the documented size, so a copy that runs past WD_MESSAGE_SIZE still lands in memory
    // the test owns and checks. The elements are uint8_t because a signed char holding 0xAA would
    // compare as -86 and never equal the fill.
    uint8_t errorText[2 * WD_MESSAGE_SIZE];
    uint8_t infoText[2 * WD_MESSAGE_SIZE];
    std::memset(errorText, 0xAA, sizeof errorText);
    std::memset(infoText, 0xBB, sizeof infoText);
    EXPECT_EQ(WD_GetErrorInfoMsg(reinterpret_cast<char*>(errorText), reinterpret_cast<char*>(infoText)), WD_OK);

    EXPECT_EQ(std::string(reinterpret_cast<char*>(errorText)), error);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(infoText)), info);
    for (size_t i = error.size() + 1; i < sizeof errorText; ++i) ASSERT_EQ(errorText[i], 0xAA) << "error byte " << i;
    for (size_t i = info.size() + 1; i < sizeof infoText; ++i) ASSERT_EQ(infoText[i], 0xBB) << "info byte " << i;
  }
}

TEST_F(Messages, EmptyTextsCopyOneNulEach) {
  // Four zero parameters plus the status byte make the reply length of 5. The command succeeds,
  // and that leaves both texts empty.
  queue_reply(reply_frame({0x00, 0x00, 0x00, 0x00}));
  int32_t temperature = 0, tickle = 0, extra = 0;
  ASSERT_EQ(WD_GetTempTickle(handle_, &temperature, &tickle, &extra), WD_OK);
  char errorText[8], infoText[8];
  std::memset(errorText, 'x', sizeof errorText);
  std::memset(infoText, 'y', sizeof infoText);
  EXPECT_EQ(WD_GetErrorInfoMsg(errorText, infoText), WD_OK);
  // The explicit length 8 is needed because a std::string built from a bare pointer would stop at
  // the leading NUL. The literal is that NUL and seven fill bytes.
  EXPECT_EQ(std::string(errorText, sizeof errorText), std::string("\0xxxxxxx", 8));
  EXPECT_EQ(std::string(infoText, sizeof infoText), std::string("\0yyyyyyy", 8));
}

// Pins the copy order: the info text goes in second and overwrites the error text. It is the
// shorter one, so only its own NUL keeps the tail of the error text out of the string.
TEST_F(Messages, OneBufferForBothEndsWithTheInfoText) {
  leave_texts_of_an_earlier_failure(handle_);
  char both[WD_MESSAGE_SIZE];
  EXPECT_EQ(WD_GetErrorInfoMsg(both, both), WD_OK);
  EXPECT_STREQ(both, "Bytes read should be = 8");
}

TEST_F(Messages, NullBuffersAreRefusedWithNothingWrittenAndTheTextsKept) {
  leave_texts_of_an_earlier_failure(handle_);
  char buffer[WD_MESSAGE_SIZE];
  std::memset(buffer, 'z', sizeof buffer);
  const std::string untouched(buffer, sizeof buffer);

  // The valid buffer must stay untouched whichever side is null, so both pointers have to be
  // checked before either text is copied.
  EXPECT_EQ(WD_GetErrorInfoMsg(nullptr, buffer), WD_ERR_NULL_POINTER);
  EXPECT_EQ(std::string(buffer, sizeof buffer), untouched);
  EXPECT_EQ(WD_GetErrorInfoMsg(buffer, nullptr), WD_ERR_NULL_POINTER);
  EXPECT_EQ(std::string(buffer, sizeof buffer), untouched);
  EXPECT_EQ(WD_GetErrorInfoMsg(nullptr, nullptr), WD_ERR_NULL_POINTER);
  EXPECT_EQ(WD_GetDllVersion(nullptr), WD_ERR_NULL_POINTER);

  // Unlike a board command, which reports a null argument in the texts, these calls signal it by
  // status alone.
  EXPECT_EQ(texts(), (Texts{"WD Read Count Fail - RxCount = 1", "Bytes read should be = 8"}));
}

// The test does not clear the log itself, so it relies on starting with an empty one.
TEST_F(Messages, NeitherCallReachesTheDriver) {
  char errorText[WD_MESSAGE_SIZE], infoText[WD_MESSAGE_SIZE];
  uint32_t version = 0;
  EXPECT_EQ(WD_GetErrorInfoMsg(errorText, infoText), WD_OK);
  EXPECT_EQ(WD_GetDllVersion(&version), WD_OK);
  EXPECT_EQ(driver_trace(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarvik::test
