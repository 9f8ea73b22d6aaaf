// tarvikctl through a control socket that a test host serves over the simulator, as tarvikd
// would: the same output as without it, and nothing reaching the board while the host holds back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>

#include "board_calls.h"
#include "boardsim_process.h"
#include "control_host.h"
#include "fake_host.h"
#include "tool_runner.h"

namespace tarvik::tarvikd {
namespace {

using nlohmann::json;
using tarvik::test::tool::run_tarvikctl;
using tarvik::test::tool::ToolRun;

// Rows that change from one run to the next: the simulator's running time and the time since
// the previous request.
std::string without_clocks(const std::string& text) {
  // These rows follow the time since the previous request, which a slow run (valgrind) stretches.
  static const std::regex clocks("(Board up time|Previous request|Tickled) +[^\n]+");
  // The label is kept and the padding and value go, so "Tickled   0.4 s ago" becomes "Tickled
  // (clock)". The match stops at the line's end, which leaves the rows after it to be compared in
  // full.
  return std::regex_replace(text, clocks, "$1 (clock)");
}

// Counts the log lines that begin with "rx ", the first line included. The same letters further
// along a line do not count: "rx a\ntx rx b\nrx c" gives 2.
int requests_in(const std::string& simulator_log) {
  static const std::regex request("(^|\n)rx ");
  return static_cast<int>(
      std::distance(std::sregex_iterator(simulator_log.begin(), simulator_log.end(), request), std::sregex_iterator()));
}

// The simulator, the library's connection to it, and a socket served from a thread of its own
// (the library is called from that thread alone once it runs).
class TarvikctlThroughSocketTest : public ::testing::Test {
 protected:
  // The port variable must be set before WD_Open, which looks for the board, and the handle and
  // socket must exist before the thread that uses them starts. A failed ASSERT returns from here
  // early, so TearDown has to cope with a half-built fixture.
  void SetUp() override {
    ::setenv("TARVIK_D2XX_PORT", sim_.path().c_str(), 1);
    ASSERT_EQ(WD_Open(&host_.handle), WD_OK);
    char error[WD_MESSAGE_SIZE] = {}, info[WD_MESSAGE_SIZE] = {};
    WD_GetErrorInfoMsg(error, info);
    host_.state["driver_version_line"] = info;
    char pattern[] = "/tmp/tarvikctl-socket-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/tarvikd.sock";
    socket_ = open_control_socket(path_, "");
    // The poll list is built afresh each round, and the 20 ms limit on the wait lets the loop
    // notice stopping_ even when no client ever connects.
    server_ = std::thread([this] {
      while (!stopping_) {
        std::vector<pollfd> fds;
        socket_->append_poll_fds(fds);
        ::poll(fds.data(), fds.size(), 20);
        socket_->serve(fds, host_);
      }
    });
  }
  void TearDown() override {
    // The order matters: the thread uses socket_ and host_ without a lock, so it must have ended
    // before either is torn down.
    stopping_ = true;
    // The thread is not joinable if SetUp gave up before starting it, and join() would then throw.
    if (server_.joinable()) server_.join();
    socket_.reset();
    // A test that has closed the handle itself sets it to null, so that it is not closed a second
    // time here.
    if (host_.handle) WD_Close(host_.handle);
    std::filesystem::remove_all(folder_);
  }

  ToolRun tarvikctl(std::vector<std::string> args) {
    // The socket option goes ahead of the command: {"temp"} runs as --socket <path_> temp.
    args.insert(args.begin(), {"--socket", path_});
    return run_tarvikctl(args);
  }

  // Requests the simulator has received since the last call.
  int new_requests() {
    // The result is the difference between two totals: 25 requests in the log now and 25 at the
    // last call give 0. A test can therefore call this once just to set a new starting point.
    const std::string log = sim_.drain_stderr();
    const int total = requests_in(log);
    const int fresh = total - requests_seen_;
    requests_seen_ = total;
    return fresh;
  }

