// The metrics page: one HELP and one TYPE line per family, base units in names, tarvik_up 0
// when the board is lost, one sample per check.
#include "metrics_page.h"

#include <gtest/gtest.h>

namespace tarvik::tarvikd {
namespace {

TEST(TarvikdMetricsPage, ABoardLostWithOneFailingCheck) {
  const std::vector<CheckState> checks{{"check-command true", true, "", {}},
                                       {"check-file /run/a \"b\"", false, "too old", {}}};
  MetricsSnapshot snapshot;
  snapshot.board_up = false;
  snapshot.healthy = false;
  snapshot.armed = false;
  snapshot.tickles = 12;
  snapshot.failures = 1;
  snapshot.watchdog_timeout_seconds = 60;
  // The snapshot holds only a pointer, so `checks` has to live until metrics_page has returned.
  snapshot.checks = &checks;
  // The whole page is compared, so a change in wording, in the order of families or in their
  // number fails here. Temperature and last tickle were not set, and their families are absent
  // altogether, not shown as 0.
  EXPECT_EQ(
      metrics_page(snapshot),
      "# HELP tarvik_up 1 while tarvikd has the board open and it answered the last tickle, 0 when it is lost.\n"
      "# TYPE tarvik_up gauge\ntarvik_up 0\n"
      "# HELP tarvikd_healthy 1 while every health check passes.\n# TYPE tarvikd_healthy gauge\ntarvikd_healthy 0\n"
      "# HELP tarvikd_armed 1 while tarvikd has the board's watchdog armed.\n# TYPE tarvikd_armed gauge\n"
      "tarvikd_armed 0\n"
      "# HELP tarvikd_watchdog_timeout_seconds The watchdog time-out tarvikd arms the board with.\n"
      "# TYPE tarvikd_watchdog_timeout_seconds gauge\ntarvikd_watchdog_timeout_seconds 60\n"
      "# HELP tarvikd_tickles_total Tickles the board answered since tarvikd started.\n"
      "# TYPE tarvikd_tickles_total counter\ntarvikd_tickles_total 12\n"
      "# HELP tarvikd_check_failures_total Times a health check started failing since tarvikd started.\n"
      "# TYPE tarvikd_check_failures_total counter\ntarvikd_check_failures_total 1\n"
      "# HELP tarvikd_check_passing 1 while the health check passes, 0 while it fails or has no result yet.\n"
      "# TYPE tarvikd_check_passing gauge\n"
      "tarvikd_check_passing{check=\"check-command true\"} 1\n"
      "tarvikd_check_passing{check=\"check-file /run/a \\\"b\\\"\"} 0\n");
}

TEST(TarvikdMetricsPage, TheTemperatureAndLastTickleOnceThereAreReadings) {
  MetricsSnapshot snapshot;
  snapshot.board_up = true;
  snapshot.temperature_celsius = 28;
  // A quarter is exact in binary, so the three decimals are certain to be 250. A stream's default
  // six digits would turn this time into 1.767e+09 and lose the seconds.
  snapshot.last_tickle_unix_seconds = 1767000000.25;
  const std::string page = metrics_page(snapshot);
  // The newlines tie the match to a whole line. "tarvik_up 1" alone also stands in the HELP line
  // and would be found even with the board lost.
  EXPECT_NE(page.find("\ntarvik_up 1\n"), std::string::npos);
  EXPECT_NE(page.find("# TYPE tarvik_temperature_celsius gauge\ntarvik_temperature_celsius 28\n"), std::string::npos);
  EXPECT_NE(page.find("\ntarvikd_last_tickle_timestamp_seconds 1767000000.250\n"), std::string::npos);
}

}  // namespace
}  // namespace tarvik::tarvikd
