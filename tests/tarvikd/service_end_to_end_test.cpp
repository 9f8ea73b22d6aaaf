// tarvikd, the library, the Linux provider and the simulator, time-compressed: a watchdog
// time-out of 2 s tickled every 0.5 s. Every judgement comes from the simulator's event file.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdio>
#include <cstdlib>

#include "compressed_config.h"
#include "service_run.h"

namespace tarvik::tarvikd::test {
namespace {

// Locals are destroyed in reverse order, in this test as in the others: tarvikd is killed first
// and the scratch folder goes last, so neither process loses its files while it runs. Three
// time-outs make 6 s, long enough for a board left untickled to fire within the test.
TEST(TarvikdService, KeepsAHealthyBoardFromFiringForThreeTimeouts) {
  Scratch scratch;
  Board board(scratch);
  Tarvikd service(
      scratch,
      config_for(board, scratch, "check-command = true\nmetrics-file = " + (scratch / "tarvik.prom").string() + "\n"));
  const std::optional<double> armed = wait_for_event(board.events(), "armed", 0, kPatience);
  ASSERT_TRUE(armed) << service.log();
  sleep_s(3 * kTimeout);
  const std::vector<Event> events = read_events(board.events());
  EXPECT_TRUE(events_named(events, "fired").empty()) << service.log();
  // Only requests after the arming count, so those of the arming itself cannot make up the number.
  // In 6 s a tickle every 0.5 s gives 12; two may be missing for start and end effects, so at
  // least 3 * 2 / 0.5 - 2 = 10 are needed.
  EXPECT_GE(events_named(events, "request", *armed).size(), 3 * kTimeout / kInterval - 2);
  // Read while tarvikd still runs, so the page describes the healthy, armed state and not the
  // stop.
  const std::string page = read_text(scratch / "tarvik.prom");
  EXPECT_NE(page.find("tarvik_up 1\n"), std::string::npos) << page;
  EXPECT_NE(page.find("tarvikd_check_passing{check=\"check-command true\"} 1\n"), std::string::npos) << page;
  // stop() returns the raw wait status: 0 means a normal exit with status 0, while death by the
  // signal itself would give a nonzero value.
  EXPECT_EQ(service.stop(SIGTERM), 0);
}

// The check passes as long as the file "sick" is absent, so the test makes it fail at a moment of
// its own choosing by creating that file.
TEST(TarvikdService, SendsNothingOnceACheckFailsAndTheBoardFires) {
  Scratch scratch;
  Board board(scratch);
  const std::string sick = (scratch / "sick").string();
  Tarvikd service(scratch, config_for(board, scratch, "check-command = test ! -e " + sick + "\n"));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  // Opening the stream creates the empty file, which is all the check looks at; nothing needs to
  // be written.
  std::ofstream(sick).close();
  // The time returned is when the polling saw the line, not when it was written, so a last tickle
  // sent just before the line is not counted against tarvikd below.
  const std::optional<double> failed = service.wait_for_log("holding back", kPatience);
  ASSERT_TRUE(failed) << service.log();
  const std::optional<double> fired = wait_for_event(board.events(), "fired", 0, kPatience);
  ASSERT_TRUE(fired) << service.log();
  // Read only after the board has fired, so that the events cover the whole wait between holding
  // back and firing.
  const std::vector<Event> events = read_events(board.events());
  EXPECT_TRUE(events_named(events, "request", *failed).empty()) << service.log();
  const std::vector<Event> requests = events_named(events, "request");
  // back() on an empty vector is undefined, so the test must end here if no request was recorded.
  ASSERT_FALSE(requests.empty());
  // The board counts from its last request. If that came at 10.0 s, the board must have fired by
  // 12.0 s plus the slack, however late tarvikd noticed the failure.
  EXPECT_LE(*fired - requests.back().time, kTimeout + kSchedulingSlack);
}

// The repair removes the very file that makes the check fail, so the next check passes.
TEST(TarvikdService, ARepairCommandThatSucceedsForgivesTheFailure) {
  Scratch scratch;
  Board board(scratch);
  const std::string sick = (scratch / "sick").string();
  Tarvikd service(scratch, config_for(board, scratch,
                                      "check-command = test ! -e " + sick + "\nrepair-command = rm " + sick + "\n"));
  const std::optional<double> armed = wait_for_event(board.events(), "armed", 0, kPatience);
  ASSERT_TRUE(armed) << service.log();
  std::ofstream(sick).close();
  ASSERT_TRUE(service.wait_for_log("repair-command succeeded", kPatience)) << service.log();
  // Two time-outs, 4 s, give the board time to fire if the tickles had stopped at the failure.
  sleep_s(2 * kTimeout);
  EXPECT_TRUE(events_named(read_events(board.events()), "fired").empty()) << service.log();
  // The missing file shows that the command really ran, which the log line alone would not.
  EXPECT_FALSE(std::filesystem::exists(sick));
  EXPECT_EQ(service.log().find("holding back"), std::string::npos) << service.log();
}

TEST(TarvikdService, SigtermDisarmsTheBoard) {
  Scratch scratch;
  Board board(scratch);
  Tarvikd service(scratch, config_for(board, scratch));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  const int status = service.stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // One second is enough here, because tarvikd has already exited and any disarming request was
  // sent before that.
  EXPECT_TRUE(wait_for_event(board.events(), "disarmed", 0, 1)) << service.log();
  // Half a second more than the time-out: a board still armed would have fired by now, as nobody
  // tickles it any more.
  sleep_s(kTimeout + 0.5);
  EXPECT_TRUE(events_named(read_events(board.events()), "fired").empty());
}

TEST(TarvikdService, SigtermWithKeepArmedLeavesTheBoardToFire) {
  Scratch scratch;
  Board board(scratch);
  Tarvikd service(scratch, config_for(board, scratch, "on-stop = keep-armed\n"));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  const int status = service.stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(wait_for_event(board.events(), "fired", 0, kPatience));
  // Looked at after the firing, so it covers the board's whole run, the stop included.
  EXPECT_TRUE(events_named(read_events(board.events()), "disarmed").empty());
}

// SIGKILL cannot be caught, so tarvikd gets no chance to disarm the board, whatever on-stop says.
TEST(TarvikdService, SigkillLeavesTheBoardToFire) {
  Scratch scratch;
  Board board(scratch);
  Tarvikd service(scratch, config_for(board, scratch));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  service.stop(SIGKILL);
  // Taken after stop() has waited for the exit, so the last tickle is older than this time. With a
  // tickle at 10.0 s and the kill at 10.3 s, the board fires at about 12.0 s, 1.7 s later and
  // within the bound.
  const double killed = monotonic_now();
  const std::optional<double> fired = wait_for_event(board.events(), "fired", 0, kPatience);
  ASSERT_TRUE(fired);
  EXPECT_LE(*fired - killed, kTimeout + kSchedulingSlack);
}

TEST(TarvikdService, ReconnectsAndArmsASimulatorStartedAgainOnTheSameLink) {
  Scratch scratch;
  Board board(scratch);
  Tarvikd service(scratch, config_for(board, scratch));
  const std::optional<double> first_armed = wait_for_event(board.events(), "armed", 0, kPatience);
  ASSERT_TRUE(first_armed) << service.log();
  // The board logs "armed" before it answers; a tickle after it is tarvikd done with arming, so
  // that the board is lost from its loop and not in the middle of arming it.
  ASSERT_TRUE(wait_for_event(board.events(), "request", *first_armed, kPatience)) << service.log();
  // This removes the link as well as ending the simulator, so tarvikd finds nothing at the port's
  // path until the new start.
  board.kill();
  ASSERT_TRUE(service.wait_for_log("board lost", kPatience)) << service.log();
  sleep_s(kInterval);
  // Taken before the start, so the simulator's own start-up time counts towards the bound below.
  const double started_again = monotonic_now();
  // A new event file keeps the first run's "armed" out of the next wait, which accepts events from
  // time 0 on.
  board.start_again(scratch / "events-again");
  const std::optional<double> armed = wait_for_event(board.events(), "armed", 0, kPatience);
  ASSERT_TRUE(armed) << service.log();
  EXPECT_LE(*armed - started_again, 2 * kInterval + kSchedulingSlack) << service.log();
  EXPECT_NE(service.log().find("the board is back"), std::string::npos) << service.log();
}

// With "exec" the sleep takes the shell's place instead of running as its child. Its 60 s are far
// beyond the check-timeout of 1.5 s, so the check can end only by being cut off.
TEST(TarvikdService, AHangingCheckDelaysNoTickleUntilItsTimeOutEndsIt) {
  Scratch scratch;
  Board board(scratch);
  const std::string hang = (scratch / "hang").string();
  Tarvikd service(
      scratch,
      config_for(board, scratch, "check-command = test ! -e " + hang + " || exec sleep 60\ncheck-timeout = 1.5\n"));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  std::ofstream(hang).close();
  const double hung = monotonic_now();
  const std::optional<double> failed = service.wait_for_log("did not finish within 1.5 s", kPatience);
  ASSERT_TRUE(failed) << service.log();
  // Starting one interval before the hang takes in the tickle before it, so the gap across the
  // start of the hang is measured too.
  const std::vector<Event> requests = events_named(read_events(board.events()), "request", hung - kInterval);
  // The hang lasts 1.5 s, three intervals, so three tickles are the least to expect; with fewer
  // than two the loop would compare nothing and pass.
  ASSERT_GE(requests.size(), 3u) << service.log();
  for (std::size_t i = 1; i < requests.size(); ++i) {
    // A tickle may be late by less than one interval, so gaps stay under 1 s. A loop that waited
    // for the hanging check would leave a gap of about 1.5 s.
    EXPECT_LT(requests[i].time - requests[i - 1].time, 2 * kInterval) << "tickle " << i;
  }
  EXPECT_TRUE(wait_for_event(board.events(), "fired", 0, kPatience));
}

TEST(TarvikdService, StartedFiveTimesWhileACheckFailsNeverTouchesTheBoard) {
  Scratch scratch;
  Board board(scratch);
  for (int run = 0; run < 5; ++run) {
    // Each run has its own name and so its own log; with a shared one, a line from an earlier run
    // could satisfy the wait below.
    Tarvikd service(scratch, config_for(board, scratch, "check-command = false\n"), "run" + std::to_string(run));
    ASSERT_TRUE(service.wait_for_log("check-command false: fails", kPatience)) << service.log();
    // tarvikd runs on a little after the failure, so that a request sent late would still reach
    // the event file.
    sleep_s(0.2);
    // The low seven bits of a wait status hold the signal that ended the process, and 0 means it
    // exited by itself. Runs 0, 2 and 4 die by SIGKILL; runs 1 and 3 get SIGTERM and must exit on
    // their own.
    EXPECT_EQ(service.stop(run % 2 ? SIGTERM : SIGKILL) & 0x7f, run % 2 ? 0 : SIGKILL);
  }
  // No event of any kind is allowed, not even a request: the board must not be asked anything
  // before the checks pass.
  EXPECT_TRUE(read_events(board.events()).empty()) << read_text(board.events());
}

}  // namespace
}  // namespace tarvik::tarvikd::test

