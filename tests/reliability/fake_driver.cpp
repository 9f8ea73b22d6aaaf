/*
 * Gives the fault tests their statuses, replies and call log, and brings library and fake back to
 * a working state. The fake's state is shared, so a test opens first, then arms its fault, and
 * releases the bridge when done.
 */
#include "fake_driver.h"

#include "d2xx_api.h"

namespace tarvik::test::reliability {

// Starts at 1 because 0 is FT_OK; 20 values in all.
std::vector<uint32_t> driver_failures() {
  std::vector<uint32_t> statuses;
  for (uint32_t s = 1; s <= 18; ++s) statuses.push_back(s);
  statuses.push_back(0x12345678u);
  statuses.push_back(0xFFFFFFFFu);
  return statuses;
}

// R counts the status byte: R = 5 gives 4 data bytes in an 8-byte frame. R must be at least 1, or
// the subtraction wraps to a huge size.
tarvik::test::Bytes valid_reply(uint8_t reply_length, uint8_t data_fill) {
  return tarvik::test::reply_frame(tarvik::test::Bytes(reply_length - 1u, data_fill));
}

std::vector<uint32_t> logged_calls() {
  std::vector<uint32_t> calls;
  for (const FakeD2xxCall& record : tarvik::test::driver_calls()) calls.push_back(record.call);
  return calls;
}

std::string describe(const std::vector<uint32_t>& calls) {
  std::string text;
  for (uint32_t driver_call : calls) text += std::string(text.empty() ? "" : " ") + fake_d2xx_call_name(driver_call);
  return text;
}

WD_HANDLE FakeDriverTest::open_healthy() {
  WD_HANDLE handle = nullptr;
  EXPECT_EQ(WD_Open(&handle), WD_OK);
  fake_d2xx_clear_log();
  return handle;
}

void FakeDriverTest::release_bridge() {
  // Statuses go back to FT_OK first, so that a lasting fault cannot refuse the close below.
  for (uint32_t driver_call = 0; driver_call < FAKE_D2XX_CALL_COUNT; ++driver_call)
    fake_d2xx_set_status(driver_call, FT_OK);
  if (fake_d2xx_open_handle() != 0) FT_Close(reinterpret_cast<FT_HANDLE>(fake_d2xx_open_handle()));
}

void FakeDriverTest::expect_healthy_command(WD_HANDLE handle) {
  // 5 is the R of WD_GetTempTickle.
  queue_reply(valid_reply(5));
  int32_t temperature = 0, tickle = 0, extra = 0;
  EXPECT_EQ(WD_GetTempTickle(handle, &temperature, &tickle, &extra), WD_OK) << "the next command fails";
}

}  // namespace tarvik::test::reliability
