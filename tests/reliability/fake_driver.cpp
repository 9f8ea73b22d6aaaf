#include "fake_driver.h"

#include "d2xx_api.h"

namespace reliability {

std::vector<uint32_t> driverFailures() {
  std::vector<uint32_t> statuses;
  for (uint32_t s = 1; s <= 18; ++s) statuses.push_back(s);
  statuses.push_back(0x12345678u);
  statuses.push_back(0xFFFFFFFFu);
  return statuses;
}

tarvik_test::Bytes validReply(uint8_t replyLength, uint8_t dataFill) {
  return tarvik_test::replyFrame(tarvik_test::Bytes(replyLength - 1u, dataFill));
}

std::vector<uint32_t> loggedCalls() {
  std::vector<uint32_t> calls;
  for (const FakeD2xxCall& record : tarvik_test::driverCalls()) calls.push_back(record.call);
  return calls;
}

std::string describe(const std::vector<uint32_t>& calls) {
  std::string text;
  for (uint32_t call : calls) text += std::string(text.empty() ? "" : " ") + fake_d2xx_call_name(call);
  return text;
}

WD_HANDLE FakeDriverTest::openHealthy() {
  WD_HANDLE handle = nullptr;
  EXPECT_EQ(WD_Open(&handle), WD_OK);
  fake_d2xx_clear_log();
  return handle;
}

void FakeDriverTest::releaseBridge() {
  for (uint32_t call = 0; call < FAKE_D2XX_CALL_COUNT; ++call) fake_d2xx_set_status(call, FT_OK);
  if (fake_d2xx_open_handle() != 0) FT_Close(reinterpret_cast<FT_HANDLE>(fake_d2xx_open_handle()));
}

void FakeDriverTest::expectHealthyCommand(WD_HANDLE handle) {
  queueReply(validReply(5));
  int32_t temperature = 0, tickle = 0, extra = 0;
  EXPECT_EQ(WD_GetTempTickle(handle, &temperature, &tickle, &extra), WD_OK) << "the next command fails";
}

}  // namespace reliability
