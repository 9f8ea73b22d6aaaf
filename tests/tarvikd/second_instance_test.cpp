// A second tarvikd for the same socket or the same port exits at once with status 1 and names
// the first one's PID; the first one's board goes on being tickled, and nothing arms it again.
#include <gtest/gtest.h>

#include <ostream>

#include "compressed_config.h"
#include "service_run.h"

namespace tarvik::tarvikd::test {
namespace {

struct SecondRow {
  const char* name;
  bool same_socket;
  const char* says;
};

// Names the row in the test's listing.
void PrintTo(const SecondRow& row, std::ostream* out) {
  *out << row.name;
}

class TarvikdSecondInstance : public ::testing::TestWithParam<SecondRow> {};

TEST_P(TarvikdSecondInstance, ExitsAtOnceNamingTheFirst) {
  const SecondRow& row = GetParam();
  Scratch scratch;
  Board board(scratch);
  Tarvikd first(scratch, config_for(board, scratch, "check-command = true\n"));
  const std::optional<double> armed = wait_for_event(board.events(), "armed", 0, kPatience);
  ASSERT_TRUE(armed) << first.log();
  std::string text = config_for(board, scratch, "check-command = true\n");
  if (!row.same_socket) text.replace(text.find("tarvikd.sock"), 12, "second.sock");
  Tarvikd second(scratch, text, "second");
  const int status = second.wait_for_exit(kPatience);
  ASSERT_TRUE(WIFEXITED(status)) << status << second.log();
  EXPECT_EQ(WEXITSTATUS(status), 1) << second.log();
  EXPECT_NE(second.log().find(std::string(row.says) + std::to_string(first.pid()) + " (tarvikd); this tarvikd exits"),
            std::string::npos)
      << second.log();
  sleep_s(kTimeout);
  const std::vector<Event> events = read_events(board.events());
  EXPECT_EQ(events_named(events, "armed").size(), 1u) << first.log();
  EXPECT_TRUE(events_named(events, "fired").empty()) << first.log();
}

const SecondRow kRows[] = {
    {"same_socket", true, "tarvikd.sock: process "},
    {"same_port", false, " is held by process "},
};

std::string row_name(const ::testing::TestParamInfo<SecondRow>& row) {
  return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryRow, TarvikdSecondInstance, ::testing::ValuesIn(kRows), row_name);

}  // namespace
}  // namespace tarvik::tarvikd::test
