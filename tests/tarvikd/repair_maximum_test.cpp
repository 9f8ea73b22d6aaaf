// repair-maximum: a repair command that always "succeeds" without mending anything buys one
// failure at most that many repairs; then tarvikd holds back and the board fires. The failing
// check gives a new reason every round, which must not count as a new failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "compressed_config.h"
#include "service_run.h"

namespace tarvik::tarvikd::test {
namespace {

class TarvikdRepairMaximum : public ::testing::TestWithParam<int> {};

TEST_P(TarvikdRepairMaximum, FiresAfterThatManyRepairsThatDidNotHelp) {
  const int maximum = GetParam();
  Scratch scratch;
  Board board(scratch);
  const std::string sick = (scratch / "sick").string();
  const std::string told = (scratch / "told").string();
  // The exit status changes from round to round: the same failure, another reason each time.
  const std::string check = "test ! -e " + sick + " || exit $(( $(date +%s%N) / 1000 % 50 + 1 ))";
  Tarvikd service(scratch, config_for(board, scratch,
                                      "check-command = " + check + "\nrepair-command = echo \"$TARVIKD_FAILING_CHECK|" +
                                          "$TARVIKD_FAILING_REASON\" >>" + told +
                                          "\nrepair-maximum = " + std::to_string(maximum) + "\n"));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  std::ofstream(sick).close();
  const double failed = monotonic_now();
  ASSERT_TRUE(wait_for_event(board.events(), "fired", failed, kPatience)) << service.log();
  const std::string log = service.log();
  std::size_t repairs = 0;
  for (std::size_t at = 0; (at = log.find("running repair-command", at)) != std::string::npos; ++at) ++repairs;
  EXPECT_EQ(repairs, static_cast<std::size_t>(maximum)) << log;
  EXPECT_NE(log.find("holding back"), std::string::npos) << log;
  // Each repair was told which check failed and why.
  std::istringstream lines(read_text(told));
  std::string line;
  int told_lines = 0;
  while (std::getline(lines, line)) {
    ++told_lines;
    EXPECT_EQ(line.rfind("check-command " + check + "|exited with status ", 0), 0u) << line;
  }
  EXPECT_EQ(told_lines, maximum) << log;
}

INSTANTIATE_TEST_SUITE_P(OneAndThree, TarvikdRepairMaximum, ::testing::Values(1, 3));

}  // namespace
}  // namespace tarvik::tarvikd::test