namespace tarvik::tarvikd::test {
namespace {

TEST(TarvikdService, SighupKeepsTheOldConfigurationWhenTheNewFileIsBadAndTakesAGoodOne) {
  Scratch scratch;
  Board board(scratch);
  Tarvikd service(scratch, config_for(board, scratch, "check-command = true\n"));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  // The key is misspelt on purpose. The file is closed before the signal goes out, so tarvikd
  // never reads a half-written one.
  service.rewrite_config(config_for(board, scratch, "check-comand = false\n"));
  service.signal(SIGHUP);
  ASSERT_TRUE(service.wait_for_log("reload refused", kPatience)) << service.log();
  EXPECT_NE(service.log().find(":7: unknown key \"check-comand\""), std::string::npos) << service.log();
  const double refused = monotonic_now();
  // One and a half intervals, 0.75 s, must contain at least one tickle if the old configuration is
  // still at work.
  sleep_s(1.5 * kInterval);
  EXPECT_FALSE(events_named(read_events(board.events()), "request", refused).empty()) << service.log();

  // The old check always passes, so holding back can only mean that the new file was taken.
  service.rewrite_config(config_for(board, scratch, "check-command = false\n"));
  service.signal(SIGHUP);
  ASSERT_TRUE(service.wait_for_log("holding back", kPatience)) << service.log();
  EXPECT_TRUE(wait_for_event(board.events(), "fired", 0, kPatience)) << service.log();
}

TEST(TarvikdService, ABoardHotterThanTheLimitIsNotTickledAfterTheReading) {
  Scratch scratch;
  Board board(scratch);
  // The simulated board reads 28 to 32 degrees.
  Tarvikd service(scratch, config_for(board, scratch, "max-board-temperature = 20\n"));
  ASSERT_TRUE(service.wait_for_log("max-board-temperature: fails: the board's temperature is", kPatience))
      << service.log();
  ASSERT_TRUE(service.wait_for_log("holding back", kPatience)) << service.log();
  EXPECT_TRUE(wait_for_event(board.events(), "fired", 0, kPatience)) << service.log();
}

// The systemd side: datagrams on NOTIFY_SOCKET, priority prefixes when JOURNAL_STREAM is set.
TEST(TarvikdService, SpeaksSystemdsNotifyProtocol) {
  Scratch scratch;
  Board board(scratch);
  const std::string socket_path = (scratch / "notify").string();
  // A datagram socket keeps message boundaries, so each recv() below returns one whole
  // notification.
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  // Bound before tarvikd starts, because a datagram sent to a path without a socket fails.
  // Messages then wait in the socket's queue until they are read.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::vector<std::string> messages;
  // Messages are kept and searched from the first one each time, so a text that arrived during an
  // earlier wait still counts and the order of the expectations does not matter.
  const auto receive_until = [&](const std::string& text) {
    const double end = monotonic_now() + kPatience;
    while (monotonic_now() < end) {
      for (const std::string& message : messages) {
        if (message.find(text) != std::string::npos) return true;
      }
      pollfd ready{fd, POLLIN, 0};
      // The wait is cut at 100 ms, so the deadline is looked at again even when nothing arrives.
      if (::poll(&ready, 1, 100) == 1) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) messages.emplace_back(buffer, static_cast<std::size_t>(n));
      }
    }
    return false;
  };
  // Tarvikd drops NOTIFY_SOCKET and JOURNAL_STREAM from the inherited environment and then adds
  // these. WATCHDOG_USEC is in microseconds: 200000 asks for a sign of life within every 0.2 s.
  Tarvikd service(scratch, config_for(board, scratch, "check-command = true\n"), "tarvikd",
                  {"NOTIFY_SOCKET=" + socket_path, "WATCHDOG_USEC=200000", "JOURNAL_STREAM=8:1234"});
  EXPECT_TRUE(receive_until("READY=1"));
  EXPECT_TRUE(receive_until("STATUS=healthy and armed"));
  EXPECT_TRUE(receive_until("WATCHDOG=1"));
  service.signal(SIGTERM);
  EXPECT_TRUE(receive_until("STOPPING=1"));
  ::close(fd);
  // The prefixes are syslog priorities: 5 is a notice, 6 is informational.
  EXPECT_NE(service.log().find("<5>armed: watchdog-timeout 2 s"), std::string::npos) << service.log();
  EXPECT_NE(service.log().find("<6>check-command true: passes"), std::string::npos) << service.log();
}

}  // namespace
}  // namespace tarvik::tarvikd::test

