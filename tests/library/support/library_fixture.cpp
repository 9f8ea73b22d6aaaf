#include "library_fixture.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <thread>

namespace tarvik::test {

std::ostream& operator<<(std::ostream& out, const Texts& texts) {
  return out << "{error \"" << texts.error << "\", info \"" << texts.info << "\"}";
}

Texts texts() {
  char error[WD_MESSAGE_SIZE];
  char info[WD_MESSAGE_SIZE];
  std::memset(error, 'E', sizeof error);
  std::memset(info, 'I', sizeof info);
  EXPECT_EQ(WD_GetErrorInfoMsg(error, info), WD_OK);
  // The copy is always terminated within the buffer; std::string stops at that NUL.
  EXPECT_NE(std::memchr(error, 0, sizeof error), nullptr);
  EXPECT_NE(std::memchr(info, 0, sizeof info), nullptr);
  auto text = [](const char* buffer) { return std::string(buffer, std::find(buffer, buffer + WD_MESSAGE_SIZE, '\0')); };
  return {text(error), text(info)};
}

WD_HANDLE other_handle(WD_HANDLE handle) {
  return reinterpret_cast<WD_HANDLE>(reinterpret_cast<uintptr_t>(handle) ^ 0x5A5A0);
}

void leave_texts_of_an_earlier_failure(WD_HANDLE handle) {
  queue_reply({0x01});
  int32_t temperature = 0, tickle = 0, extra = 0;
  ASSERT_EQ(WD_GetTempTickle(handle, &temperature, &tickle, &extra), WD_ERR_READ);
  ASSERT_EQ(texts(), (Texts{"WD Read Count Fail - RxCount = 1", "Bytes read should be = 8"}));
  // A short reply makes the next exchange wait for the line to fall quiet first. Another
  // thread's call, which leaves this thread's texts alone, takes that wait.
  std::thread([handle] {
    queue_reply(reply_frame({0x19, 0x01, 0x12, 0x34}));
    int32_t degrees = 0, tickled = 0, since = 0;
    EXPECT_EQ(WD_GetTempTickle(handle, &degrees, &tickled, &since), WD_OK);
  }).join();
}

void ClosedLibraryTest::SetUp() {
  fake_d2xx_reset();
  // An open over whatever an earlier test left open closes that first; closing this one
  // then leaves the library with no connection.
  WD_HANDLE opened = nullptr;
  ASSERT_EQ(WD_Open(&opened), WD_OK);
  ASSERT_EQ(WD_Close(opened), WD_OK);
  fake_d2xx_reset();
}

void OpenLibraryTest::SetUp() {
  ClosedLibraryTest::SetUp();
  if (HasFatalFailure()) return;
  ASSERT_EQ(WD_Open(&handle_), WD_OK);
  ASSERT_EQ(reinterpret_cast<uintptr_t>(handle_), fake_d2xx_open_handle());
  fake_d2xx_clear_log();
}

}  // namespace tarvik::test
