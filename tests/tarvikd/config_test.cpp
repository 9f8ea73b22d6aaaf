// Configuration files, good and bad, each bad one with the exact message the administrator gets.
#include "config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tarvik::tarvikd {
namespace {

class ConfigFile {
 public:
  explicit ConfigFile(const std::string& text)
      : path_(std::filesystem::temp_directory_path() /
              ("tarvikd-config-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".conf")) {
    std::ofstream(path_) << text;
  }
  ~ConfigFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// The message load_config() refuses the file with, "{file}" standing for its path; empty when
// it is accepted.
std::string refusal(const std::string& text, std::vector<Setting> command_line = {}) {
  ConfigFile file(text);
  ConfigSource source;
  source.path = file.path();
  source.path_named = true;
  source.command_line = std::move(command_line);
  try {
    load_config(source);
    return "";
  } catch (const ConfigError& e) {
    std::string message = e.what();
    for (std::size_t at; (at = message.find(file.path())) != std::string::npos;)
      message.replace(at, file.path().size(), "{file}");
    return message;
  }
}

struct BadCase {
  const char* text;
  const char* message;
};

const BadCase kBadFiles[] = {
    {"intervall = 1\n",
     "{file}:1: unknown key \"intervall\"; the keys are port, interval, watchdog-timeout, rearm-time, pc-reset, "
     "check-command, check-timeout, check-file, max-age, check-pidfile, max-load-1, max-load-5, max-load-15, "
     "min-available-memory, max-board-temperature, failure-grace, repair-command, repair-timeout, repair-maximum, "
     "on-stop, realtime, "
     "socket, metrics-file"},
    {"# comment\n\ninterval\n", "{file}:3: \"interval\" is not a key = value line"},
    {"interval =\n",
     "{file}:1: interval has no value; it takes seconds between tickles, from 0.01 to 3600 (for example 1 or 0.5)"},
    {"interval = 1s\n",
     "{file}:1: interval = \"1s\" is not accepted; it takes seconds between tickles, from 0.01 to 3600 (for example 1 "
     "or "
     "0.5)"},
    {"interval = 0\n",
     "{file}:1: interval = \"0\" is not accepted; it takes seconds between tickles, from 0.01 to 3600 (for example 1 "
     "or "
     "0.5)"},
    {"watchdog-timeout = 65536\n",
     "{file}:1: watchdog-timeout = \"65536\" is not accepted; it takes whole seconds from 1 to 65535"},
    {"watchdog-timeout = 2.5\n",
     "{file}:1: watchdog-timeout = \"2.5\" is not accepted; it takes whole seconds from 1 to 65535"},
    {"rearm-time = -1\n", "{file}:1: rearm-time = \"-1\" is not accepted; it takes whole seconds from 0 to 65535"},
    {"pc-reset = on\n", "{file}:1: pc-reset = \"on\" is not accepted; it takes yes or no"},
    {"on-stop = stay\n", "{file}:1: on-stop = \"stay\" is not accepted; it takes disarm or keep-armed"},
    {"min-available-memory = 64MB\n",
     "{file}:1: min-available-memory = \"64MB\" is not accepted; it takes bytes, a whole number with an optional K, M "
     "or "
     "G (1024, 1024^2, 1024^3), for example 64M"},
    {"max-board-temperature = 200\n",
     "{file}:1: max-board-temperature = \"200\" is not accepted; it takes whole degrees Celsius from -128 to 127"},
    {"interval = 1\ninterval = 2\n",
     "{file}:2: interval is given again (first at {file}:1); only check-command may be given more than once"},
    {"watchdog-timeout = 3\ninterval = 1.5\n",
     "{file}:2: interval 1.5 s is more than a third of watchdog-timeout 3 s; it takes at most 1 s (or a longer "
     "watchdog-timeout)"},
    {"watchdog-timeout = 2\n",
     "default interval: interval 1 s is more than a third of watchdog-timeout 2 s; it takes at most 0.666 s (or a "
     "longer watchdog-timeout)"},
    {"check-file = /run/app.stamp\n", "{file}:1: check-file needs max-age, seconds from 0.01 to 1000000"},
    {"max-age = 10\n", "{file}:1: max-age needs check-file, the file whose age it limits"},
};

TEST(TarvikdConfig, RefusesEachBadFileWithWhereAndWhatIsAccepted) {
  for (const BadCase& bad : kBadFiles) EXPECT_EQ(refusal(bad.text), bad.message) << bad.text;
}

TEST(TarvikdConfig, ReadsEveryKeyOfAGoodFile) {
  ConfigFile file(
      "# every key\n  port = /dev/ttyUSB0\ninterval = 0.5\nwatchdog-timeout = 30\nrearm-time = 10\npc-reset = no\n"
      "check-command = true\ncheck-command = test -d /  \ncheck-timeout = 2\ncheck-file = /run/app.stamp\n"
      "max-age = 60\ncheck-pidfile = /run/app.pid\nmax-load-1 = 24\nmax-load-5 = 18.5\nmax-load-15 = 12\n"
      "min-available-memory = 64M\nmax-board-temperature = -5\nfailure-grace = 3\nrepair-command = systemctl "
      "restart app\nrepair-timeout = 20\non-stop = keep-armed\nrealtime = yes\nsocket = none\nmetrics-file = "
      "/var/lib/node_exporter/tarvik.prom\n");
  ConfigSource source;
  source.path = file.path();
  source.path_named = true;
  const Config c = load_config(source);
  EXPECT_EQ(c.port, "/dev/ttyUSB0");
  EXPECT_EQ(c.interval, std::chrono::milliseconds(500));
  EXPECT_EQ(c.watchdog_timeout_s, 30);
  EXPECT_EQ(c.rearm_time_s, 10);
  EXPECT_FALSE(c.pc_reset);
  EXPECT_EQ(c.check_commands, (std::vector<std::string>{"true", "test -d /"}));
  EXPECT_EQ(c.check_timeout, std::chrono::seconds(2));
  EXPECT_EQ(c.check_file, "/run/app.stamp");
  EXPECT_EQ(c.max_age, std::chrono::seconds(60));
  EXPECT_EQ(c.check_pidfile, "/run/app.pid");
  EXPECT_EQ(c.max_load_1, 24);
  EXPECT_EQ(c.max_load_5, 18.5);
  EXPECT_EQ(c.max_load_15, 12);
  EXPECT_EQ(c.min_available_memory_bytes, 64u << 20);
  EXPECT_EQ(c.max_board_temperature_celsius, -5);
  EXPECT_EQ(c.failure_grace, std::chrono::seconds(3));
  EXPECT_EQ(c.repair_command, "systemctl restart app");
  EXPECT_EQ(c.repair_timeout, std::chrono::seconds(20));
  EXPECT_EQ(c.on_stop, OnStop::KeepArmed);
  EXPECT_TRUE(c.realtime);
  EXPECT_EQ(c.socket, "");
  EXPECT_EQ(c.metrics_file, "/var/lib/node_exporter/tarvik.prom");
}

TEST(TarvikdConfig, TheCommandLineReplacesAFileValueAndAddsCheckCommands) {
  const std::vector<Setting> command_line{{"interval", "2", "--interval"},
                                          {"check-command", "false", "--check-command"}};
  ConfigFile file("interval = 1\ncheck-command = true\n");
  ConfigSource source;
  source.path = file.path();
  source.path_named = true;
  source.command_line = command_line;
  const Config c = load_config(source);
  EXPECT_EQ(c.interval, std::chrono::seconds(2));
  EXPECT_EQ(c.check_commands, (std::vector<std::string>{"true", "false"}));
  EXPECT_EQ(refusal("", {{"interval", "x", "--interval"}}),
            "--interval: interval = \"x\" is not accepted; it takes seconds between tickles, from 0.01 to 3600 (for "
            "example 1 or 0.5)");
}

TEST(TarvikdConfig, AMissingFileIsAnErrorOnlyWhenItWasNamed) {
  ConfigSource source;
  source.path = "/nonexistent/tarvikd.conf";
  EXPECT_NO_THROW(load_config(source));
  source.path_named = true;
  try {
    load_config(source);
    ADD_FAILURE() << "a named file that is missing was accepted";
  } catch (const ConfigError& e) {
    EXPECT_STREQ(e.what(), "/nonexistent/tarvikd.conf: cannot be read: No such file or directory");
  }
}

}  // namespace
}  // namespace tarvik::tarvikd
