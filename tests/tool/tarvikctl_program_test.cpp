// The tarvikctl program end to end: tool, library, Linux provider, pseudo-terminal, simulator.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "tool_runner.h"

namespace tarvik::test::tool {
namespace {

using Args = std::vector<std::string>;

// The space goes in once there is text to separate, so an empty argument shows as a double space:
// --port, "" and status give "--port  status". The help test also builds its expected messages
// from this, so a change of separator breaks more than the traces.
std::string joined(const Args& args) {
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

// Takes its own copy, so a table entry passed in stays as it is for the next run. The option goes
// in front of the subcommand; StatusShowsEverySectionAsTextAndAsJson covers the place after it.
Args simulated(Args args) {
  args.insert(args.begin(), "--simulate");
  return args;
}

struct CommandCase {
  Args args;
  bool prints;  // a read, or a write that shows the board's answer; with --json every command prints
};

// Every subcommand, in the form a user would first try it.
const std::vector<CommandCase>& every_command() {
  static const std::vector<CommandCase> cases{
      {{"status"}, true},
      {{"version"}, true},
      {{"info"}, true},
      {{"temp"}, true},
      {{"watchdog", "get"}, true},
      {{"watchdog", "set", "100", "50"}, false},
      {{"watchdog", "set", "0", "0", "--flags", "1"}, false},
      {{"watchdog", "enable"}, false},
      {{"watchdog", "disable"}, false},
      {{"power-on-delay", "get"}, true},
      {{"power-on-delay", "set", "3", "4", "--flags", "1"}, true},
      {{"power-on-delay", "set", "3", "4"}, false},
      {{"pc-reset", "enable", "700"}, true},
      {{"pc-reset", "disable"}, true},
      {{"reset-count"}, true},
      {{"inputs", "--select", "2"}, true},
      {{"relay", "1"}, true},
      {{"buzzer", "get"}, true},
      {{"buzzer", "set", "3", "10", "20"}, false},
      {{"temp-offset"}, true},
      {{"temp-offset", "3"}, true},
      {{"temp-offset", "-16"}, true},
      {{"relay-pulse", "7"}, true},
      {{"user-code", "0011223344556677"}, true},
      {{"usb-suspend", "1"}, true},
      {{"ether-allowed"}, true},
      {{"ip", "get", "--selector", "0"}, true},
      {{"ip", "set", "10.0.0.2", "255.0.0.0", "10.0.0.1"}, false},
      {{"udp-port", "8000"}, true},
      {{"ether-reset"}, false},
  };
  return cases;
}

TEST(TarvikctlProgram, EveryCommandRunsAgainstTheSimulatorWithAndWithoutJson) {
  for (const CommandCase& command : every_command()) {
    for (const bool json : {false, true}) {
      Args args = simulated(command.args);
      if (json) args.push_back("--json");
      SCOPED_TRACE(joined(args));
      const ToolRun run = run_tarvikctl(args);
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(run.err, "");
      // Compares two truths, so unexpected output fails as well as missing output: "watchdog
      // enable" must be silent as text and must print with --json.
      EXPECT_EQ(!run.out.empty(), json || command.prints) << run.out;
      if (json) {
        // parse throws on malformed text, such as an empty output; caught here, it is one failure
        // under its own trace, and the loop goes on to the remaining commands.
        EXPECT_NO_THROW({ EXPECT_TRUE(nlohmann::json::parse(run.out).is_object()); }) << run.out;
      }
    }
  }
}

TEST(TarvikctlProgram, StatusShowsEverySectionAsTextAndAsJson) {
  const ToolRun text = run_tarvikctl({"--simulate", "status"});
  ASSERT_EQ(text.exit_code, 0) << text.err;
  // The strings carry their indentation and the spaces before the value, so they pin the columns
  // of those rows as well as the labels. Each is searched for on its own; their order is left to
  // the README test.
  for (const char* line :
       {"Versions\n", "  Library    ", " 01.03.00 (0x00010300)\n", "Board\n", "  MAC address    ", "Temperature\n",
        "Watchdog\n", "Stored settings\n", "Ethernet\n", "    IP address 1      "}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << "no \"" << line << "\" in\n" << text.out;
  }
  const ToolRun json = run_tarvikctl({"status", "--simulate", "--json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  const nlohmann::json status = nlohmann::json::parse(json.out);
  EXPECT_EQ(status["versions"]["library"], "01.03.00");
  EXPECT_TRUE(status["board"]["mac"].is_string());
  // A reading is checked for its type, not its value. The fields compared with numbers below are
  // tied to what the simulator starts with, so a change of its defaults must be made here too.
  EXPECT_TRUE(status["temperature"]["temperature_celsius"].is_number_integer());
  EXPECT_TRUE(status["ethernet"]["ip_selector_0"]["address_1"].is_string());
  // The board's model gives the fields their names, and the keys their units.
  EXPECT_EQ(status["board"]["serial_number"], 1234);
  EXPECT_EQ(status["board"]["watchdog_enabled"], false);
  EXPECT_EQ(status["board"]["pc_reset_enabled"], true);
  EXPECT_EQ(status["watchdog"]["timeout_seconds"], 60);
  EXPECT_EQ(status["watchdog"]["rearm_seconds"], 30);
  EXPECT_EQ(status["watchdog"]["countdown_seconds"], 0);
  EXPECT_EQ(status["watchdog"]["power_on_delay_1_seconds"], 10);
  EXPECT_EQ(status["io"]["buzzer_mode"], 2);
  EXPECT_TRUE(status["io"]["buzzer_on_time_10ms"].is_number_integer());
  EXPECT_EQ(status["settings"]["relay_pulse_100ms"], 5);
  EXPECT_EQ(status["settings"]["temp_offset_celsius"], 0);
  EXPECT_EQ(status["settings"]["suspend_mode"], 0);
  EXPECT_EQ(status["settings"]["previous_suspend_mode"], 0);
}

// The file's name holds the process id but not the test's name, so tests of this fixture in one
// process share the path one after another. Removing it before and after each test makes the first
// run start without stored state.
class StateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() / ("tarvikctl-state-" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(path_);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // Puts the common options in front of the command and returns the parsed output. An empty output
  // gives a null value instead of a parse exception, so a comparison on a field of the returned
  // value fails with both sides shown.
  nlohmann::json run_json(Args args) {
    args.insert(args.begin(), {"--simulate", "--state", path_.string(), "--json"});
    const ToolRun run = run_tarvikctl(args);
    EXPECT_EQ(run.exit_code, 0) << joined(args) << "\n" << run.err;
    return run.out.empty() ? nlohmann::json() : nlohmann::json::parse(run.out);
  }

  std::filesystem::path path_;
};

// Each run starts and stops its own simulator, so a value that reads back in a later run went to
// the board and was kept.
TEST_F(StateFile, ValuesSetInOneRunReadBackInTheNext) {
  // The five writes come before the first read, so a value must also survive later runs that store
  // something else: the UDP port is kept through four more writes before it is read.
  run_json({"udp-port", "65535"});
  // Given with colons, the code reads back as 16 plain hex digits: the separators are a form of
  // input and are not stored. The ether-allowed value below is given without them.
  run_json({"user-code", "00:01:02:03:fe:ff:10:20"});
  run_json({"ether-allowed", "0102030405060708"});
  run_json({"ip", "set", "10.1.2.3", "255.255.0.0", "10.1.0.1", "--selector", "0"});
  // A negative number starts with a dash like an option does; the parser has to hand it on as the
  // value.
  run_json({"temp-offset", "-1"});

  EXPECT_EQ(run_json({"udp-port"})["udp_port"], 65535);
  EXPECT_EQ(run_json({"user-code"})["user_code"], "00010203feff1020");
  EXPECT_EQ(run_json({"ether-allowed"})["ether_allowed"], "0102030405060708");
  const nlohmann::json ip = run_json({"ip", "get", "--selector", "0"});
  EXPECT_EQ(ip["address_1"], "10.1.2.3");
  EXPECT_EQ(ip["address_2"], "255.255.0.0");
  EXPECT_EQ(ip["address_3"], "10.1.0.1");
  EXPECT_EQ(run_json({"temp-offset"})["temp_offset_celsius"], -1);
}

TEST(TarvikctlProgram, BadValuesExitTwoNamingTheValueAndTheRange) {
  // Each message names the argument at fault, so a row with several values also shows that the
  // right one was blamed: in "buzzer set 1 2 256" it is the off-time. The limits are tried from
  // outside here, 16 and -17 for the temperature offset; every_command() has -16 as an accepted
  // value.
  const struct {
    Args args;
    const char* message;
  } cases[] = {
      {{"udp-port", "65536"}, "UDP port: \"65536\" is out of range; it takes a whole number from 0 to 65535"},
      {{"temp-offset", "16"},
       "temperature offset in degrees C: \"16\" is out of range; it takes a whole number from -16 to 15"},
      {{"temp-offset", "-17"}, "temperature offset in degrees C: \"-17\" is out of range"},
      {{"watchdog", "set", "-1", "5"}, "watchdog time-out in seconds: \"-1\" is out of range"},
      {{"watchdog", "set", "5", "ten"}, "watchdog re-arm time in seconds: \"ten\" is not a number"},
      {{"buzzer", "set", "1", "2", "256"}, "buzzer off-time in 10 ms: \"256\" is out of range"},
      {{"ip", "set", "1.2.3.4", "1.2.3.300", "1.1.1.1"}, "IP address 2: \"1.2.3.300\" is not an IPv4 address"},
      {{"user-code", "0011"}, "USB user code: \"0011\" is not 8 bytes of hex"},
      {{"watchdog", "set", "5"}, "REARM is required"},
      {{"--port", "/dev/ttyUSB0", "--simulate", "status"}, "--simulate excludes --port"},
      {{"no-such-command"}, "not expected: no-such-command"},
      {{"watchdog"}, "watchdog needs a subcommand: get, set, enable or disable"},
      {{"--state", "x.json", "status"}, "--state requires --simulate"},
      // An empty name, as from an unset variable, is not the option left out.
      {{"--port", "", "status"}, "--port: an empty path names no file"},
      {{"--simulate", "--state", "", "status"}, "--state: an empty path names no file"},
      {{"--simulate", "metrics", "--output", ""}, "--output: an empty path names no file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const ToolRun run = run_tarvikctl(c.args);
    // Across these tests the exit code tells the kinds of failure apart: 2 for a command line that
    // is refused, 1 for a board or library failure, 3 for output that cannot be written.
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Every message, the command-line parser's too, says which program speaks.
    EXPECT_TRUE(run.err.starts_with("tarvikctl: ")) << run.err;
  }
}

// The board takes all-zero times, a selector with bit 7 and a buzzer mode other than 1 to 3 as a
// read: such a "set" would change nothing, so it is refused before anything is sent.
TEST(TarvikctlProgram, SetsTheBoardWouldTakeAsReadsAreRefusedWithTheReason) {
  // The watchdog reason shows the parsed numbers, so 0x0 appears as 0, while the ip reason repeats
  // the selector as typed. Both 0x81 and 128, which is 0x80, have bit 7 set. One non-zero flag is
  // enough to make a write: every_command() runs "watchdog set 0 0 --flags 1" with success.
  const struct {
    Args args;
    const char* reason;
  } cases[] = {
      {{"watchdog", "set", "0", "0"},
       "watchdog set 0 0 would not write: the board takes a request whose values and "
       "flags are all 0 as a read"},
      {{"watchdog", "set", "0x0", "0", "--flags", "0"}, "watchdog set 0 0 would not write"},
      {{"power-on-delay", "set", "0", "0"}, "power-on-delay set 0 0 would not write"},
      {{"ip", "set", "10.0.0.2", "255.0.0.0", "10.0.0.1", "--selector", "0x81"},
       "ip set --selector 0x81 would not write: the board takes a selector with bit 7 (0x80) set as a read"},
      {{"ip", "set", "10.0.0.2", "255.0.0.0", "10.0.0.1", "--selector", "128"},
       "ip set --selector 128 would not write"},
      {{"buzzer", "set", "0", "0", "0"},
       "buzzer set 0 would not write: the board acts on the modes 1 (on), 2 (off) "
       "and 3 (beep) only"},
      {{"buzzer", "set", "4", "10", "10"}, "buzzer set 4 would not write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    // No simulator is given: a refusal comes before the board is opened.
    const ToolRun run = run_tarvikctl(c.args, {{"TARVIK_D2XX_PORT", "/nonexistent/ttyUSB9"}});
    // The code itself shows the order: had the tool gone on to open this port, it would have
    // exited 1 with WD_Open failed, as in NoBoardExitsOneWithAHintButVersionStillShowsTheDriver.
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("tarvikctl: " + std::string(c.reason)), std::string::npos) << run.err;
  }
}

TEST(TarvikctlProgram, VersionOptionPrintsTheToolsVersion) {
  const ToolRun run = run_tarvikctl({"--version"});
  EXPECT_EQ(run.exit_code, 0);
  // regex_match must cover the whole output, so an extra line or a missing newline fails. The
  // numbers are left open, so that a new release does not need a change here.
  EXPECT_TRUE(std::regex_match(run.out, std::regex("tarvikctl [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << run.out;
}

// A set command that prints nothing for a person prints, with --json, what it sent.
TEST(TarvikctlProgram, JsonSetCommandsPrintWhatWasWritten) {
  // The caller adds --json; the lambda adds --simulate. It checks with EXPECT because ASSERT
  // returns without a value and so cannot be used in a function that returns one.
  const auto json_of = [](const Args& args) {
    const ToolRun run = run_tarvikctl(simulated(args));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return nlohmann::json::parse(run.out);
  };
  // JSON objects compare by keys and values, not by the order of the keys, and an additional key
  // makes them unequal. The flags were not given on the command line, yet the output must state
  // the 0 that was used.
  EXPECT_EQ(json_of({"watchdog", "set", "100", "50", "--json"}),
            nlohmann::json({{"timeout_seconds", 100}, {"rearm_seconds", 50}, {"flags", 0}}));
  EXPECT_EQ(json_of({"watchdog", "enable", "--json"}), nlohmann::json({{"watchdog_enabled", true}}));
  // With flag 1 the result also has "confirmed". This is the form that every_command() lists as
  // printing without --json, while the same command without flags is silent there.
  EXPECT_EQ(json_of({"power-on-delay", "set", "3", "4", "--flags", "1", "--json"}),
            nlohmann::json(
                {{"power_on_delay_1_seconds", 3}, {"power_on_delay_2_seconds", 4}, {"flags", 1}, {"confirmed", true}}));
  EXPECT_EQ(json_of({"buzzer", "set", "3", "10", "20", "--json"}),
            nlohmann::json({{"buzzer_mode", 3}, {"buzzer_on_time_10ms", 10}, {"buzzer_off_time_10ms", 20}}));
  EXPECT_EQ(json_of({"ip", "set", "10.0.0.2", "255.0.0.0", "10.0.0.1", "--selector", "0", "--json"}),
            nlohmann::json(
                {{"selector", 0}, {"address_1", "10.0.0.2"}, {"address_2", "255.0.0.0"}, {"address_3", "10.0.0.1"}}));
  EXPECT_EQ(json_of({"ether-reset", "--action", "2", "--json"}), nlohmann::json({{"action", 2}}));
}

TEST(TarvikctlProgram, AMisbehavingBoardExitsOneWithTheLibraryTexts) {
  // The texts run over line ends, so the error text and the info text must stand next to each
  // other in this order. The row for unknown-command stops after the error text and leaves the
  // info text open.
  const struct {
    const char* fault;
    const char* status_line;
    const char* texts;
  } cases[] = {
      {"silent", "WD_GetTempTickle failed: WD_ERR_READ (8)",
       "  error text: WD Read Count Fail - RxCount = 0\n  info text:  Bytes read should be = 8\n"},
      {"bad-checksum", "WD_GetTempTickle failed: WD_ERR_REPLY_CHECKSUM (10)",
       "  error text: ** ERROR ** in TarvikBuffTxRX() - CheckSum Error\n  info text:  (empty)\n"},
      {"unknown-command", "WD_GetTempTickle failed: WD_ERR_BAD_COMMAND (12)",
       "  error text: Invalid command - WD may need newer firmware\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    const ToolRun run = run_tarvikctl({"--simulate", "--simulate-fault", c.fault, "temp"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.status_line), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.texts), std::string::npos) << run.err;
  }
}

// Bytes after each reply are the purge's to drop: a whole status, one call straight after
// another, reads as it does without them.
TEST(TarvikctlProgram, BytesAfterEveryReplyLeaveEveryCallWhole) {
  for (const char* command : {"status", "info"}) {
    SCOPED_TRACE(command);
    const ToolRun run = run_tarvikctl({"--simulate", "--simulate-fault", "late-bytes", command});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The simulated board's MAC address is in both reports. Bytes left over from one reply and
    // taken for the start of the next would shift it, even if the command still exited 0.
    EXPECT_NE(run.out.find("02:54:52:56:4b:01"), std::string::npos) << run.out;
  }
}

TEST(TarvikctlProgram, NoBoardExitsOneWithAHintButVersionStillShowsTheDriver) {
  const Environment no_board{{"TARVIK_D2XX_PORT", "/nonexistent/ttyUSB9"}};
  const ToolRun status = run_tarvikctl({"status"}, no_board);
  EXPECT_EQ(status.exit_code, 1);
  // The library's status comes first and the provider's hint after it; the digits of the driver
  // version are left open, since only its presence matters here.
  EXPECT_NE(status.err.find("WD_Open failed: WD_ERR_NOT_FOUND (3)"), std::string::npos) << status.err;
  EXPECT_NE(status.err.find("info text:  D2xx Dll Version = 0x"), std::string::npos) << status.err;
  EXPECT_NE(status.err.find("hint: the Linux provider tried only /nonexistent/ttyUSB9, the port TARVIK_D2XX_PORT "
                            "(or --port) names, and not the description: /nonexistent/ttyUSB9 does not exist"),
            std::string::npos)
      << status.err;
  // --port is the same as the variable.
  const ToolRun port = run_tarvikctl({"--port", "/nonexistent/ttyUSB9", "temp"});
  EXPECT_EQ(port.exit_code, 1);
  EXPECT_NE(port.err.find("hint: the Linux provider tried only /nonexistent/ttyUSB9"), std::string::npos) << port.err;

  const ToolRun version = run_tarvikctl({"version", "--json"}, no_board);
  EXPECT_EQ(version.exit_code, 0) << version.err;
  const nlohmann::json versions = nlohmann::json::parse(version.out);
  EXPECT_EQ(versions["library"], "01.03.00");
  EXPECT_TRUE(versions["d2xx"].is_string());
}

// Every line a sample or a HELP or TYPE comment; a gauge's name carries its unit, none ends in _count.
void expect_exposition_format(const std::string& page) {
  // A name, an optional label block, one space and a plain decimal number:
  // tarvik_power_on_delay_seconds{delay="2"} 5 matches. An exponent, NaN, a timestamp or a label
  // value with a quote or backslash does not, so a metric that needs one of these must widen the
  // pattern. A blank line matches neither pattern and fails.
  const std::regex sample(R"([a-z_]+(\{([a-z_][a-z0-9_]*="[^"\\]*",?)+\})? -?[0-9]+(\.[0-9]+)?)");
  const std::regex comment(R"(# (HELP|TYPE) [a-z_]+ .+)");
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(std::regex_match(line, sample) || std::regex_match(line, comment)) << line;
    std::smatch name;
    // Group 2 is the metric's name on both kinds of line: for "# TYPE tarvik_up gauge", group 1
    // takes "# TYPE " and group 2 takes "tarvik_up". ASSERT leaves this helper only; the calling
    // test goes on.
    ASSERT_TRUE(std::regex_search(line, name, std::regex(R"(^(# [A-Z]+ )?([a-z_]+))")));
    EXPECT_FALSE(name[2].str().ends_with("_count")) << line;
  }
  // getline hides whether the last line ended in a newline, so that is checked apart. This also
  // rejects an empty page, for which the loop does nothing.
  EXPECT_TRUE(page.ends_with("\n"));
}

TEST(TarvikctlProgram, MetricsAreInTheTextExpositionFormat) {
  const ToolRun run = run_tarvikctl({"--simulate", "metrics"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  expect_exposition_format(run.out);
  // Newlines at both ends pin a whole line; the temperature has none at its end because its value
  // may differ.
  for (const char* line : {"\ntarvik_up 1\n", "\ntarvik_temperature_celsius ", "\ntarvik_watchdog_timeout_seconds 60\n",
                           "\ntarvik_watchdog_rearm_seconds 30\n", "\ntarvik_watchdog_enabled 0\n",
                           "\ntarvik_power_on_delay_seconds{delay=\"2\"} 5\n", "\ntarvik_pc_resets 0\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " not in\n" << run.out;
  }
  // The tickle flag was always 1, set by the tool's own request before it.
  EXPECT_EQ(run.out.find("tarvik_tickle"), std::string::npos) << run.out;
}

// As exporters do: a failed reading is a whole page that says the board is down, and exit 0, so
// that a collector does not keep the last good readings.
TEST(TarvikctlProgram, MetricsOfAFailingBoardAreAWholePageWithUpZero) {
  const ToolRun silent = run_tarvikctl({"--simulate", "--simulate-fault", "silent", "metrics"});
  EXPECT_EQ(silent.exit_code, 0);
  expect_exposition_format(silent.out);
  EXPECT_NE(silent.out.find("\ntarvik_up 0\n"), std::string::npos) << silent.out;
  EXPECT_NE(silent.out.find("tarvik_failure_info{function=\"WD_GetTempTickle\",status=\"WD_ERR_READ\"} 1\n"),
            std::string::npos)
      << silent.out;
  // The search is for the name anywhere, so the metric's HELP and TYPE lines must be gone too, not
  // just its sample.
  EXPECT_EQ(silent.out.find("tarvik_temperature"), std::string::npos) << silent.out;
  // The page goes to standard output and the reason to standard error, so a person running the
  // command still sees it although the exit code is 0.
  EXPECT_NE(silent.err.find("tarvikctl: WD_GetTempTickle failed: WD_ERR_READ (8)"), std::string::npos) << silent.err;

  const ToolRun no_board = run_tarvikctl({"metrics"}, {{"TARVIK_D2XX_PORT", "/nonexistent/ttyUSB9"}});
  EXPECT_EQ(no_board.exit_code, 0);
  expect_exposition_format(no_board.out);
  EXPECT_NE(no_board.out.find("\ntarvik_up 0\n"), std::string::npos) << no_board.out;
  EXPECT_NE(no_board.out.find("function=\"WD_Open\",status=\"WD_ERR_NOT_FOUND\""), std::string::npos);
}

// Each row's label and where its value starts: the readings change, the layout does not.
std::vector<std::string> layout_of(const std::string& report) {
  std::vector<std::string> rows;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    // The search starts behind the indentation, whose own two spaces would otherwise count as the
    // gap. For "  Library    01.03.00" it starts at 2, finds the gap at 9 and the value at 13, and
    // the row kept is "  Library    ".
    const std::size_t gap = line.find("  ", line.find_first_not_of(' '));
    const std::size_t value = gap == std::string::npos ? std::string::npos : line.find_first_not_of(' ', gap);
    // A line without two spaces in a row, such as a heading or an empty line, is kept whole and so
    // must be the same in both reports.
    rows.push_back(value == std::string::npos ? line : line.substr(0, value));
  }
  return rows;
}

TEST(TarvikctlProgram, TheReadmeShowsTheStatusAsTheToolPrintsIt) {
  std::ifstream file(PROJECT_README);
  const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t start = readme.find("```text\nVersions\n");
  // Stops here if the README could not be read or has no such block; the positions computed below
  // would mean nothing.
  ASSERT_NE(start, std::string::npos);
  // Steps over the opening fence but not over "Versions", which is the first row of the report and
  // has to be compared as well.
  const std::size_t body = start + std::string("```text\n").size();
  const std::string sample = readme.substr(body, readme.find("```", body) - body);
  const ToolRun run = run_tarvikctl({"--simulate", "status"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(layout_of(sample), layout_of(run.out)) << run.out;
}

// The names a --help lists under "Subcommands:", one a line up to the blank line.
std::vector<std::string> subcommands_of_help(const std::string& help) {
  std::vector<std::string> names;
  const std::size_t start = help.find("Subcommands:\n");
  // An empty result is how the walk over the help recognises a command without subcommands.
  if (start == std::string::npos) return names;
  // 13 is the length of "Subcommands:\n": eleven letters, the colon and the newline.
  std::istringstream lines(help.substr(start + 13));
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    std::string name;
    // Reading one word skips the indentation before the name and drops the description after it.
    std::istringstream(line) >> name;
    names.push_back(name);
  }
  return names;
}

// Every subcommand and group the help reaches has a help of its own, whose examples are its own;
// a group left without its subcommand says which there are.
TEST(TarvikctlProgram, EverySubcommandsHelpShowsItsOwnExamples) {
  // Paths still to visit, used as a stack: "watchdog" is taken off and its subcommands are put on
  // as "watchdog get", "watchdog set" and so on, so groups are followed to whatever depth the help
  // has.
  std::vector<Args> pending;
  for (const std::string& name : subcommands_of_help(run_tarvikctl({"--help"}).out)) pending.push_back({name});
  std::size_t seen = 0;
  while (!pending.empty()) {
    // A copy, not a reference: pop_back destroys the element, and the path is needed to the end of
    // the loop.
    const Args path = pending.back();
    pending.pop_back();
    ++seen;
    SCOPED_TRACE(joined(path));
    Args help_args = path;
    help_args.push_back("--help");
    const ToolRun help = run_tarvikctl(help_args);
    EXPECT_EQ(help.exit_code, 0) << help.err;
    EXPECT_NE(help.out.find("\nExamples:\n  tarvikctl " + joined(path)), std::string::npos) << help.out;
    const std::vector<std::string> children = subcommands_of_help(help.out);
    if (children.empty()) continue;
    std::string list;
    for (std::size_t i = 0; i < children.size(); ++i) {
      // Builds the list as the tool words it: the first name bare, the last after " or ", those
      // between after a comma. get, set, enable and disable give "get, set, enable or disable"; a
      // single name stays alone.
      list += (i == 0 ? "" : i + 1 == children.size() ? " or " : ", ") + children[i];
      Args child = path;
      child.push_back(children[i]);
      pending.push_back(child);
    }
    const ToolRun alone = run_tarvikctl(path);
    EXPECT_EQ(alone.exit_code, 2);
    // The whole of standard error is compared, so a group's refusal must be this one line with no
    // hint or usage text after it.
    EXPECT_EQ(alone.err, "tarvikctl: " + joined(path) + " needs a subcommand: " + list + "; see tarvikctl " +
                             joined(path) + " --help\n");
  }
  // Guards against a walk that checks nothing: if the heading of the list were reworded,
  // subcommands_of_help() would return no names and the loop would pass without a single run.
  EXPECT_GT(seen, 30u);
}

// Whether a bold macro line of the man page (.B, .BR, .BI) starts with the name: the page's
// heading of that subcommand.
bool man_page_names(const std::string& man, const std::string& name) {
  std::string roff;  // roff writes a hyphen as \-
  // "power-on-delay" becomes "power\-on\-delay", the form in which the page's source has it.
  for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
  std::istringstream lines(man);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(".B")) continue;
    // Without a space, find gives npos and adding 1 wraps to 0, so the whole line is kept; it
    // begins with a dot and matches no subcommand.
    std::string rest = line.substr(line.find(' ') + 1);
    if (rest.starts_with('"')) rest.erase(0, 1);
    // The name must end where the heading's word ends, at the end of the line, a space or a
    // closing quote. Otherwise "temp" would be satisfied by the entry for "temp\-offset", where
    // the next character is a backslash.
    if (rest.starts_with(roff) &&
        (rest.size() == roff.size() || rest[roff.size()] == ' ' || rest[roff.size()] == '"')) {
      return true;
    }
  }
  return false;
}

// The man page is written beside the help text; every subcommand the help lists has its entry.
TEST(TarvikctlProgram, TheManPageHasAnEntryForEverySubcommandOfTheHelp) {
  const ToolRun help = run_tarvikctl({"--help"});
  ASSERT_EQ(help.exit_code, 0);
  std::ifstream file(TARVIKCTL_MAN_PAGE);
  const std::string man((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // An unreadable page is reported once here, not as a missing entry for each subcommand.
  ASSERT_FALSE(man.empty());
  const std::string listing = help.out.substr(help.out.find("Subcommands:\n") + 13);
  std::istringstream lines(listing.substr(0, listing.find("\n\n")));
  int subcommands = 0;
  for (std::string line; std::getline(lines, line); ++subcommands) {
    std::string name;
    std::istringstream(line) >> name;
    // EXPECT lets the loop go on, so one run of the test lists the entries that are missing
    // together.
    EXPECT_TRUE(man_page_names(man, name)) << name << " has no entry in the man page";
  }
  // As in the walk above, a minimum count keeps the test from passing on a listing that was not
  // found or was cut short.
  EXPECT_GT(subcommands, 15);
  // The counter-check: a man_page_names() that said yes to everything would pass the loop above
  // but fails here.
  EXPECT_FALSE(man_page_names(man, "no-such-command"));
}

}  // namespace
}  // namespace tarvik::test::tool
