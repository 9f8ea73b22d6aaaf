// The parser finds the host's requests among garbage, truncated frames and bad checksums, and is
// never left waiting for ever.
#include "model/frame_parser.h"

#include <gtest/gtest.h>

#include <random>

#include "request.h"

namespace tarvik::sim {
namespace {

using test::request;

// Feeds byte sequences to the parser and compares the frames it hands out, in order, with those
// expected. A table of cases goes through run(), which plays the steps, drains the parser after
// each one and ends with a quiet line. A separate test feeds the parser directly, to see it wait
// in the middle of a decision that run() would settle by its final quiet. The last test replaces
// hand-picked garbage with seeded random bytes.
const Bytes kTemp = request({0x02});                                   // 01 01 02 6C
const Bytes kEnable = request({0x07, 0x01});                           // 01 02 07 01 9E
const Bytes kPowerOn = request({0x03, 0x01, 0x02, 0x03, 0x04, 0x01});  // 9 bytes
// Equal to kEnable but for the checksum, which is one too low.
const Bytes kBadEnable{0x01, 0x02, 0x07, 0x01, 0x9D};

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One read from the line. With quiet_after set, the parser is also told that the line fell silent,
// which makes it settle whatever it still holds.
struct Step {
  Bytes bytes;
  bool quiet_after = false;
};

// A frame with a bad checksum is still handed out, marked false, so that it can be answered;
// garbage is dropped and does not appear here.
struct Expected {
  Bytes bytes;
  bool checksum_ok;
};

struct Case {
  const char* what;
  std::vector<Step> steps;
  std::vector<Expected> frames;
};

// Feeds each step, collecting frames after it; ends with a quiet line, after which nothing may
// be left waiting.
std::vector<Expected> run(FrameParser& parser, const std::vector<Step>& steps) {
  std::vector<Expected> out;
  // Draining until next() has nothing more matters because one read can complete several frames.
  // Doing it after each step also shows up a frame handed out too early, as an extra entry.
  auto collect = [&] {
    while (auto frame = parser.next()) out.push_back({frame->bytes, frame->checksum_ok});
  };
  for (const Step& step : steps) {
    parser.feed(step.bytes);
    collect();
    if (step.quiet_after) {
      parser.line_quiet();
      collect();
    }
  }
  parser.line_quiet();
  collect();
  return out;
}

// No step is marked quiet, so the parser has to keep the partial frame from one feed to the next.
std::vector<Step> byte_by_byte(const Bytes& bytes) {
  std::vector<Step> steps;
  for (std::uint8_t b : bytes) steps.push_back({{b}});
  return steps;
}

// A frame takes N + 3 bytes, and the false starts are chosen by that. 01 04 AA with kTemp behind
// it is exactly 7 bytes, so the outer frame is complete, fails its checksum and gives way to the
// good one inside. 01 12 99 claims 21 bytes but only 8 come, so kEnable has to be found inside an
// unfinished frame.
const Case kCases[] = {
    {"one frame", {{kTemp}}, {{kTemp, true}}},
    {"two frames in one read", {{concat({kTemp, kEnable})}}, {{kTemp, true}, {kEnable, true}}},
    {"a frame a byte at a time", byte_by_byte(kPowerOn), {{kPowerOn, true}}},
    {"garbage without a start byte", {{concat({{0xFF, 0x00, 0x55, 0x6C}, kTemp})}}, {{kTemp, true}}},
    {"start bytes with impossible lengths", {{concat({{0x01, 0x00, 0x01, 0xFF, 0x01, 0x13}, kTemp})}}, {{kTemp, true}}},
    {"a short false start", {{concat({{0x01, 0x04, 0xAA}, kTemp})}}, {{kTemp, true}}},
    {"a long false start", {{concat({{0x01, 0x12, 0x99}, kEnable})}}, {{kEnable, true}}},
    {"truncated frame then a frame", {{concat({{0x01, 0x06, 0x03, 0x00, 0x00}, kTemp})}}, {{kTemp, true}}},
    {"truncated frame, quiet, a frame", {{{0x01, 0x12, 0x81, 0x80}, true}, {kTemp}}, {{kTemp, true}}},
    {"truncated frame and nothing after it", {{{0x01, 0x06, 0x03, 0x00}}}, {}},
    {"a lone start byte", {{{0x01}}}, {}},
    {"bad checksum", {{kBadEnable}}, {{kBadEnable, false}}},
    {"bad checksum then a frame", {{concat({kBadEnable, kTemp})}}, {{kBadEnable, false}, {kTemp, true}}},
    {"bad checksum whose tail could start a frame",
     {{{0x01, 0x02, 0x07, 0x01, 0x01}}},
     {{{0x01, 0x02, 0x07, 0x01, 0x01}, false}}},
    {"unknown command with a good checksum", {{request({0x55})}}, {{request({0x55}), true}}},
};

TEST(FrameParser, ResynchronisesOnEveryKindOfGarbage) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FrameParser parser;
    std::vector<Expected> got = run(parser, c.steps);
    // Stops here on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(got.size(), c.frames.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].bytes, c.frames[i].bytes) << "frame " << i;
      EXPECT_EQ(got[i].checksum_ok, c.frames[i].checksum_ok) << "frame " << i;
    }
    EXPECT_FALSE(parser.has_pending());
  }
}

TEST(FrameParser, WaitsWhileARivalStartIsIncomplete) {
  FrameParser parser;
  parser.feed(Bytes{0x01, 0x02, 0x07, 0x01, 0x01});  // bad checksum, or garbage before "01 01 .."
  // The five bytes are a complete frame with a wrong checksum, but their last two could begin
  // another one, so there is no verdict yet.
  EXPECT_FALSE(parser.next());
  parser.feed(Bytes{0x02, 0x6C});
  auto frame = parser.next();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->bytes, kTemp);
  EXPECT_TRUE(frame->checksum_ok);
  // The dropped bytes are 01 02 07; the two 01 bytes after them became the start of kTemp.
  EXPECT_EQ(parser.dropped_bytes(), 3u);
}

// Random bytes never lock the parser up: after a quiet line the next request is found.
TEST(FrameParser, FindsTheNextRequestAfterRandomBytes) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Bytes garbage(random() % 300);
    // About one byte in four is a start byte, so false starts and overlapping candidates come up
    // often.
    for (auto& b : garbage) b = static_cast<std::uint8_t>(random() % 4 == 0 ? 0x01 : random());
    FrameParser parser;
    // The quiet step closes any false start left open by the garbage, which could otherwise claim
    // bytes of kPowerOn.
    std::vector<Expected> got = run(parser, {{garbage, true}, {kPowerOn}});
    for (const Expected& frame : got) {
      // Garbage can form whole frames by chance, so only their shape is checked. The size comes
      // first because the next line reads bytes[1].
      ASSERT_GE(frame.bytes.size(), 4u);
      EXPECT_EQ(frame.bytes.size(), frame.bytes[1] + 3u);
    }
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().bytes, kPowerOn);
    EXPECT_TRUE(got.back().checksum_ok);
  }
}

}  // namespace
}  // namespace tarvik::sim