  // Declared first and so destroyed last, after the members that work with it. The --log option
  // gives the "rx" lines that new_requests() counts.
  tarvik::test::SimProcess sim_{{"--log"}};
  testing::FakeHost host_;
  std::string folder_;
  std::string path_;
  std::unique_ptr<ControlSocket> socket_;
  // Set by the test's thread and read by the server's, hence atomic.
  std::atomic<bool> stopping_ = false;
  std::thread server_;
  int requests_seen_ = 0;
};

TEST_F(TarvikctlThroughSocketTest, StatusPrintsAsItDoesThroughTheLibrary) {
  // The reference output comes from a run without the socket. The two runs happen at different
  // moments, so the text is compared with its clock rows blanked.
  const ToolRun direct = run_tarvikctl({"--simulate", "status"});
  ASSERT_EQ(direct.exit_code, 0) << direct.err;
  // The empty string stands for the plain text run; it is not passed on, as an empty argument
  // would still be an argument.
  for (const char* json_flag : {"", "--json"}) {
    std::vector<std::string> args{"status"};
    if (*json_flag) args.push_back(json_flag);
    const ToolRun through = tarvikctl(args);
    ASSERT_EQ(through.exit_code, 0) << through.err;
    EXPECT_EQ(through.err, "");
    if (*json_flag) {
      json shown = json::parse(through.out);
      EXPECT_EQ(shown["versions"]["d2xx"], "03.02.00");
      // The field belongs to answers given from kept readings, and this host lets every call
      // through.
      EXPECT_FALSE(shown.contains("cached_readings"));
    } else {
      EXPECT_EQ(without_clocks(through.out), without_clocks(direct.out));
    }
  }
  // Ties the output to the board: matching text alone would not show that requests were made.
  EXPECT_GT(new_requests(), 20);
}

TEST_F(TarvikctlThroughSocketTest, WhileHeldBackReadingsComeFromEarlierOnesAndNothingReachesTheBoard) {
  const ToolRun healthy = tarvikctl({"status"});
  ASSERT_EQ(healthy.exit_code, 0) << healthy.err;
  host_.allowed = false;
  new_requests();

  const ToolRun held = tarvikctl({"status"});
  EXPECT_EQ(held.exit_code, 0) << held.err;
  EXPECT_EQ(held.out, healthy.out) << "the same readings, clocks included";
  EXPECT_NE(held.err.find("tarvikctl: note: tarvikd may not ask the board now (tarvikctl service shows why); these "
                          "readings are ones it kept,"),
            std::string::npos)
      << held.err;

  const ToolRun as_json = tarvikctl({"watchdog", "get", "--json"});
  ASSERT_EQ(as_json.exit_code, 0) << as_json.err;
  const json cached = json::parse(as_json.out)["cached_readings"];
  ASSERT_EQ(cached.size(), 1u) << as_json.out;
  EXPECT_EQ(cached[0]["call"], "WD_GetWdogTimes");
  EXPECT_GE(cached[0]["age_seconds"].get<double>(), 0.0);

  const ToolRun write = tarvikctl({"relay", "1"});
  EXPECT_EQ(write.exit_code, 1);
  EXPECT_NE(write.err.find("tarvikctl: tarvikd did not pass WD_GetSetAuxRelay to the board: tarvikd is holding back"),
            std::string::npos)
      << write.err;
  const ToolRun unseen = tarvikctl({"inputs", "--select", "3"});
  EXPECT_EQ(unseen.exit_code, 1);
  EXPECT_NE(unseen.err.find("no earlier reading of WD_GetAnalogDigitalIn"), std::string::npos) << unseen.err;

  EXPECT_EQ(new_requests(), 0) << "a request reached the board while the host held back";
}

TEST_F(TarvikctlThroughSocketTest, ABoardFailureShowsAsItDoesThroughTheLibrary) {
  // The host lends a handle that is no longer open, so the library refuses every call with it.
  ASSERT_EQ(WD_Close(host_.handle), WD_OK);
  // The handle must still hold its old value during this run, since the closed handle is what
  // provokes the error. It becomes null only afterwards, for TearDown.
  const ToolRun failed = tarvikctl({"temp"});
  host_.handle = nullptr;
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.err.find("tarvikctl: WD_GetTempTickle failed: WD_ERR_BAD_HANDLE (5)"), std::string::npos)
      << failed.err;
}

TEST_F(TarvikctlThroughSocketTest, ServiceShowsTheHostsStateAsTextAndAsJson) {
  // Replaces the whole state, including the version line from SetUp, so the output can be compared
  // in full.
  host_.state = {{"state", "failing"},
                 {"failing_check", "check-file /run/app.alive"},
                 {"armed", true},
                 {"board_connected", false},
                 {"last_tickle", 1.7e9},
                 {"tickles_sent", 7},
                 {"checks", json::array({{{"name", "check-file /run/app.alive"}, {"passing", false}}})}};
  const ToolRun text = tarvikctl({"service"});
  ASSERT_EQ(text.exit_code, 0) << text.err;
  // One row per field, tarvikd's state first and its times as clock times.
  const std::string shown = text.out;
  // Compares everything before the first row that depends on the clock. If that row were missing,
  // find() would give npos and the whole text would be compared, which fails too.
  EXPECT_EQ(shown.substr(0, shown.find("Last tickle")),
            "State            failing\n"
            "Failing check    check-file /run/app.alive\n"
            "Armed            yes\n"
            "Board connected  no\n");
  // Only the shape is checked, because the age grows with the present time and the clock time
  // depends on the time zone.
  EXPECT_TRUE(std::regex_search(shown, std::regex("\nLast tickle      [0-9-]{10} [0-9:]{8} \\([0-9.]+ s ago\\)\n")))
      << shown;
  EXPECT_NE(shown.find("\nTickles sent     7\nChecks\n  check-file /run/app.alive\n    Passing      no\n"),
            std::string::npos)
      << shown;
  const ToolRun as_json = tarvikctl({"service", "--json"});
  ASSERT_EQ(as_json.exit_code, 0) << as_json.err;
  // Comparing whole objects shows that no field is lost, added or renamed on the way.
  EXPECT_EQ(json::parse(as_json.out), host_.state);
  // The count starts at 0 with the simulator, so this covers the WD_Open in SetUp as well as both
  // service runs.
  EXPECT_EQ(new_requests(), 0);
}

TEST_F(TarvikctlThroughSocketTest, ANamedSocketWithoutTarvikdIsAnErrorAndDirectExcludesIt) {
  const ToolRun missing = run_tarvikctl({"--socket", folder_ + "/none.sock", "temp"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(
      missing.err.find("tarvikctl: tarvikd's socket " + folder_ + "/none.sock does not exist: is tarvikd running?"),
      std::string::npos)
      << missing.err;
  // Exit code 2 sets options that contradict each other apart from a command that ran and failed,
  // which gives 1.
  EXPECT_EQ(run_tarvikctl({"--socket", path_, "--direct", "temp"}).exit_code, 2);
  // The service command asks for tarvikd's own state, which a simulated board cannot supply.
  const ToolRun service = run_tarvikctl({"--simulate", "service"});
  EXPECT_EQ(service.exit_code, 1);
  EXPECT_NE(service.err.find("leave out --direct and --simulate"), std::string::npos) << service.err;
}

}  // namespace
}  // namespace tarvik::tarvikd
