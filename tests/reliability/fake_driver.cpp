#include "fake_driver.h"

#include "board_commands.h"
#include "d2xx_api.h"

namespace reliability {

std::vector<uint32_t> driverFailures() {
  std::vector<uint32_t> statuses;
  for (uint32_t s = 1; s <= 18; ++s) statuses.push_back(s);
  statuses.push_back(0x12345678u);
  statuses.push_back(0xFFFFFFFFu);
  return statuses;
}

std::vector<FakeD2xxCall> driverLog() {
  std::vector<FakeD2xxCall> log(fake_d2xx_call_count());
  for (uint32_t i = 0; i < log.size(); ++i) fake_d2xx_get_call(i, &log[i]);
  return log;
}

std::vector<uint32_t> callsIn(const std::vector<FakeD2xxCall>& log) {
  std::vector<uint32_t> calls;
  for (const FakeD2xxCall& record : log) calls.push_back(record.call);
  return calls;
}

std::string describe(const std::vector<uint32_t>& calls) {
  std::string text;
  for (uint32_t call : calls) text += std::string(text.empty() ? "" : " ") + fake_d2xx_call_name(call);
  return text;
}

void FakeDriverTest::SetUp() {
  fake_d2xx_reset();
  // The library's state lives for the whole process; a healthy open and close puts it back
  // to "not open" whatever the previous test left.
  WD_HANDLE handle = nullptr;
  ASSERT_EQ(WD_Open(&handle), WD_OK);
  ASSERT_EQ(WD_Close(handle), WD_OK);
  fake_d2xx_reset();
}

WD_HANDLE FakeDriverTest::openHealthy() {
  WD_HANDLE handle = nullptr;
  EXPECT_EQ(WD_Open(&handle), WD_OK);
  fake_d2xx_clear_log();
  return handle;
}

Texts FakeDriverTest::texts() {
  char error[WD_MESSAGE_SIZE];
  char info[WD_MESSAGE_SIZE];
  EXPECT_EQ(WD_GetErrorInfoMsg(error, info), WD_OK);
  return {error, info};
}

void FakeDriverTest::releaseBridge() {
  for (uint32_t call = 0; call < FAKE_D2XX_CALL_COUNT; ++call) fake_d2xx_set_status(call, FT_OK);
  if (fake_d2xx_open_handle() != 0) FT_Close(reinterpret_cast<FT_HANDLE>(fake_d2xx_open_handle()));
}

void FakeDriverTest::expectHealthyCommand(WD_HANDLE handle) {
  const std::vector<uint8_t> reply = validReply(5);
  fake_d2xx_queue_reply(reply.data(), static_cast<uint32_t>(reply.size()));
  int32_t temperature = 0, tickle = 0, extra = 0;
  EXPECT_EQ(WD_GetTempTickle(handle, &temperature, &tickle, &extra), WD_OK) << "the next command fails";
}

}  // namespace reliability
