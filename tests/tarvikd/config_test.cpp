// Configuration files, good and bad, each bad one with the exact message the administrator gets.
#include "config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "worst_case.h"

namespace tarvik::tarvikd {
namespace {

// Feeds configuration texts to load_config() and checks the values it returns or the exact message
// of the ConfigError it throws, then the worst-case times computed from such a Config. A
// ConfigFile puts the text on disk for as long as it lives; refusal() and config_of() wrap it for
// texts to be refused and accepted. Its path depends only on the process and the test, so a second
// ConfigFile in the same test overwrites the first and removes the shared file when it goes. The
// last test compares the list of keys with the manual page and the sample.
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
  // Marks the file as asked for by name, so that a missing file would be an error and not pass as
  // an empty configuration.
  source.path_named = true;
  source.command_line = std::move(command_line);
  try {
    load_config(source);
    return "";
  } catch (const ConfigError& e) {
    std::string message = e.what();
    // A message can name the file twice, as for a repeated key ("first at {file}:1"). Each search
    // starts again at the front, and the loop ends because the replacement does not contain the
    // path.
    for (std::size_t at; (at = message.find(file.path())) != std::string::npos;)
      message.replace(at, file.path().size(), "{file}");
    return message;
  }
}

using namespace std::string_view_literals;

// The text carries its length, because a plain C string would end at the first NUL and hide the
// rest of the line from the test.
struct BadCase {
  std::string_view text;  // may hold a NUL
  const char* message;
};

// Kept once, in the order the message lists the keys, and put in for {keys} by the test. A new key
// has to be added here at its place in that order.
constexpr const char* kKeys =
    "port, interval, watchdog-timeout, rearm-time, pc-reset, check-command, check-timeout, check-file, max-age, "
    "check-pidfile, max-load-1, max-load-5, max-load-15, min-available-memory, max-board-temperature, failure-grace, "
    "repair-command, repair-timeout, repair-maximum, on-stop, realtime, socket, metrics-file";

// Each row breaks one rule, so the first message is the one under test. The relations between keys
// have exact edges: a check-timeout of 10 s equal to the watchdog-timeout is already refused, and
// a third of 2 s is shown as 0.666, cut and not rounded, since 0.667 would be refused in turn. A
// value that was not given is blamed as "default KEY". 17179869184G is 2^34 x 2^30 = 2^64, one
// more than 64 bits hold. A literal with \0 needs the sv suffix, and text after a \x escape must
// not begin with a hexadecimal digit, which would join the escape.
const BadCase kBadFiles[] = {
    {"intervall = 1\n", "{file}:1: unknown key \"intervall\" (did you mean \"interval\"?); the keys are {keys}"},
    {"checkcommand = true\n",
     "{file}:1: unknown key \"checkcommand\" (did you mean \"check-command\"?); the keys are {keys}"},
    {"max-load-l = 2\n", "{file}:1: unknown key \"max-load-l\" (did you mean \"max-load-1\"?); the keys are {keys}"},
    {"colour = red\n", "{file}:1: unknown key \"colour\"; the keys are {keys}"},
    // A byte-order mark is skipped only where an editor puts it: at the start of the file.
    {"interval = 1\n\xEF\xBB\xBFrealtime = no\n",
     "{file}:2: unknown key \"\xEF\xBB\xBFrealtime\"; the keys are {keys}"},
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
     "{file}:2: interval is given again (first at {file}:1); only check-command, check-file and check-pidfile may be "
     "given more than once"},
    {"min-available-memory = 17179869184G\n",
     "{file}:1: min-available-memory = \"17179869184G\" is not accepted (that is 2^64 bytes or more, which does not "
     "fit in 64 bits); it takes bytes, a whole number with an optional K, M or G (1024, 1024^2, 1024^3), for example "
     "64M"},
    {"min-available-memory = 1099511627776M\n",
     "{file}:1: min-available-memory = \"1099511627776M\" is not accepted; it takes bytes, a whole number with an "
     "optional K, M or G (1024, 1024^2, 1024^3), for example 64M"},
    {"check-command = tr\0ue\n"sv, "{file}:1: the line holds a NUL byte"},
    {"# a comment\nport = /dev/tarvik-\0TV0001\n"sv, "{file}:2: the line holds a NUL byte"},
    {"repair-maximum = 0\n",
     "{file}:1: repair-maximum = \"0\" is not accepted; it takes how many repairs one failure gets before tickling "
     "stops, a whole number from 1 to 100"},
    {"watchdog-timeout = 10\ncheck-timeout = 10\n",
     "{file}:2: check-timeout 10 s is not less than watchdog-timeout 10 s ({file}:1): a hanging check would keep the "
     "board fed past its time-out; it takes less than 10 s (or a longer watchdog-timeout)"},
    {"check-timeout = 600\n",
     "{file}:1: check-timeout 600 s is not less than watchdog-timeout 60 s (default watchdog-timeout): a hanging check "
     "would keep the board fed past its time-out; it takes less than 60 s (or a longer watchdog-timeout)"},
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
  for (const BadCase& bad : kBadFiles) {
    std::string message = bad.message;
    // 6 is the length of "{keys}"; rows without it stay as they are.
    if (const std::size_t at = message.find("{keys}"); at != std::string::npos) message.replace(at, 6, kKeys);
    EXPECT_EQ(refusal(std::string(bad.text)), message) << bad.text;
  }
}

