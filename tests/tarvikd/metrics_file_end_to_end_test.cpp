// tarvikd's metrics-file against the simulator: a folder that goes away for a while gives one
// line when the writes start failing and one when they work again, however many tickles pass.
#include <gtest/gtest.h>

#include <filesystem>

#include "service_run.h"

namespace tarvik::tarvikd::test {
namespace {

// An upper bound, not a delay: the loop that counts tickles leaves at the tenth and runs this long
// only when tickles fail to come.
constexpr double kPatience = 30;

// The search goes on behind each match, so matches never overlap: "aa" is found twice in "aaaa".
// `part` must not be empty, or the search would stay at one place forever.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(TarvikdMetricsFile, AFailingWriteIsLoggedOnceAndAgainWhenItWorks) {
  Scratch scratch;
  Board board(scratch);
  const std::filesystem::path folder = scratch / "collector";
  std::filesystem::create_directory(folder);
  const std::filesystem::path page = folder / "tarvik.prom";
  Tarvikd service(scratch, "port = " + board.link().string() +
                               "\ninterval = 0.2\nwatchdog-timeout = 2\nrearm-time = 1\nsocket = none\n"
                               "check-command = true\nmetrics-file = " +
                               page.string() + "\n");
  const std::optional<double> armed = wait_for_event(board.events(), "armed", 0, kPatience);
  ASSERT_TRUE(armed) << service.log();
  ASSERT_TRUE(service.wait_for_log("check-command true: passes", kPatience)) << service.log();

  // The page goes with its folder, so the text read at the end can only come from a write made
  // after the folder is back.
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(service.wait_for_log("metrics-file not written", kPatience)) << service.log();
  // Ten tickles more, each of which tried again.
  const double failing = monotonic_now();
  // Reads the events afresh at each call; a stored list would never grow in the loop.
  const auto tickles_since = [&] { return events_named(read_events(board.events()), "request", failing).size(); };
  while (tickles_since() < 10 && monotonic_now() < failing + kPatience) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The loop also ends when its time is up. Without ten proven tickles, a single log line would
  // say nothing about repeated failures.
  ASSERT_GE(tickles_since(), 10u) << service.log();
  EXPECT_EQ(count_of(service.log(), "metrics-file not written"), 1u) << service.log();

  std::filesystem::create_directory(folder);
  ASSERT_TRUE(service.wait_for_log("metrics-file " + page.string() + " is written again", kPatience)) << service.log();
  EXPECT_NE(read_text(page).find("tarvik_up 1\n"), std::string::npos);
  EXPECT_EQ(count_of(service.log(), "metrics-file not written"), 1u) << service.log();
  // No start time is given, so this covers the whole run: a page that cannot be written must not
  // cost the board its tickles.
  EXPECT_TRUE(events_named(read_events(board.events()), "fired").empty()) << service.log();
}

}  // namespace
}  // namespace tarvik::tarvikd::test
