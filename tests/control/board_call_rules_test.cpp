// Which socket requests only read the board, and which change a setting tarvikd owns: a table
// of requests for every board call, each with what the board does with it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "board_calls.h"
#include "owned_settings.h"
#include "request_parser.h"

namespace tarvik::tarvikd {
namespace {

using nlohmann::json;

// Pairs one request with the verdict expected of it. A call whose effect depends on its arguments
// needs rows on both sides of the boundary: WD_GetResetCount reads with 0 or 2, but changes the
// board with 1.
struct ReadCase {
  // The whole request as JSON text, so each case goes through parse_request as well as the rule
  // under test.
  const char* line;
  bool only_reads;
};

// What the board does with each request byte, as include/tarvik_int.h and sim/README.md say.
const ReadCase kReadCases[] = {
    {R"({"call":"WD_GetDeviceInfo"})", true},
    {R"({"call":"WD_GetMacAddress"})", true},
    {R"({"call":"WD_GetTempTickle"})", true},
    {R"({"call":"WD_SetPowerOnDlyTimes","args":[0,0,0]})", true},
    {R"({"call":"WD_SetPowerOnDlyTimes","args":[5,10,0]})", false},
    {R"({"call":"WD_SetPowerOnDlyTimes","args":[0,0,1]})", false},
    {R"({"call":"WD_GetPowerOnDlyTimes"})", true},
    {R"({"call":"WD_SetWdogTimes","args":[0,0,0]})", true},
    {R"({"call":"WD_SetWdogTimes","args":[60,30,0]})", false},
    {R"({"call":"WD_SetWdogTimes","args":[0,1,0]})", false},
    {R"({"call":"WD_GetWdogTimes"})", true},
    {R"({"call":"WD_EnableDisable","args":[0]})", false},
    {R"({"call":"WD_EnableDisable","args":[1]})", false},
    {R"({"call":"WD_EnableDisable","args":[200]})", false},
    {R"({"call":"WD_GetResetCount","args":[0]})", true},
    {R"({"call":"WD_GetResetCount","args":[2]})", true},
    {R"({"call":"WD_GetResetCount","args":[1]})", false},
    {R"({"call":"WD_EnableDisablePcReset","args":[0,0]})", false},
    {R"({"call":"WD_EnableDisablePcReset","args":[1,500]})", false},
    {R"({"call":"WD_EnableDisablePcReset","args":[2,500]})", true},
    {R"({"call":"WD_GetSetAuxRelay","args":[0]})", false},
    {R"({"call":"WD_GetSetAuxRelay","args":[1]})", false},
    {R"({"call":"WD_GetSetAuxRelay","args":[2]})", false},
    {R"({"call":"WD_GetSetAuxRelay","args":[3]})", true},
    {R"({"call":"WD_GetAnalogDigitalIn","args":[3]})", true},
    {R"({"call":"WD_GetSetNvTempOffset","args":[0,5]})", true},
    {R"({"call":"WD_GetSetNvTempOffset","args":[1,5]})", false},
    {R"({"call":"WD_GetSetNvTempOffset","args":[255,0]})", false},
    {R"({"call":"WD_SetBuzzer","args":[0,0,0]})", true},
    {R"({"call":"WD_SetBuzzer","args":[4,10,10]})", true},
    {R"({"call":"WD_SetBuzzer","args":[1,0,0]})", false},
    {R"({"call":"WD_SetBuzzer","args":[2,0,0]})", false},
    {R"({"call":"WD_SetBuzzer","args":[3,10,10]})", false},
    {R"({"call":"WD_GetBuzzer"})", true},
    {R"({"call":"WD_GetSetNvRelayPulse","args":[0,9]})", true},
    {R"({"call":"WD_GetSetNvRelayPulse","args":[1,9]})", false},
    {R"({"call":"WD_GetSetNvUsbUserCode","args":[0,[1,2,3,4,5,6,7,8]]})", true},
    {R"({"call":"WD_GetSetNvUsbUserCode","args":[1,[1,2,3,4,5,6,7,8]]})", false},
    {R"({"call":"WD_GetSetNvUsbUserCode","args":[128,[0,0,0,0,0,0,0,0]]})", false},
    {R"({"call":"WD_GetSetUsbSuspendMode","args":[0,1]})", true},
    {R"({"call":"WD_GetSetUsbSuspendMode","args":[2,1]})", false},
    {R"({"call":"WD_GetSetEtherAllowed","args":[0,[0,0,0,0,0,0,0,0]]})", true},
    {R"({"call":"WD_GetSetEtherAllowed","args":[1,[0,0,0,0,0,0,0,0]]})", false},
    {R"({"call":"WD_SetIpAddresses","args":[129,[1,2,3,4],[0,0,0,0],[9,9,9,9],0]})", true},
    {R"({"call":"WD_SetIpAddresses","args":[0,[1,2,3,4],[0,0,0,0],[9,9,9,9],0]})", false},
    {R"({"call":"WD_SetIpAddresses","args":[127,[1,2,3,4],[0,0,0,0],[9,9,9,9],0]})", false},
    {R"({"call":"WD_GetIpAddresses","args":[1,0]})", true},
    {R"({"call":"WD_GetSetNvUdpPortNum","args":[0,8000]})", true},
    {R"({"call":"WD_GetSetNvUdpPortNum","args":[1,8000]})", false},
    {R"({"call":"WD_GetSetNvUdpPortNum","args":[255,0]})", false},
    {R"({"call":"WD_ResetRebootEthernet","args":[0]})", false},
};

// Returns the request by value, so it stays usable after the local parse result is gone.
BoardRequest parsed(const char* line) {
  const ParsedRequest result = parse_request(line);
  // A row that does not parse is a mistake in the table, so it throws with the line and the
  // parser's reason, which ends the running test as failed.
  if (!result.request) throw std::runtime_error(std::string(line) + ": " + result.error);
  // std::get throws std::bad_variant_access if the line parsed as some other kind of request, so a
  // row must name a board call.
  return std::get<BoardRequest>(*result.request);
}

// Checks both directions: each row gets its expected verdict, and each board call has at least one
// row. A call added to board_calls() without a row here fails the second loop.
TEST(BoardCallRules, EachRequestOnlyReadsExactlyWhenTheBoardChangesNothing) {
  std::set<std::string> covered;
  for (const ReadCase& c : kReadCases) {
    const BoardRequest request = parsed(c.line);
    EXPECT_EQ(request.call->only_reads(request.args), c.only_reads) << c.line;
    // The set folds repeats together: the three WD_SetWdogTimes rows leave one name.
    covered.insert(std::string(request.call->name));
  }
  for (const tarvik::control::BoardCall& call : tarvik::control::board_calls()) {
    EXPECT_TRUE(covered.contains(std::string(call.name))) << call.name << " has no case";
  }
}

TEST(BoardCallRules, EveryBoardCallHasOneOwnershipRowInTheTablesOrder) {
  const auto& calls = tarvik::control::board_calls();
  const auto& rows = call_ownership();
  // Fatal, unlike the checks in the loop, because rows[i] below would run past the end if the
  // ownership table were the shorter one.
  ASSERT_EQ(rows.size(), calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // Compares by position, so two swapped rows fail at both their indexes even though the sizes
    // agree.
    EXPECT_EQ(rows[i].call, calls[i].name);
    EXPECT_FALSE(rows[i].note.empty()) << rows[i].call << ": each decision says why";
  }
}

TEST(BoardCallRules, AReadOfAnOwnedSettingIsNeverRefused) {
  for (const ReadCase& c : kReadCases) {
    // Filters on the verdict written in the table, not on only_reads(), so an error in that
    // function cannot drop a case here. WD_GetSetAuxRelay with 3 is checked, with 2 it is skipped;
    // this test claims nothing about requests that change something.
    if (!c.only_reads) continue;
    // std::nullopt means there is no refusal text, so the request may go ahead.
    EXPECT_EQ(owned_setting_refusal(parsed(c.line)), std::nullopt) << c.line;
  }
}

}  // namespace
}  // namespace tarvik::tarvikd
