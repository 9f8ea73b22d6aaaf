// The readings the quick checks judge, from /proc's text and from files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "health_checks.h"

namespace tarvik::tarvikd {
namespace {

// The second argument picks the average: 0, 1 and 2 stand for 1, 5 and 15 minutes.
TEST(TarvikdReadings, LoadAveragesAgainstTheirLimits) {
  const std::string loadavg = "0.52 1.75 12.00 2/345 6789\n";
  EXPECT_EQ(load_problem(loadavg, 0, 1), std::optional<std::string>());
  EXPECT_EQ(load_problem(loadavg, 1, 1.5), "the load average over 5 min is 1.75, more than max-load-5 1.5");
  // 12.00 against a limit of 12 passes: a load must be above its limit to be a problem.
  EXPECT_EQ(load_problem(loadavg, 2, 12), std::optional<std::string>());
  EXPECT_EQ(load_problem("", 0, 1), "/proc/loadavg cannot be read");
}

TEST(TarvikdReadings, AvailableMemoryAgainstItsLimit) {
  const std::string meminfo = "MemTotal:       16000000 kB\nMemFree:          100000 kB\nMemAvailable:     65536 kB\n";
  EXPECT_EQ(memory_problem(meminfo, 64u << 20), std::optional<std::string>());
  EXPECT_EQ(memory_problem(meminfo, (64u << 20) + 1),
            "available memory is 67108864 bytes, less than min-available-memory 67108865");
  EXPECT_EQ(memory_problem("MemTotal: 1 kB\n", 1), "/proc/meminfo has no MemAvailable line");
  EXPECT_EQ(memory_problem("MemAvailable: 18014398509481984 kB\n", 1ULL << 40), std::optional<std::string>());
}

TEST(TarvikdReadings, APidfileNamesALiveProcessOrNot) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tarvikd-pid-" + std::to_string(::getpid()));
  // The test's own process is certain to be running. Each write below replaces the whole file and
  // closes it at the end of the statement.
  std::ofstream(path) << ::getpid() << "\n";
  EXPECT_EQ(pidfile_problem(path.string()), std::optional<std::string>());
  // The largest PID the kernel hands out is below 2^22.
  std::ofstream(path) << 4194304 << "\n";
  EXPECT_EQ(pidfile_problem(path.string()), "process 4194304 named in " + path.string() + " is not running");
  std::ofstream(path) << "not a pid\n";
  EXPECT_EQ(pidfile_problem(path.string()), path.string() + " holds no process ID");
  // With the file gone, the answer must be the read error and not the complaint about its content.
  std::filesystem::remove(path);
  EXPECT_EQ(pidfile_problem(path.string()), path.string() + " cannot be read: No such file or directory");
}

// kill(PID, 0) answers for a zombie and for any process that got the number later; neither is
// the process that wrote the file.
TEST(TarvikdReadings, APidfileFailsForAZombieAndForAProcessThatStartedAfterIt) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tarvikd-pid-" + std::to_string(::getpid()));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  // Not reaped yet: its state turns Z once it has ended.
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  std::ofstream(path) << child << "\n";
  EXPECT_EQ(pidfile_problem(path.string()), "process " + std::to_string(child) + " named in " + path.string() +
                                                " has ended (state Z) and was not yet reaped");
  ::waitpid(child, nullptr, 0);

  std::ofstream(path) << ::getpid() << "\n";
  EXPECT_EQ(pidfile_problem(path.string()), std::nullopt);
  // Written an hour before this test process started: the number is another's now.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  const std::optional<std::string> reused = pidfile_problem(path.string());
  ASSERT_TRUE(reused);
  const std::string prefix = "process " + std::to_string(::getpid()) + " named in " + path.string() + " started ";
  EXPECT_TRUE(reused->starts_with(prefix)) << *reused;
  EXPECT_TRUE(reused->ends_with(" s after the pidfile was written: it is another process with the same number"))
      << *reused;
  std::filesystem::remove(path);
}

// The clock set forward after the pidfile was written makes the process look younger than the
// file; once seen passing, the same file and the same process stay passing.
TEST(TarvikdReadings, APidfileSeenPassingIsNotFailedByAClockSetForward) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tarvikd-pid-" + std::to_string(::getpid()));
  std::ofstream(path) << ::getpid() << "\n";
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  struct stat file {};
  ASSERT_EQ(::stat(path.c_str(), &file), 0);
  std::ifstream self("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int number = 3; number < 22; ++number) fields >> field;
  unsigned long long start_ticks = 0;
  fields >> start_ticks;

  std::optional<PidfileSeen> seen = PidfileSeen{
      ::getpid(), static_cast<std::int64_t>(file.st_mtim.tv_sec) * 1000000000 + file.st_mtim.tv_nsec, start_ticks};
  EXPECT_EQ(pidfile_problem(path.string(), &seen), std::nullopt);
  EXPECT_TRUE(seen);
  // Another process under the same number is judged by the clock again.
  seen->start_ticks += 1;
  EXPECT_NE(pidfile_problem(path.string(), &seen), std::nullopt);
  EXPECT_FALSE(seen);
  std::filesystem::remove(path);
}

TEST(TarvikdReadings, AFileMustHaveChangedWithinMaxAge) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tarvikd-age-" + std::to_string(::getpid()));
  std::ofstream(path) << "x";
  EXPECT_EQ(file_age_problem(path.string(), std::chrono::seconds(60)), std::optional<std::string>());
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(120));
  const std::optional<std::string> old = file_age_problem(path.string(), std::chrono::seconds(60));
  ASSERT_TRUE(old);
  EXPECT_NE(old->find(" s ago, more than max-age 60 s"), std::string::npos) << *old;
  // Ahead of the clock by less than max-age: a clock a little behind the writer's.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(30));
  EXPECT_EQ(file_age_problem(path.string(), std::chrono::seconds(60)), std::optional<std::string>());
  // Further ahead, it would pass until that date comes.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(120));
  const std::optional<std::string> ahead = file_age_problem(path.string(), std::chrono::seconds(60));
  ASSERT_TRUE(ahead);
  EXPECT_TRUE(ahead->starts_with(path.string() + " last changed 1")) << *ahead;
  EXPECT_TRUE(ahead->ends_with(" s in the future, more than max-age 60 s ahead: the clock moved")) << *ahead;
  std::filesystem::remove(path);
  EXPECT_EQ(file_age_problem(path.string(), std::chrono::seconds(60)),
            path.string() + " cannot be read: No such file or directory");
}

}  // namespace
}  // namespace tarvik::tarvikd
