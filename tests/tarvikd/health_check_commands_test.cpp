// Check commands run through HealthChecks as the loop runs them: what reaches tarvikd's log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "health_checks.h"

namespace tarvik::tarvikd {
namespace {

// Everything written to fd 2 while it lives: tarvikd's log, and whatever a check writes there.
class CapturedStderr {
 public:
  CapturedStderr()
      : path_(std::filesystem::temp_directory_path() / ("tarvikd-stderr-" + std::to_string(::getpid()))),
        saved_(::dup(STDERR_FILENO)) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~CapturedStderr() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::filesystem::remove(path_);
  }
  std::string text() const {
    std::ifstream in(path_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path path_;
  int saved_;
};

// One round as the loop does it: start, then wait on the checks' descriptors until every
// command has its result.
void run_round(HealthChecks& checks) {
  checks.start_round(Clock::now(), std::nullopt);
  for (;;) {
    std::vector<pollfd> fds;
    checks.append_poll_fds(fds);
    if (fds.empty() && !checks.next_deadline()) return;
    ::poll(fds.data(), fds.size(), 100);
    checks.collect(Clock::now());
  }
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(TarvikdCheckCommands, AFailureThatRepeatsEveryRoundIsLoggedOnceAndAgainWhenItChanges) {
  const std::filesystem::path reason =
      std::filesystem::temp_directory_path() / ("tarvikd-reason-" + std::to_string(::getpid()));
  const std::filesystem::path ending =
      std::filesystem::temp_directory_path() / ("tarvikd-ending-" + std::to_string(::getpid()));
  std::ofstream(reason) << "disk gone";
  std::ofstream(ending) << "exit 3";
  Config config;
  config.check_commands = {"echo \"app: $(cat " + reason.string() + ")\" >&2; eval \"$(cat " + ending.string() + ")\""};
  const std::string name = "check-command " + config.check_commands[0];
  CapturedStderr captured;
  HealthChecks checks(config);
  for (int round = 0; round < 4; ++round) run_round(checks);
  std::ofstream(reason) << "disk full";
  for (int round = 0; round < 3; ++round) run_round(checks);
  // Another figure is the same failure; another kind of ending is not.
  std::ofstream(ending) << "exit 4";
  for (int round = 0; round < 2; ++round) run_round(checks);
  std::ofstream(ending) << "kill -KILL $$";
  for (int round = 0; round < 2; ++round) run_round(checks);
  const std::string log = captured.text();
  std::filesystem::remove(reason);
  std::filesystem::remove(ending);

  EXPECT_EQ(count_of(log, name + ": app: disk gone\n"), 1u) << log;
  EXPECT_EQ(count_of(log, name + ": app: disk full\n"), 1u) << log;
  EXPECT_EQ(count_of(log, name + ": fails: exited with status 3\n"), 1u) << log;
  EXPECT_EQ(count_of(log, "exited with status 4"), 0u) << log;
  EXPECT_EQ(count_of(log, name + ": still fails, now: was killed by signal Killed\n"), 1u) << log;
  EXPECT_EQ(checks.failures(), 1u);
  // Nothing of the check's own reaches the log but through tarvikd's lines.
  std::istringstream lines(log);
  const std::regex own_line("(<[0-7]>|[-0-9]+ [:.0-9]+ tarvikd: )check-command .*");
  for (std::string line; std::getline(lines, line);) EXPECT_TRUE(std::regex_match(line, own_line)) << line;
  // A failed run's lines are warnings.
  if (log.starts_with("<")) {
    EXPECT_NE(log.find("<4>" + name + ": app: disk gone\n"), std::string::npos) << log;
  }
}

TEST(TarvikdCheckCommands, AChattyCheckNeitherBlocksNorFloodsTheLog) {
  Config config;
  // Far more than a pipe holds: a check that blocked on it would be killed at its time-out.
  config.check_commands = {"head -c 1000000 /dev/zero | tr '\\0' x >&2; exit 0"};
  config.check_timeout = std::chrono::seconds(20);
  CapturedStderr captured;
  HealthChecks checks(config);
  run_round(checks);
  const std::string log = captured.text();
  EXPECT_TRUE(checks.healthy()) << log.substr(0, 300);
  EXPECT_NE(log.find("(" + std::to_string(1000000 - ChildProcess::kStderrKept) + " more bytes not shown)"),
            std::string::npos)
      << log.substr(log.size() > 300 ? log.size() - 300 : 0);
  EXPECT_LT(log.size(), 2 * ChildProcess::kStderrKept);
}

}  // namespace
}  // namespace tarvik::tarvikd