TEST(TarvikdConfig, ReadsEveryKeyOfAGoodFile) {
  // Where a default shows elsewhere in these tests (interval 1, watchdog-timeout 60, check-timeout
  // 5, failure-grace 0, repair-timeout 60, repair-maximum 1), the file gives another value, so
  // that a key read but dropped is noticed. The spaces before port and after "test -d /" must be
  // trimmed, and the repeated keys are interleaved to show that each list keeps its own order.
  ConfigFile file(
      "# every key\n  port = /dev/ttyUSB0\ninterval = 0.5\nwatchdog-timeout = 30\nrearm-time = 10\npc-reset = no\n"
      "check-command = true\ncheck-command = test -d /  \ncheck-timeout = 2\ncheck-file = /run/app.stamp\n"
      "max-age = 60\ncheck-pidfile = /run/app.pid\ncheck-file = /run/other.stamp\ncheck-pidfile = "
      "/run/other.pid\nmax-load-1 = 24\nmax-load-5 = 18.5\nmax-load-15 = 12\n"
      "min-available-memory = 64M\nmax-board-temperature = -5\nfailure-grace = 3\nrepair-command = systemctl "
      "restart app\nrepair-timeout = 20\nrepair-maximum = 3\non-stop = keep-armed\nrealtime = yes\nsocket = "
      "none\nmetrics-file = "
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
  EXPECT_EQ(c.check_files, (std::vector<std::string>{"/run/app.stamp", "/run/other.stamp"}));
  EXPECT_EQ(c.max_age, std::chrono::seconds(60));
  EXPECT_EQ(c.check_pidfiles, (std::vector<std::string>{"/run/app.pid", "/run/other.pid"}));
  EXPECT_EQ(c.max_load_1, 24);
  // 18.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(c.max_load_5, 18.5);
  EXPECT_EQ(c.max_load_15, 12);
  // 64M is 64 x 2^20 = 67108864 bytes.
  EXPECT_EQ(c.min_available_memory_bytes, 64u << 20);
  EXPECT_EQ(c.max_board_temperature_celsius, -5);
  EXPECT_EQ(c.failure_grace, std::chrono::seconds(3));
  EXPECT_EQ(c.repair_command, "systemctl restart app");
  EXPECT_EQ(c.repair_timeout, std::chrono::seconds(20));
  EXPECT_EQ(c.repair_maximum, 3u);
  EXPECT_EQ(c.on_stop, OnStop::KeepArmed);
  EXPECT_TRUE(c.realtime);
  // "none" is stored as an empty path.
  EXPECT_EQ(c.socket, "");
  EXPECT_EQ(c.metrics_file, "/var/lib/node_exporter/tarvik.prom");
}

TEST(TarvikdConfig, TheCommandLineReplacesAFileValueAndAddsCheckCommands) {
  // The third member is where the setting came from; it takes the place of file and line in a
  // message.
  const std::vector<Setting> command_line{{"interval", "2", "--interval"},
                                          {"check-command", "false", "--check-command"}};
  ConfigFile file("interval = 1\ncheck-command = true\n");
  ConfigSource source;
  source.path = file.path();
  source.path_named = true;
  source.command_line = command_line;
  const Config c = load_config(source);
  EXPECT_EQ(c.interval, std::chrono::seconds(2));
  // A key that may be repeated collects its values, those of the file first; interval, which may
  // not, is replaced without an error.
  EXPECT_EQ(c.check_commands, (std::vector<std::string>{"true", "false"}));
  // refusal() writes and removes the same path as the file above, which does no harm here because
  // c is already loaded and removing a missing file is not an error.
  EXPECT_EQ(refusal("", {{"interval", "x", "--interval"}}),
            "--interval: interval = \"x\" is not accepted; it takes seconds between tickles, from 0.01 to 3600 (for "
            "example 1 or 0.5)");
}

TEST(TarvikdConfig, AMissingFileIsAnErrorOnlyWhenItWasNamed) {
  ConfigSource source;
  source.path = "/nonexistent/tarvikd.conf";
  // The same path is tried twice, and only path_named differs.
  EXPECT_NO_THROW(load_config(source));
  source.path_named = true;
  try {
    load_config(source);
    // Reached only if load_config() returned; without it the test would pass when nothing is
    // thrown.
    ADD_FAILURE() << "a named file that is missing was accepted";
  } catch (const ConfigError& e) {
    EXPECT_STREQ(e.what(), "/nonexistent/tarvikd.conf: cannot be read: No such file or directory");
  }
}

// Anything but a regular file of at most 1 MiB: a start exits 2 and a reload is refused with the
// message load_config() throws. None of them may block or fill memory first.
TEST(TarvikdConfig, ReadsOnlyARegularFileOfAtMostOneMebibyte) {
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("tarvikd-unreadable-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  const std::string fifo = (scratch / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = (scratch / "big.conf").string();
  // One long comment line, harmless in its content, so that only the size can be the reason for a
  // refusal.
  std::ofstream(big) << std::string(kMaxConfigBytes + 1, '#');
  const std::string just_fits = (scratch / "fits.conf").string();
  // "interval = 2\n" is 13 bytes, so the file has exactly kMaxConfigBytes: the limit itself is
  // still accepted. The setting comes first and differs from the default of 1 s, which proves that
  // the file was read.
  std::ofstream(just_fits) << "interval = 2\n" << std::string(kMaxConfigBytes - 13, '#');
  const std::string link = (scratch / "link.conf").string();
  std::filesystem::create_symlink(just_fits, link);
  struct Case {
    std::string path;
    std::string message;  // empty: read
  };
  const Case cases[] = {
      {scratch.string(), scratch.string() + ": cannot be read: it is a folder, not a regular file"},
      {"/dev/zero", "/dev/zero: cannot be read: it is a character device, not a regular file"},
      {fifo, fifo + ": cannot be read: it is a FIFO, not a regular file"},
      {big, big + ": cannot be read: it holds more than 1048576 bytes (1 MiB)"},
      {(scratch / "missing").string(), (scratch / "missing").string() + ": cannot be read: No such file or directory"},
      {just_fits, ""},
      {link, ""},  // a link to a regular file is that file
  };
  for (const Case& c : cases) {
    ConfigSource source;
    source.path = c.path;
    source.path_named = true;
    try {
      // For a row that expects a message this call must throw; if it returns, the next line
      // reports that the file was read.
      EXPECT_EQ(load_config(source).interval, std::chrono::seconds(2)) << c.path;
      EXPECT_EQ(c.message, "") << c.path << " was read";
    } catch (const ConfigError& e) {
      // The expected value is a std::string, so the texts are compared and not the pointers.
      EXPECT_EQ(e.what(), c.message);
    }
  }
  // The default file is read when it is there, whatever is there.
  ConfigSource unnamed;
  // path_named stays false: only a missing default file is forgiven, while a folder in its place
  // is refused like a named one.
  unnamed.path = scratch.string();
  EXPECT_THROW(load_config(unnamed), ConfigError);
  std::filesystem::remove_all(scratch);
}

TEST(TarvikdConfig, SkipsAByteOrderMarkAtTheStart) {
  ConfigFile file("\xEF\xBB\xBFinterval = 2\n");
  ConfigSource source;
  source.path = file.path();
  source.path_named = true;
  EXPECT_EQ(load_config(source).interval, std::chrono::seconds(2));
}

TEST(TarvikdConfig, TheDefaultCheckTimeoutStaysBelowAShortWatchdogTimeout) {
  // Each call removes its file before the next one writes to the same path, and the timeout is
  // returned by value.
  const auto check_timeout = [](const std::string& text) {
    ConfigFile file(text);
    ConfigSource source;
    source.path = file.path();
    source.path_named = true;
    return load_config(source).check_timeout;
  };
  EXPECT_EQ(check_timeout(""), std::chrono::seconds(5));
  EXPECT_EQ(check_timeout("watchdog-timeout = 10\n"), std::chrono::seconds(5));
  // The default is 5 s until half of the watchdog-timeout is less: 10 s still gives 5 s, 2 s gives
  // 1 s. The interval is set as well because its default of 1 s is over a third of 2 s and would
  // be refused.
  EXPECT_EQ(check_timeout("watchdog-timeout = 2\ninterval = 0.5\n"), std::chrono::seconds(1));
  // A value that is given stands as it is, here 1.5 s: over half, but below the watchdog-timeout
  // of 2 s.
  EXPECT_EQ(check_timeout("watchdog-timeout = 2\ninterval = 0.5\ncheck-timeout = 1.5\n"),
            std::chrono::milliseconds(1500));
}

// For texts that must be accepted: a ConfigError is not caught and fails the calling test. The
// file is gone on return, and the Config is used without it.
Config config_of(const std::string& text) {
  ConfigFile file(text);
  ConfigSource source;
  source.path = file.path();
  source.path_named = true;
  return load_config(source);
}

// Cases worked out by hand: each term of the sum is visible in the configuration.
TEST(TarvikdWorstCase, AddsEveryTimeThatKeepsTheBoardFedAfterAFailure) {
  struct Case {
    const char* text;
    Duration worst;
  };
  // With repairs, one round is interval + repair-timeout + interval + check-timeout, multiplied by
  // repair-maximum: 3 x 17 = 51 in the fourth case, which gives 1 + 5 + 2 + 51 + 60 = 119. The
  // last case shows that the repair keys count only together with a repair-command.
  const Case cases[] = {
      // interval 1 + check-timeout 5 + watchdog-timeout 60
      {"", std::chrono::seconds(66)},
      // 0.5 + the default check-timeout, half of watchdog-timeout, 1 + 2
      {"interval = 0.5\nwatchdog-timeout = 2\n", std::chrono::milliseconds(3500)},
      // 1 + 5 + failure-grace 30 + 60
      {"failure-grace = 30\n", std::chrono::seconds(96)},
      // 1 + 5 + 2 + 3 x (1 + 10 + 1 + 5) + 60
      {"failure-grace = 2\nrepair-command = true\nrepair-timeout = 10\nrepair-maximum = 3\n",
       std::chrono::seconds(119)},
      // 2 + 5 + 1 x (2 + 60 + 2 + 5) + 60: the default repair-maximum and repair-timeout
      {"interval = 2\nrepair-command = true\n", std::chrono::seconds(136)},
      // no repair-command: repair-maximum and repair-timeout add nothing
      {"repair-maximum = 5\nrepair-timeout = 100\n", std::chrono::seconds(66)},
  };
  for (const Case& c : cases) EXPECT_EQ(worst_case_to_reset(config_of(c.text)), c.worst) << c.text;
}

TEST(TarvikdWorstCase, SaysItInSecondsAndWarnsPastTwiceTheWatchdogTimeout) {
  // One round is 1 + 3600 + 1 + 5 = 3607 s, and 1 + 5 + 0 + 3607 + 60 makes 3673 s.
  const Config repairs = config_of("repair-command = true\nrepair-timeout = 3600\n");
  EXPECT_EQ(
      worst_case_text(repairs),
      "from a failing check to the reset: at most 3673 s (interval 1 s + check-timeout 5 s + failure-grace 0 s + "
      "repair-maximum 1 x (interval + repair-timeout + interval + check-timeout) 3607 s + watchdog-timeout 60 s)");
  // The warning leaves out the watchdog-timeout, 3673 - 60 = 3613 s, names the largest share first
  // and drops the failure-grace of 0 s, which the full sum above does show.
  EXPECT_EQ(
      worst_case_warning(repairs),
      "a PC that hangs is reset only after up to 3673 s, more than twice watchdog-timeout 60 s: repair-maximum 1 x "
      "(interval + repair-timeout + interval + check-timeout) 3607 s, check-timeout 5 s, interval 1 s add 3613 s "
      "before the "
      "board's own time-out");
  // Without a reset the wording must not promise one, though the sum stays 1 + 5 + 0 + 60 = 66 s.
  // Without a repair-command the repair term is absent.
  EXPECT_EQ(worst_case_text(config_of("pc-reset = no\n")),
            "from a failing check to the board's firing (pc-reset = no: no reset): at most 66 s (interval 1 s + "
            "check-timeout 5 s + failure-grace 0 s + watchdog-timeout 60 s)");
  EXPECT_EQ(worst_case_warning(config_of("")), std::nullopt);
  // 1 + 5 + 54 + 60 is exactly twice; one more second of grace is past it.
  EXPECT_EQ(worst_case_warning(config_of("failure-grace = 54\n")), std::nullopt);
  // 1 + 5 + 55 + 60 = 121 s, against a limit of 120 s.
  EXPECT_NE(worst_case_warning(config_of("failure-grace = 55\n")), std::nullopt);
}

// Each key has its own entry in tarvikd.conf(5) and a line in the installed sample, so that no
// key is known only to the code.
TEST(TarvikdConfig, EveryKeyIsDocumentedInTheManPageAndTheSample) {
  const auto read = [](const std::string& path) {
    // A file that cannot be opened gives an empty string here, which the assertions below turn
    // into a clear failure before any key is looked up.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string manual = read(std::string(TARVIK_SOURCE_DIR) + "/tools/tarvikd.conf.5");
  const std::string sample = read(std::string(TARVIK_SOURCE_DIR) + "/packaging/tarvikd.conf");
  ASSERT_FALSE(manual.empty());
  ASSERT_FALSE(sample.empty());
  for (const KeyInfo& key : config_keys()) {
    std::string roff;
    // The manual page writes a hyphen as \-, so max-load-1 is looked for as max\-load\-1.
    for (const char* c = key.name; *c != '\0'; ++c) roff += *c == '-' ? std::string("\\-") : std::string(1, *c);
    bool entry = false;
    // A new stream for each key, so that the search starts at the top of the page. The space after
    // the name in both patterns keeps max\-load\-15 from counting as an entry for max\-load\-1.
    std::istringstream lines(manual);
    for (std::string line; std::getline(lines, line);) {
      // ".BI max\-load\-1 ", " max\-load\-5 ..." documents each key it names.
      entry = entry || (line.starts_with(".BI ") &&
                        (line.find(".BI " + roff + " ") == 0 || line.find("\" " + roff + " ") != std::string::npos));
    }
    EXPECT_TRUE(entry) << key.name << " has no entry of its own in tarvikd.conf(5)";
    // The sample must hold the key commented out at the start of a line, with no space after the #
    // and one on each side of the equals sign; a mention in running text does not count.
    EXPECT_NE(sample.find("\n#" + std::string(key.name) + " = "), std::string::npos)
        << key.name << " is not in the sample configuration";
  }
}

}  // namespace
}  // namespace tarvik::tarvikd
