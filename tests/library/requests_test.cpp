// Every command puts exactly its frame on the line, after purging the receive queue, and
// asks for exactly its reply length.
#include <gtest/gtest.h>

#include "support/driver_log.h"
#include "support/library_fixture.h"
#include "support/request_vectors.h"

namespace tarvik::test {
namespace {

class Requests : public OpenLibraryTest, public ::testing::WithParamInterface<RequestVector> {};

TEST_P(Requests, GoOutWholeAfterAPurgeAndReadTheirReplyLength) {
  const RequestVector& vector = GetParam();
  queue_reply(plain_reply(vector.reply_length));
  EXPECT_EQ(vector.call(handle_), WD_OK);
  EXPECT_EQ(driver_trace(), exchange_trace(handle_, vector.wire, vector.reply_length));
  EXPECT_EQ(texts(), (Texts{"", ""}));
}

// Parameter bytes a command does not set are 0 even when the request before it was longer
// and left other bytes there.
TEST_P(Requests, AreTheSameAfterALongerRequest) {
  const RequestVector& vector = GetParam();
  const uint8_t ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  queue_reply(plain_reply(33));
  ASSERT_EQ(WD_SetIpAddresses(handle_, 0xFF, ones, ones, ones, 0), WD_OK);
  fake_d2xx_clear_log();

  queue_reply(plain_reply(vector.reply_length));
  EXPECT_EQ(vector.call(handle_), WD_OK);
  EXPECT_EQ(driver_trace(), exchange_trace(handle_, vector.wire, vector.reply_length));
}

INSTANTIATE_TEST_SUITE_P(AllCommands, Requests, ::testing::ValuesIn(request_vectors()), ParamName{});

}  // namespace
}  // namespace tarvik::test