namespace tarvik::tarvikd::test {
namespace {

TEST(TarvikdService, TicklesThroughFailureGraceAndThenHoldsBack) {
  Scratch scratch;
  Board board(scratch);
  const std::string sick = (scratch / "sick").string();
  Tarvikd service(scratch, config_for(board, scratch, "check-command = test ! -e " + sick + "\nfailure-grace = 1.5\n"));
  ASSERT_TRUE(wait_for_event(board.events(), "armed", 0, kPatience)) << service.log();
  std::ofstream(sick).close();
  const std::optional<double> failed = service.wait_for_log(": fails: exited with status 1", kPatience);
  ASSERT_TRUE(failed) << service.log();
  const std::optional<double> held = service.wait_for_log("holding back", kPatience);
  ASSERT_TRUE(held) << service.log();
  // Both times come from polling the log, and tarvikd works in rounds of an interval, so the grace
  // may look shorter by up to one: at least 1.5 - 0.5 = 1 s.
  EXPECT_GE(*held - *failed, 1.5 - kInterval);
  // The grace of 1.5 s has room for about three tickles; two prove that the failure alone did not
  // stop them.
  EXPECT_GE(events_named(read_events(board.events()), "request", *failed).size(), 2u);
  EXPECT_TRUE(events_named(read_events(board.events()), "request", *held).empty());
}

// The program's own answers to its options, with no board at all.
TEST(TarvikdProgram, CheckConfigAndABadFileExitWithTheirStatus) {
  Scratch scratch;
  // Every call overwrites the same two files, so the output is returned as a string and stays
  // valid after the next call. The options go into the command unquoted, and the shell splits them
  // into words.
  const auto run = [&](const std::string& text, const std::string& options) {
    const std::string config = (scratch / "tarvikd.conf").string();
    std::ofstream(config) << text;
    const std::string out = (scratch / "out").string();
    const std::string command =
        std::string(TARVIKD_PATH) + " --config " + config + " " + options + " >" + out + " 2>&1";
    // The shell puts both streams into one file, in the order they were written.
    const int status = std::system(command.c_str());  // NOLINT(cert-env33-c): a command line of the test's own
    return std::make_pair(WEXITSTATUS(status), read_text(out));
  };
  // Only the interval is set; the rest are defaults, and the sum is 2 + 5 + 0 + 60 = 67 s.
  const auto good = run("interval = 2\n", "--check-config");
  EXPECT_EQ(good.first, 0);
  EXPECT_EQ(good.second,
            (scratch / "tarvikd.conf").string() +
                ": the configuration is valid\nfrom a failing check to the reset: at most 67 s (interval 2 "
                "s + check-timeout 5 s + failure-grace 0 s + watchdog-timeout 60 s)\n");
  const auto bad = run("interval = 2\nrealtime = maybe\n", "--check-config");
  EXPECT_EQ(bad.first, 2);
  EXPECT_EQ(bad.second, "tarvikd: " + (scratch / "tarvikd.conf").string() +
                            ":2: realtime = \"maybe\" is not accepted; it takes yes or no\n");
  // An empty file holds nothing to refuse, so the status 2 of these two calls comes from the
  // command line alone.
  EXPECT_EQ(run("", "--interval 30 --check-config").first, 2);
  EXPECT_EQ(run("", "--no-such-option").first, 2);
}

}  // namespace
}  // namespace tarvik::tarvikd::test

namespace tarvik::tarvikd::test {
namespace {

// What a new user sees: --simulate prints the simulated board's events among tarvikd's lines,
// and after a SIGKILL the simulator serves on until the board fires.
TEST(TarvikdProgram, SimulateShowsTheBoardFireAfterSigkill) {
  Scratch scratch;
  // No port is given: --simulate supplies the board. The short times let it fire about 2 s after
  // the last tickle.
  Tarvikd service(scratch, "interval = 0.5\nwatchdog-timeout = 2\nrearm-time = 1\n", "tarvikd", {}, {"--simulate"});
  ASSERT_TRUE(service.wait_for_log(" armed timeout=2s", kPatience)) << service.log();
  ASSERT_TRUE(service.wait_for_log(" request code=0x02", kPatience)) << service.log();
  service.stop(SIGKILL);
  // The simulator's output goes to the same log, which therefore keeps growing after tarvikd is
  // dead and can still be searched here.
  EXPECT_TRUE(service.wait_for_log(" fired reset-count=1", kPatience)) << service.log();
}

}  // namespace
}  // namespace tarvik::tarvikd::test
