// Every command puts exactly its frame on the line, after purging the receive queue, and
// asks for exactly its reply length.
#include <gtest/gtest.h>

#include "support/driver_log.h"
#include "support/library_fixture.h"
#include "support/request_vectors.h"

namespace tarvik_test {
namespace {

class Requests : public OpenLibraryTest, public ::testing::WithParamInterface<RequestVector> {};

TEST_P(Requests, GoOutWholeAfterAPurgeAndReadTheirReplyLength) {
  const RequestVector& vector = GetParam();
  queueReply(plainReply(vector.replyLength));
  EXPECT_EQ(vector.call(handle), WD_OK);
  EXPECT_EQ(driverTrace(), exchangeTrace(handle, vector.wire, vector.replyLength));
  EXPECT_EQ(texts(), (Texts{"", ""}));
}

INSTANTIATE_TEST_SUITE_P(AllCommands, Requests, ::testing::ValuesIn(requestVectors()), ParamName{});

}  // namespace
}  // namespace tarvik_test
