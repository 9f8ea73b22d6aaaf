// The control socket's request parser: what it takes, and the reason it gives for what it does not.
#include "request_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "control_protocol.h"

namespace tarvik::tarvikd {
namespace {

// The parser resolves the name to an entry of the call table, which the request points to, and
// keeps the arguments as JSON in the order given.
TEST(RequestParser, TakesABoardCallWithItsArguments) {
  const ParsedRequest parsed = parse_request(R"({"call":"WD_SetWdogTimes","args":[30,60,0]})");
  // ASSERT rather than EXPECT, because the next line dereferences the optional request.
  ASSERT_TRUE(parsed.request) << parsed.error;
  const auto& request = std::get<BoardRequest>(*parsed.request);
  EXPECT_EQ(request.call->name, "WD_SetWdogTimes");
  EXPECT_EQ(request.args, nlohmann::json::array({30, 60, 0}));
}

TEST(RequestParser, TakesByteBuffersAndTheLimitsOfEachField) {
  for (const char* line : {
           R"({"call":"WD_GetSetNvUsbUserCode","args":[1,[0,1,2,3,4,5,6,255]]})",
           R"({"call":"WD_SetIpAddresses","args":[0,[1,2,3,4],[0,0,0,0],[9,9,9,9],-2147483648]})",
           R"({"call":"WD_GetIpAddresses","args":[255,2147483647]})",
           R"({"call":"WD_EnableDisable","args":[255]})",
           R"({"call":"WD_SetWdogTimes","args":[65535,0,255]})",
           R"({"call":"WD_GetSetNvUdpPortNum","args":[1,65535]})",
           R"({"call":"WD_GetSetNvTempOffset","args":[1,-16]})",
           R"({"call":"WD_GetSetNvTempOffset","args":[1,15]})",
       }) {
    const ParsedRequest parsed = parse_request(line);
    EXPECT_TRUE(parsed.request) << line << ": " << parsed.error;
  }
}

// Left-out arguments become an empty array, so code that uses the request sees the same shape as
// with "args":[]. Spaces around the object and its colon do no harm.
TEST(RequestParser, ACallWithoutInputsMayLeaveOutItsArguments) {
  const ParsedRequest parsed = parse_request(R"(  {"call" : "WD_GetTempTickle"}  )");
  ASSERT_TRUE(parsed.request) << parsed.error;
  EXPECT_EQ(std::get<BoardRequest>(*parsed.request).args, nlohmann::json::array());
}

// A parsed request is a variant, and the alternative it holds is what tells a service request from
// a board call.
TEST(RequestParser, TakesTheServiceOperation) {
  const ParsedRequest parsed = parse_request(R"({"op":"service"})");
  ASSERT_TRUE(parsed.request) << parsed.error;
  EXPECT_TRUE(std::holds_alternative<ServiceRequest>(*parsed.request));
}

// One line and the exact text it must be refused with.
struct Refused {
  std::string line;
  std::string error;
};

TEST(RequestParser, RefusesWhatIsNoRequestAndSaysWhy) {
  const std::vector<Refused> cases{
      {"", "the request is not JSON"},
      {"{\"call\":", "the request is not JSON"},
      {"{\"op\":\"service\"} {}", "the request is not JSON"},
      {"\xff\xfe", "the request is not JSON"},
      {"[]", "a request is a JSON object"},
      {"\"service\"", "a request is a JSON object"},
      {"{}", "a request has either \"call\" or \"op\""},
      {R"({"call":"WD_GetTempTickle","op":"service"})", "a request has either \"call\" or \"op\""},
      {R"({"op":"tickle"})", "an \"op\" is \"service\" or \"reload\""},
      {R"({"op":"service","args":[]})", "an \"op\" request has no other key"},
      {R"({"call":7})", "\"call\" is not a string"},
      {R"({"call":"WD_Open"})", "\"WD_Open\" is not a board call of the library"},
      {R"({"call":"WD_GetDllVersion"})", "\"WD_GetDllVersion\" is not a board call of the library"},
      {R"({"call":"WD_GetTempTickle","id":1})", "a board request has the keys \"call\" and \"args\", not \"id\""},
      {R"({"call":"WD_GetTempTickle","args":{}})", "WD_GetTempTickle: the arguments are not an array"},
      {R"({"call":"WD_GetWdogTimes","args":[0]})", "WD_GetWdogTimes: takes 0 arguments, not 1"},
      {R"({"call":"WD_EnableDisable","args":[]})", "WD_EnableDisable: takes 1 argument, not 0"},
      {R"({"call":"WD_SetWdogTimes","args":[1,2]})", "WD_SetWdogTimes: takes 3 arguments, not 2"},
      // Each number is checked against its field on the line: the board would get its low bits.
      {R"({"call":"WD_SetWdogTimes","args":[65536,30,0]})",
       "WD_SetWdogTimes: argument 1 is not a whole number from 0 to 65535"},
      {R"({"call":"WD_SetWdogTimes","args":[60,-1,0]})",
       "WD_SetWdogTimes: argument 2 is not a whole number from 0 to 65535"},
      {R"({"call":"WD_SetWdogTimes","args":[60,30,256]})",
       "WD_SetWdogTimes: argument 3 is not a whole number from 0 to 255"},
      {R"({"call":"WD_SetPowerOnDlyTimes","args":[0,65536,0]})",
       "WD_SetPowerOnDlyTimes: argument 2 is not a whole number from 0 to 65535"},
      {R"({"call":"WD_EnableDisable","args":[256]})",
       "WD_EnableDisable: argument 1 is not a whole number from 0 to 255"},
      {R"({"call":"WD_EnableDisable","args":[-1]})",
       "WD_EnableDisable: argument 1 is not a whole number from 0 to 255"},
      {R"({"call":"WD_EnableDisablePcReset","args":[1,65536]})",
       "WD_EnableDisablePcReset: argument 2 is not a whole number from 0 to 65535"},
      {R"({"call":"WD_GetSetNvUdpPortNum","args":[256,8000]})",
       "WD_GetSetNvUdpPortNum: argument 1 is not a whole number from 0 to 255"},
      {R"({"call":"WD_GetSetNvUdpPortNum","args":[1,65536]})",
       "WD_GetSetNvUdpPortNum: argument 2 is not a whole number from 0 to 65535"},
      {R"({"call":"WD_GetSetNvTempOffset","args":[1,16]})",
       "WD_GetSetNvTempOffset: argument 2 is not a whole number from -16 to 15"},
      {R"({"call":"WD_GetSetNvTempOffset","args":[1,-17]})",
       "WD_GetSetNvTempOffset: argument 2 is not a whole number from -16 to 15"},
      {R"({"call":"WD_SetIpAddresses","args":[0,[1,2,3,4],[0,0,0,0],[9,9,9,9],2147483648]})",
       "WD_SetIpAddresses: argument 5 is not a whole number from -2147483648 to 2147483647"},
      {R"({"call":"WD_EnableDisable","args":[1.5]})",
       "WD_EnableDisable: argument 1 is not a whole number from 0 to 255"},
      {R"({"call":"WD_EnableDisable","args":["1"]})",
       "WD_EnableDisable: argument 1 is not a whole number from 0 to 255"},
      {R"({"call":"WD_GetSetNvUsbUserCode","args":[0,[0,0,0,0,0,0,0]]})",
       "WD_GetSetNvUsbUserCode: argument 2 is not an array of 8 bytes, each a whole number from 0 to 255"},
      {R"({"call":"WD_GetSetNvUsbUserCode","args":[0,[0,0,0,0,0,0,0,256]]})",
       "WD_GetSetNvUsbUserCode: argument 2 is not an array of 8 bytes, each a whole number from 0 to 255"},
      {R"({"call":"WD_SetIpAddresses","args":[0,[1,2,3,4],[0,0,0,-1],[9,9,9,9],0]})",
       "WD_SetIpAddresses: argument 3 is not an array of 4 bytes, each a whole number from 0 to 255"},
  };
  for (const Refused& refused : cases) {
    const ParsedRequest parsed = parse_request(refused.line);
    EXPECT_FALSE(parsed.request) << refused.line;
    EXPECT_EQ(parsed.error, refused.error) << refused.line;
  }
}

// Builds a request for each table entry from its declared input kinds, so a call added to the
// table is tried without a new case here.
TEST(RequestParser, EveryBoardCallOfTheTableIsTakenWithArgumentsOfItsKinds) {
  for (const tarvik::control::BoardCall& call : tarvik::control::board_calls()) {
    nlohmann::json args = nlohmann::json::array();
    for (tarvik::control::ValueKind kind : call.inputs) {
      // Length 0 stands for a plain integer. A new kind of byte buffer needs its length added
      // here, or it would be sent as the number 0.
      const std::size_t length = kind == tarvik::control::ValueKind::FourBytes    ? 4
                                 : kind == tarvik::control::ValueKind::SixBytes   ? 6
                                 : kind == tarvik::control::ValueKind::EightBytes ? 8
                                                                                  : 0;
      // A SixBytes input becomes [0,0,0,0,0,0], any kind without a length becomes 0.
      args.push_back(length == 0 ? nlohmann::json(0) : nlohmann::json(std::vector<int>(length, 0)));
    }
    const nlohmann::json request = {{"call", call.name}, {"args", args}};
    const ParsedRequest parsed = parse_request(request.dump());
    EXPECT_TRUE(parsed.request) << request.dump() << ": " << parsed.error;
  }
  // Fails when a call is added or removed, so the number has to be changed knowingly. It also
  // keeps an empty table from passing with a loop that checks nothing.
  EXPECT_EQ(tarvik::control::board_calls().size(), 23u);
}

// With a limit of 65536 bytes the depth is 32768, and the opening and closing brackets together
// fill a request exactly. The text is valid JSON, so the parser has to get through all the levels
// without running out of stack and then refuse it for being an array, not for its syntax.
TEST(RequestParser, DeepNestingAsLongAsARequestMayBeIsRefusedWithoutHarm) {
  const std::size_t depth = tarvik::control::kMaxRequestBytes / 2;
  const ParsedRequest parsed = parse_request(std::string(depth, '[') + std::string(depth, ']'));
  EXPECT_FALSE(parsed.request);
  EXPECT_EQ(parsed.error, "a request is a JSON object");
}

}  // namespace
}  // namespace tarvik::tarvikd
