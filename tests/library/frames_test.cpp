// The tests' own frame builder against known-answer request frames, written out byte for byte
// with their checksums: if the builder were wrong, every reply the tests script would be too.
#include "frames.h"

#include <gtest/gtest.h>

#include "support/request_vectors.h"

namespace tarvik::test {
namespace {

TEST(FrameBuilder, RebuildsEveryKnownAnswerFromItsCodeAndParameters) {
  for (const RequestVector& vector : request_vectors()) {
    if (!vector.known_answer) continue;
    SCOPED_TRACE(vector.name);
    const Bytes& wire = vector.wire;
    ASSERT_GE(wire.size(), 4u);
    EXPECT_EQ(wire[1], wire.size() - 3) << "N counts the command code and the parameters";
    Bytes parameters(wire.begin() + 3, wire.end() - 1);
    EXPECT_EQ(hex(request_frame(wire[2], parameters)), hex(wire));
    // Replies are checksummed by the same rule, with the status byte where the code is.
    EXPECT_EQ(hex(reply_frame(parameters, wire[2])), hex(wire));
  }
}

TEST(FrameBuilder, ChecksumStartValueAndResealing) {
  Bytes frame = request_frame(0x02, {});
  EXPECT_EQ(hex(frame), "01 01 02 6C");
  reseal(frame, 0);
  EXPECT_EQ(hex(frame), "01 01 02 6B");
  EXPECT_EQ(hex(plain_reply(5)), hex(reply_frame({0x01, 0x00, 0x00, 0x00})));
}

}  // namespace
}  // namespace tarvik::test
