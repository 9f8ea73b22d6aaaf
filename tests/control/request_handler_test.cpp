// The request handler over the library and the fake D2XX driver: what reaches the board, and
// what is answered without it while the host holds back.
#include "request_handler.h"

#include <gtest/gtest.h>

#include "fake_d2xx.h"
#include "fake_host.h"
#include "frames.h"
#include "support/library_fixture.h"

namespace tarvik::tarvikd {
namespace {

using nlohmann::json;
using testing::FakeHost;

// Requests put on the line: each valid one tickles the board.
int requests_sent() {
  // Walks the fake driver's log by index until it has no further entry, counting the writes.
  // Clearing the log therefore restarts the count.
  int writes = 0;
  FakeD2xxCall call{};
  for (uint32_t i = 0; fake_d2xx_get_call(i, &call); ++i) writes += call.call == FAKE_D2XX_WRITE ? 1 : 0;
  return writes;
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. Only for board
// calls: std::get throws if the line held a service request.
BoardRequest parsed(const std::string& line) {
  const ParsedRequest result = parse_request(line);
  EXPECT_TRUE(result.request) << line << ": " << result.error;
  return std::get<BoardRequest>(*result.request);
}

// Must run before the request it answers, since the call reads its reply before it returns. The
// frame adds 4 bytes around the data, so 8 data bytes make the 12 that a times reading expects.
void queue_reply(const tarvik::test::Bytes& data) {
  const tarvik::test::Bytes reply = tarvik::test::reply_frame(data);
  fake_d2xx_queue_reply(reply.data(), static_cast<uint32_t>(reply.size()));
}

const char* const kReadTimes = R"({"call":"WD_GetWdogTimes"})";
// The values that the queued bytes 0,60, 0,30, 0,5, 0,9 decode to: each pair is one 16-bit number,
// high byte first, so 0,60 gives 0 * 256 + 60 = 60.
const json kTimes = json::array({60, 30, 5, 9});

class RequestHandlerTest : public tarvik::test::OpenLibraryTest {
 protected:
  // The base opens the library first, because handle_ is what the host hands out as its board.
  // Without it the handler would see a null handle and answer as if no board were connected.
  void SetUp() override {
    OpenLibraryTest::SetUp();
    host_.handle = handle_;
  }

  // Goes through the real parser and the fixture's one handler, so a reading kept by one call is
  // there for the next call of the same test.
  json answer(const std::string& line) { return handler_.answer(parsed(line), host_); }

  // Reads the watchdog times once while the board may be asked.
  void read_times_from_the_board() {
    queue_reply({0, 60, 0, 30, 0, 5, 0, 9});
    ASSERT_EQ(answer(kReadTimes)["outputs"], kTimes);
  }

  // The handler's clock, which moves only when a test adds to it. The handler reads it through a
  // lambda on each look at the time, so ages come out exact.
  ReadingCache::Clock::time_point now_{};
  FakeHost host_;
  RequestHandler handler_{[this] { return now_; }};
};

TEST_F(RequestHandlerTest, AnAllowedRequestReachesTheBoardAndGivesItsReply) {
  queue_reply({0, 60, 0, 30, 0, 5, 0, 9});
  // Compares the whole object, so a live answer must also carry no "cached" or "age_seconds" key.
  EXPECT_EQ(answer(kReadTimes), json({{"status", 0}, {"outputs", kTimes}, {"error_text", ""}, {"info_text", ""}}));
  EXPECT_EQ(requests_sent(), 1);
}

TEST_F(RequestHandlerTest, AFailedCallGivesTheStatusAndBothTextsAndIsNotKept) {
  const json reply = answer(kReadTimes);  // nothing queued: the board stays silent
  EXPECT_EQ(reply["status"], WD_ERR_READ);
  EXPECT_EQ(reply["outputs"], json::array());
  EXPECT_EQ(reply["error_text"], "WD Read Count Fail - RxCount = 0");
  EXPECT_EQ(reply["info_text"], "Bytes read should be = 12");
  // Holding the host back exposes the cache: had the failed reading been kept, this request would
  // get a cached answer instead of a refusal.
  host_.allowed = false;
  EXPECT_TRUE(answer(kReadTimes).contains("refused"));
}

TEST_F(RequestHandlerTest, WhileHeldBackAReadIsAnsweredFromTheLastReadingWithItsAge) {
  read_times_from_the_board();
  host_.allowed = false;
  // Drops the calls made by opening and by the first reading, so that the count of 0 below covers
  // only the held-back request.
  fake_d2xx_clear_log();
  now_ += std::chrono::milliseconds(12340);
  const json reply = answer(kReadTimes);
  EXPECT_EQ(reply["status"], 0);
  EXPECT_EQ(reply["outputs"], kTimes);
  EXPECT_EQ(reply["cached"], true);
  // The age is given to one decimal: 12340 ms comes out as 12.3.
  EXPECT_DOUBLE_EQ(reply["age_seconds"].get<double>(), 12.3);
  EXPECT_EQ(fake_d2xx_call_count(), 0u) << "the board was touched";
}

TEST_F(RequestHandlerTest, WhileHeldBackNothingElseReachesTheBoardAndEachRefusalSaysWhy) {
  // Readings of the same calls with other arguments, or with the arguments that change the board.
  queue_reply({0x00});
  ASSERT_EQ(answer(R"({"call":"WD_GetResetCount","args":[0]})")["status"], 0);
  queue_reply({0x05});
  ASSERT_EQ(answer(R"({"call":"WD_GetSetNvRelayPulse","args":[0,0]})")["status"], 0);
  host_.allowed = false;
  fake_d2xx_clear_log();
  struct Case {
    const char* line;
    const char* why;
  };
  const Case cases[] = {
      {R"({"call":"WD_SetBuzzer","args":[1,0,0]})", "WD_SetBuzzer with these arguments changes the board"},
      {R"({"call":"WD_GetSetNvUdpPortNum","args":[1,8000]})",
       "WD_GetSetNvUdpPortNum with these arguments changes the board"},
      {R"({"call":"WD_GetResetCount","args":[1]})", "WD_GetResetCount with these arguments changes the board"},
      {R"({"call":"WD_GetSetNvRelayPulse","args":[1,0]})",
       "WD_GetSetNvRelayPulse with these arguments changes the board"},
      {R"({"call":"WD_GetSetAuxRelay","args":[2]})", "WD_GetSetAuxRelay with these arguments changes the board"},
      {R"({"call":"WD_GetTempTickle"})", "it has no earlier reading of WD_GetTempTickle with these arguments"},
      {R"({"call":"WD_GetAnalogDigitalIn","args":[1]})",
       "it has no earlier reading of WD_GetAnalogDigitalIn with these arguments"},
  };
  for (const Case& refused : cases) {
    const json reply = answer(refused.line);
    ASSERT_TRUE(reply.contains("refused")) << refused.line << " -> " << reply.dump();
    const std::string text = reply["refused"];
    EXPECT_NE(text.find("its health checks do not pass"), std::string::npos) << text;
    EXPECT_NE(text.find(refused.why), std::string::npos) << text;
  }
  EXPECT_EQ(fake_d2xx_call_count(), 0u) << "the board was touched";
}

TEST_F(RequestHandlerTest, WithoutABoardReadsComeFromTheCacheAndTheRestIsRefused) {
  read_times_from_the_board();
  // The host still allows board requests here, so the null handle alone must send the handler to
  // its cache.
  host_.handle = nullptr;
  fake_d2xx_clear_log();
  EXPECT_EQ(answer(kReadTimes)["cached"], true);
  const json reply = answer(R"({"call":"WD_GetTempTickle"})");
  ASSERT_TRUE(reply.contains("refused"));
  EXPECT_NE(reply["refused"].get<std::string>().find("the board is not connected"), std::string::npos);
  EXPECT_EQ(fake_d2xx_call_count(), 0u);
}

TEST_F(RequestHandlerTest, ARequestThatChangedTheBoardForgetsEveryReading) {
  read_times_from_the_board();
  queue_reply({0x1F, 0x40});
  ASSERT_EQ(answer(R"({"call":"WD_GetSetNvUdpPortNum","args":[1,8000]})")["status"], 0);
  host_.allowed = false;
  EXPECT_TRUE(answer(kReadTimes).contains("refused"));
}

// Readings are taken at 0 s and 50 s and asked for at 52 s. The age must count from the second, 52
// - 50 = 2.0; a cache that kept the first time would say 52.
TEST_F(RequestHandlerTest, AReadingAnsweredAgainIsKeptAnew) {
  read_times_from_the_board();
  now_ += std::chrono::seconds(50);
  read_times_from_the_board();
  host_.allowed = false;
  now_ += std::chrono::seconds(2);
  EXPECT_DOUBLE_EQ(answer(kReadTimes)["age_seconds"].get<double>(), 2.0);
}

struct OwnedCase {
  const char* line;
  const char* where;  // the configuration key, or what to do instead, that the refusal names
};

// Every request that changes what the board does when it fires.
const OwnedCase kOwnedChanges[] = {
    {R"({"call":"WD_EnableDisable","args":[0]})", "stop tarvikd to disarm it"},
    {R"({"call":"WD_EnableDisable","args":[1]})", "stop tarvikd to disarm it"},
    {R"({"call":"WD_SetWdogTimes","args":[1,0,0]})", "watchdog-timeout and rearm-time"},
    {R"({"call":"WD_SetWdogTimes","args":[0,0,1]})", "watchdog-timeout and rearm-time"},
    {R"({"call":"WD_EnableDisablePcReset","args":[0,0]})", "set pc-reset"},
    {R"({"call":"WD_EnableDisablePcReset","args":[1,50]})", "set pc-reset"},
    {R"({"call":"WD_GetSetNvTempOffset","args":[1,15]})", "max-board-temperature"},
    {R"({"call":"WD_GetSetUsbSuspendMode","args":[1,1]})", "with tarvikd stopped"},
};

TEST_F(RequestHandlerTest, AChangeOfASettingTarvikdOwnsIsRefusedHealthyOrNotAndSaysWhereToChangeIt) {
  for (const bool healthy : {true, false}) {
    host_.allowed = healthy;
    fake_d2xx_clear_log();
    for (const OwnedCase& owned : kOwnedChanges) {
      const json reply = answer(owned.line);
      ASSERT_TRUE(reply.contains("refused")) << owned.line << " -> " << reply.dump();
      const std::string text = reply["refused"];
      EXPECT_NE(text.find("which tarvikd owns while it runs"), std::string::npos) << text;
      EXPECT_NE(text.find(owned.where), std::string::npos) << text;
      EXPECT_EQ(text.find("health checks"), std::string::npos) << "the reason is the setting, not the state: " << text;
    }
    EXPECT_EQ(fake_d2xx_call_count(), 0u) << "the board was touched while healthy = " << healthy;
  }
}

TEST_F(RequestHandlerTest, WhileHealthyEveryOtherRequestReachesTheBoardAsBefore) {
  const char* const passed[] = {
      // Reads of the owned settings.
      R"({"call":"WD_SetWdogTimes","args":[0,0,0]})",
      R"({"call":"WD_EnableDisablePcReset","args":[2,0]})",
      R"({"call":"WD_GetSetNvTempOffset","args":[0,15]})",
      R"({"call":"WD_GetSetUsbSuspendMode","args":[0,1]})",
      R"({"call":"WD_GetDeviceInfo"})",
      // Changes of settings tarvikd leaves to its clients.
      R"({"call":"WD_SetPowerOnDlyTimes","args":[5,10,1]})",
      R"({"call":"WD_GetResetCount","args":[1]})",
      R"({"call":"WD_GetSetAuxRelay","args":[1]})",
      R"({"call":"WD_SetBuzzer","args":[3,10,10]})",
      R"({"call":"WD_GetSetNvRelayPulse","args":[1,9]})",
      R"({"call":"WD_GetSetNvUsbUserCode","args":[1,[1,2,3,4,5,6,7,8]]})",
      R"({"call":"WD_GetSetEtherAllowed","args":[1,[1,2,3,4,5,6,7,8]]})",
      R"({"call":"WD_SetIpAddresses","args":[1,[1,2,3,4],[0,0,0,0],[9,9,9,9],0]})",
      R"({"call":"WD_GetSetNvUdpPortNum","args":[1,8000]})",
      R"({"call":"WD_ResetRebootEthernet","args":[1]})",
  };
  for (const char* line : passed) {
    fake_d2xx_clear_log();
    const json reply = answer(line);  // nothing queued: the board stays silent, but was asked
    EXPECT_FALSE(reply.contains("refused")) << line << " -> " << reply.dump();
    EXPECT_EQ(requests_sent(), 1) << line;
  }
}

// Calls the handler directly, since parsed() accepts board requests only. The service state comes
// from the host, so it is given even while the board is held back.
TEST_F(RequestHandlerTest, TheServiceOperationGivesTheHostsState) {
  host_.allowed = false;
  const ParsedRequest service = parse_request(R"({"op":"service"})");
  ASSERT_TRUE(service.request);
  EXPECT_EQ(handler_.answer(*service.request, host_), json({{"service", host_.service_state()}}));
  EXPECT_EQ(fake_d2xx_call_count(), 0u);
}

// A request that at its slowest would keep the next tickle from the board too long is answered
// busy, and nothing reaches the board.
TEST_F(RequestHandlerTest, ARequestWithoutRoomBeforeTheNextTickleIsAnsweredBusy) {
  host_.busy = "tarvikd is busy: no room";
  EXPECT_EQ(answer(kReadTimes), json({{"refused", "tarvikd is busy: no room"}, {"busy", true}}));
  EXPECT_EQ(requests_sent(), 0);
}

// A reload is taken from root and the socket's owner alone, whatever the checks say, and its
// reply is the host's verdict.
TEST_F(RequestHandlerTest, AReloadIsTakenOnlyWhenAllowedAndAnswersWithTheVerdict) {
  const ParsedRequest reload = parse_request(R"({"op":"reload"})");
  ASSERT_TRUE(reload.request);
  host_.allowed = false;
  EXPECT_EQ(handler_.answer(*reload.request, host_, false),
            json({{"refused", "only root or the socket's owner may ask tarvikd to reload"}}));
  EXPECT_EQ(host_.reloads, 0);
  EXPECT_EQ(handler_.answer(*reload.request, host_, true), json({{"reloaded", true}}));
  host_.reload_refusal = "/etc/tarvik/tarvikd.conf:2: port /dev/nothing: No such file or directory";
  EXPECT_EQ(handler_.answer(*reload.request, host_, true),
            json({{"refused", "reload refused, the configuration in force stays: " + host_.reload_refusal}}));
  EXPECT_EQ(host_.reloads, 2);
  EXPECT_EQ(fake_d2xx_call_count(), 0u);
}

}  // namespace
}  // namespace tarvik::tarvikd
