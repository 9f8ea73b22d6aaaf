/*
 * Runs tarvikd as one loop. Each turn starts a round of checks when a tick is due, collects check
 * and repair results, moves the state machine on, tickles the board if the state allows it, then
 * sleeps in ppoll until a descriptor or the nearest deadline wakes it. That order matters: results
 * come before the state and the state before the tickle, so a tickle rests on the newest results.
 * Signals and socket requests are handled after the sleep, and a reload replaces config_ only once
 * the board side has gone through.
 */
#include "service.h"

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sstream>
#include <stdexcept>

#include "log.h"
#include "metrics_page.h"
#include "other_instance.h"
#include "reload_rules.h"
#include "request_slot.h"
#include "stop_rules.h"

namespace tarvik::tarvikd {
namespace {

// Above ordinary real-time helpers that only want to run before normal tasks, below the
// kernel's own threads (which run at 50).
constexpr int kRealtimePriority = 10;

// The watchdog's state is read back at least this often while tarvikd tickles, and at most
// every kReadBackTicks tickles, so that a short interval reads it back within seconds.
constexpr Duration kReadBackAtLeast = std::chrono::minutes(1);
// Counted in ticks, as next_readback_tick_ is; see readback_ticks() for how it combines with the
// minute above.
constexpr std::int64_t kReadBackTicks = 10;

// The environment a repair command gets: which check fails and why.
constexpr const char* kFailingCheckVariable = "TARVIKD_FAILING_CHECK";
constexpr const char* kFailingReasonVariable = "TARVIKD_FAILING_REASON";

// Two paths that reach the same serial port: a second open of it would find it locked.
bool same_device(const std::string& a, const std::string& b) {
  // stat() follows links and st_rdev identifies the device itself, so a symbolic link and the node
  // it points to compare equal. A path that cannot be read, the empty one included, or that is no
  // character device counts as different.
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode) && first.st_rdev == second.st_rdev;
}

// 1500 ms reads "1.5 s" and 1000 ms reads "1 s".
std::string seconds_text(Duration duration) {
  std::ostringstream text;
  text << static_cast<double>(duration.count()) / 1000 << " s";
  return text.str();
}

// The steady clock has no calendar, so the distance from now is laid onto the wall clock: a moment
// 5 s ago gets the wall time of 5 s ago. The result is worked out per call and shifts if the
// system clock is set.
double unix_seconds(Clock::time_point when) {
  const auto wall = std::chrono::system_clock::now() + (when - Clock::now());
  return std::chrono::duration<double>(wall.time_since_epoch()).count();
}

// Null tells a reader that it has not happened yet, which a zero would hide.
nlohmann::json unix_or_null(const std::optional<Clock::time_point>& when) {
  return when ? nlohmann::json(unix_seconds(*when)) : nlohmann::json(nullptr);
}

std::string clock_text(Clock::time_point when) {
  const auto wall = std::chrono::system_clock::now() + (when - Clock::now());
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(wall));
  tm local{};
  ::localtime_r(&seconds, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

timespec until(Clock::time_point deadline, Clock::time_point now) {
  const auto wait = std::max(Clock::duration(0), deadline - now);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
  return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// The three signals must be blocked before signalfd can deliver them; unblocked, their default
// action would end the process with no chance for stop() to deal with the board.
int block_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) throw std::runtime_error("sigprocmask failed");
  // A client that hangs up mid-reply must not end the service.
  ::signal(SIGPIPE, SIG_IGN);
  // Non-blocking, because on_signals() reads until nothing is left and would otherwise hang on the
  // last read.
  const int fd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) throw std::runtime_error(std::string("signalfd: ") + std::strerror(errno));
  return fd;
}

}  // namespace

// The parameter has been moved from by the time the checks are built, so they are made from the
// member config_. Members are initialized in the order of their declaration: config_ has to be
// declared before checks_.
Service::Service(ConfigSource source, Config config)
    : source_(std::move(source)), config_(std::move(config)), checks_(std::make_unique<HealthChecks>(config_)) {}

Service::~Service() {
  if (signal_fd_ >= 0) ::close(signal_fd_);
}

WD_HANDLE Service::board() {
  return board_.handle();
}

// Healthy alone is not enough, as the board may still be waiting to be armed. Refusing in the
// other states keeps a client's request off the board while tarvikd holds back.
bool Service::board_requests_allowed() {
  return state_ == ServiceState::Healthy && board_.connected();
}

// Gathers the state for a client without changing anything. A check's passing has three values:
// true, false, and null before its first result.
nlohmann::json Service::service_state() {
  const CheckState* failing = checks_->failing();
  nlohmann::json checks = nlohmann::json::array();
  for (const CheckState& check : checks_->states()) {
    checks.push_back({{"name", check.name},
                      {"passing", check.passing ? nlohmann::json(*check.passing) : nlohmann::json(nullptr)},
                      {"reason", check.reason},
                      {"since", unix_seconds(check.since)}});
  }
  const bool connected = board_.connected();
  // A next tickle is promised only in a state that tickles; in the others the field is null
  // although the grid runs on.
  const bool tickling = tickle_verdict(state_) == Verdict::Tickle;
  return {{"state", describe_state()},
          {"state_name", state_name(state_)},
          {"healthy", checks_->healthy()},
          {"failing_check", failing ? nlohmann::json(failing->name) : nlohmann::json(nullptr)},
          {"failing_reason", failing ? nlohmann::json(failing->reason) : nlohmann::json(nullptr)},
          {"failing_since", failing ? nlohmann::json(unix_seconds(failing->since)) : nlohmann::json(nullptr)},
          {"armed", armed_},
          {"board_connected", connected},
          {"last_tickle", unix_or_null(last_tickle_)},
          {"next_tickle", tickling ? nlohmann::json(unix_seconds(tick_time(next_tick_))) : nlohmann::json(nullptr)},
          {"tickles_sent", tickles_},
          {"failures", checks_->failures()},
          {"repairs", repairs_total_},
          {"checks", checks},
          {"driver_version_line", board_.driver_version_line()}};
}

// Empty means the request may go to the board now; otherwise the text is the answer to give.
std::string Service::make_room_for_request() {
  const Clock::time_point now = Clock::now();
  switch (request_slot(now, last_tickle_, config_)) {
    case RequestSlot::Now:
      return "";
    case RequestSlot::AfterTickle:
      // Healthy (the handler asked first): a tickle now is one the grid would send anyway.
      send_tickle(now);
      // send_tickle() may have lost the board, and state_ learns of that here, before the next
      // line tests it.
      update_state(now);
      if (!board_.connected() || state_ != ServiceState::Healthy) return "the board did not answer a tickle";
      return "";
    case RequestSlot::Never:
      break;
  }
  return no_slot_reason(config_);
}

std::string Service::firing_words() const {
  const std::string within = "the board fires within " + std::to_string(config_.watchdog_timeout_s) + " s";
  return config_.pc_reset ? within + " and resets the PC" : within + "; pc-reset = no, so the PC is not reset";
}

std::string Service::describe_state() const {
  // No check may be failing although the state is one of failure, for instance while one has yet
  // to give a result, so the text has words for both cases.
  const CheckState* failing = checks_->failing();
  std::string failure = failing ? failing->name + " fails since " + clock_text(failing->since) + ": " + failing->reason
                                : std::string("a check failed, waiting for the checks' next results");
  switch (state_) {
    case ServiceState::NeverPassed:
      if (failing) return failure + "; the board is not touched until every check passes";
      return "starting: waiting for the first results of the checks";
    case ServiceState::Healthy:
      if (!armed_) return "healthy, arming the board";
      return "healthy and armed: watchdog-timeout " + std::to_string(config_.watchdog_timeout_s) +
             " s, tickling every " + seconds_text(config_.interval);
    case ServiceState::FailingInGrace:
      return failure + "; within failure-grace, tickling";
    case ServiceState::Repairing:
      // Repairing covers two phases: repair_ is set while the command runs and null once it has
      // ended.
      if (repair_) return failure + "; repair-command runs";
      return failure + "; repaired, tickling until the check's next result";
    case ServiceState::HoldingBack:
      return failure + "; nothing goes to the board, so " + firing_words();
    case ServiceState::BoardLost:
      return "healthy, board lost: " + last_connect_problem_;
  }
  return failure;
}

void Service::publish_state() {
  // The loop calls this every turn; comparing with the last text sent keeps repeated messages from
  // systemd.
  std::string state = describe_state();
  if (state == published_state_) return;
  published_state_ = state;
  notifier_.status(state);
}

// Not const: it changes the scheduling and the memory locking of the service's process.
void Service::apply_realtime() {  // NOLINT(readability-make-member-function-const)
  // Both halves are undone, the locked memory and the round-robin policy. run() skips this
  // function when realtime is off at start.
  if (!config_.realtime) {
    // A reload that turns realtime off.
    ::munlockall();
    sched_param normal{};
    ::sched_setscheduler(0, SCHED_OTHER, &normal);
    return;
  }
  // Locking and priority are independent: if one is refused, a warning is logged and the other
  // still gets its try.
  if (::mlockall(MCL_CURRENT | MCL_FUTURE) != 0) {
    log_warning(std::string("realtime: memory not locked: ") + std::strerror(errno) + "; going on without");
  }
  // Children start with the normal policy: a check command must not compete with the tickle.
  sched_param param{};
  param.sched_priority = kRealtimePriority;
  if (::sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) != 0) {
    log_warning(std::string("realtime: no round-robin priority: ") + std::strerror(errno) + "; going on without");
  }
}

void Service::open_socket() {
  // The old socket is let go first, even if the new one then cannot be opened. In that case
  // tarvikd goes on without a control socket, and signals still reach it.
  socket_.reset();
  if (config_.socket.empty()) return;
  try {
    socket_ = open_control_socket(config_.socket, "tarvik");
  } catch (const std::exception& e) {
    log_warning(std::string("no control socket: ") + e.what());
  }
}

// Condenses checks, repair and board into what next_state() and repair_due() decide from. It
// changes nothing, so stop() can use it too.
StateFacts Service::facts(Clock::time_point now) const {
  StateFacts facts;
  const CheckState* failing = checks_->failing();
  // Not healthy but nothing failing means that a result is still to come: Unknown, neither Pass
  // nor Fail.
  facts.checks = checks_->healthy() ? ChecksSay::Pass : failing ? ChecksSay::Fail : ChecksSay::Unknown;
  facts.board_answers = board_answers_;
  // A failure under way keeps its recorded start; otherwise the failing check's own start counts,
  // never later than now. With a failure-grace of 30 s and a start 29 s ago the grace still holds,
  // and at 30 s it is over.
  const Clock::time_point since = failing_since_ ? *failing_since_ : failing ? std::min(now, failing->since) : now;
  facts.grace_over = now - since >= config_.failure_grace;
  facts.repair_running = repair_ != nullptr;
  facts.repair_left = !config_.repair_command.empty() && repairs_ < config_.repair_maximum;
  // Only a result newer than the end of the repair can tell whether it helped; one gathered
  // earlier still shows the old fault.
  facts.checked_since_repair = !repair_ended_ || (failing != nullptr && failing->checked > *repair_ended_);
  return facts;
}

void Service::update_state(Clock::time_point now) {
  // Each move settles what the next one reads (a repair started, a failure begun); a handful
  // of moves reaches a state that stays.
  for (int move = 0; move < 4; ++move) {
    // The facts are gathered anew for each move, because enter() and start_repair() change what
    // they read. A repair is considered only when the state itself stays. The limit of four keeps
    // the loop from being held here; a further move waits for the next turn.
    const ServiceState next = next_state(state_, facts(now));
    if (next != state_) {
      enter(next, now);
    } else if (repair_due(state_, facts(now))) {
      start_repair(now);
    } else {
      return;
    }
  }
}

// Bookkeeping happens where a failure begins or ends. A move between two failing states leaves
// failing_since_ and repairs_ alone, so the grace and the repair count span the whole failure.
void Service::enter(ServiceState next, Clock::time_point now) {
  const ServiceState before = state_;
  state_ = next;
  const CheckState* failing = checks_->failing();
  if (is_failing(next) && !is_failing(before)) {
    // One failure lasts until every check passes again, whatever reasons it gives meanwhile.
    failing_since_ = failing ? std::min(now, failing->since) : now;
    repairs_ = 0;
    repair_ended_.reset();
  }
  if (!is_failing(next) && is_failing(before)) {
    // Only a return from holding back means that tickles had stopped, so it alone says that they
    // resume.
    if (before == ServiceState::HoldingBack) {
      log_notice("every check passes again: tickling resumes");
    } else {
      log_info("every check passes again");
    }
    failing_since_.reset();
    repairs_ = 0;
    repair_ended_.reset();
  }
  switch (next) {
    case ServiceState::HoldingBack: {
      const std::string name = failing ? failing->name : std::string("a check");
      // No repair adds nothing, one gives " after 1 repair", three give " after 3 repairs".
      const std::string after_repairs =
          repairs_ > 0 ? " after " + std::to_string(repairs_) + " repair" + (repairs_ > 1 ? "s" : "") : "";
      log_error("holding back: nothing goes to the board while " + name + " fails" + after_repairs + "; " +
                firing_words());
      break;
    }
    // Listed without a default, so that a compiler can warn when a new state is not considered
    // here.
    case ServiceState::NeverPassed:
    case ServiceState::Healthy:
    case ServiceState::FailingInGrace:
    case ServiceState::Repairing:
    case ServiceState::BoardLost:
      break;
  }
}

// Counts the attempt before it starts, so the log reads "1 of repair-maximum 3" for the first.
// repairs_ belongs to the current failure, while repairs_total_ keeps growing.
void Service::start_repair(Clock::time_point now) {
  const CheckState* failing = checks_->failing();
  const std::string name = failing ? failing->name : "";
  const std::string reason = failing ? failing->reason : "";
  ++repairs_;
  ++repairs_total_;
  log_notice("running repair-command (" + std::to_string(repairs_) + " of repair-maximum " +
             std::to_string(config_.repair_maximum) + ") after " + name + " failed: " + reason);
  try {
    repair_ =
        std::make_unique<ChildProcess>(config_.repair_command, config_.repair_timeout, false,
                                       std::vector<std::string>{std::string(kFailingCheckVariable) + "=" + name,
                                                                std::string(kFailingReasonVariable) + "=" + reason});
  } catch (const std::exception& e) {
    log_error(std::string("repair-command: ") + e.what());
    repair_ended_ = now;
    // A command that cannot be started uses up all attempts, so it is not tried again every turn;
    // the next failure starts from zero in enter().
    repairs_ = config_.repair_maximum;
  }
}

// This sets a deadline unconditionally, and run() relies on that when it dereferences
// wants.deadline().
void Service::want_schedule(LoopWants& wants) const {
  wants.wake_by(tick_time(next_tick_));
}

void Service::want_checks(LoopWants& wants) const {
  std::vector<pollfd> fds;
  checks_->append_poll_fds(fds);
  wants.add_fds(fds);
  wants.wake_by(checks_->next_deadline());
}

void Service::want_repair(LoopWants& wants) const {
  if (!repair_) return;
  // With no descriptor to poll, the repair's own deadline is what wakes the loop.
  if (repair_->poll_fd() >= 0) wants.add_fds({{repair_->poll_fd(), POLLIN, 0}});
  wants.wake_by(repair_->wake_by());
}

void Service::on_schedule(Clock::time_point now) {
  if (now < tick_time(next_tick_)) return;
  // Finished checks are gathered before the new round starts.
  checks_->collect(now);
  checks_->start_round(now, temperature_);
  // This marks the tick; tickle_if_due() acts on it after update_state() has seen the results. The
  // loop below drops ticks that were missed: a turn that comes late, after tick 6 instead of at
  // tick 4, sends one tickle and goes on with tick 7.
  tickle_pending_ = true;
  while (tick_time(next_tick_) <= now) ++next_tick_;
}

// Runs every turn and not just on ticks, so a failure found between two ticks counts before the
// next tickle.
void Service::on_checks(Clock::time_point now) {
  checks_->collect(now);
}

void Service::on_repair(Clock::time_point now) {
  if (!repair_) return;
  // Nothing means the command still runs, an empty text that it succeeded, and other text says how
  // it failed.
  const std::optional<std::string> outcome = repair_->outcome(now);
  if (!outcome) return;
  repair_.reset();
  repair_ended_ = now;
  if (outcome->empty()) {
    log_notice("repair-command succeeded: the failure is forgiven until the check's next result");
    // A successful repair starts the failure's clock again from now. If the checks passed while it
    // ran, there is no failure left, and a start set here would go stale.
    if (is_failing(state_)) failing_since_ = now;
  } else {
    log_error("repair-command " + *outcome);
  }
}

bool Service::temperature_read_due(Clock::time_point now) const {
  // Holding back on the board's temperature alone would last for ever: the reading comes with
  // a tickle. Once a whole time-out has passed since the last one the board has fired, and one
  // more reading, one tickle a time-out, cannot keep it from firing again.
  if (state_ != ServiceState::HoldingBack || !board_.connected() || !last_tickle_) return false;
  // A check without a result does not stand in the way; a failing one other than the temperature
  // check does.
  const bool only_temperature = std::ranges::all_of(checks_->states(), [](const CheckState& check) {
    return check.passing != false || check.name == kTemperatureCheckName;
  });
  const Duration timeout = std::chrono::seconds(config_.watchdog_timeout_s);
  // With a time-out of 6 s and an interval of 1 s the reading is due once the last tickle is 7 s
  // old.
  return only_temperature && now - *last_tickle_ >= timeout + config_.interval;
}

void Service::tickle_if_due(Clock::time_point now) {
  // Before the checks' first results nothing is due: the tick waits for them.
  if (!tickle_pending_ || state_ == ServiceState::NeverPassed) return;
  // Cleared before the attempt, so a tick gets one try whether or not it works; the next try comes
  // with the next tick.
  tickle_pending_ = false;
  if (tickle_verdict(state_) == Verdict::Tickle) {
    send_tickle(now);
    // A board lost while tickling moves the state in the same turn, before the metrics are written
    // and the state is published.
    update_state(now);
  } else if (temperature_read_due(now)) {
    log_info("the board has fired since its last tickle: reading its temperature again");
    int temperature = 0;
    if (std::optional<std::string> why = board_.tickle(temperature)) {
      lose_board(*why, now);
    } else {
      temperature_ = temperature;
      // Moving last_tickle_ puts the next such reading off by another time-out and interval.
      last_tickle_ = now;
    }
  }
  // Written for a tick that sent no tickle as well, so the page also shows that tarvikd is holding
  // back.
  write_metrics();
}

// The smaller of ten ticks and a minute's worth, but at least one. An interval of 1 s gives 10
// ticks, 30 s gives 2, and 90 s divides to 0 and is raised to 1. The interval must not be zero.
std::int64_t Service::readback_ticks() const {
  return std::min(kReadBackTicks, std::max<std::int64_t>(1, kReadBackAtLeast / config_.interval));
}

// Opens and arms the board unless the back-off still runs; false in both cases where there is no
// armed board. A try that comes too early changes nothing.
bool Service::arm_board(Clock::time_point now) {
  // A little early counts: the back-off is measured in ticks of the grid.
  if (now + config_.interval / 2 < next_connect_) return false;
  const std::string why = board_.connect_and_arm(config_);
  if (!why.empty()) {
    const Duration cap = std::max(config_.interval, Duration(std::chrono::seconds(config_.watchdog_timeout_s)) / 3);
    // The wait doubles up to the cap. With an interval of 1 s and a time-out of 60 s the cap is 20
    // s, and the waits are 1, 2, 4, 8, 16 and then 20 s. Limiting the shift to 20 keeps it from
    // overflowing after many failures.
    const Duration wait = std::min<Duration>(cap, config_.interval * (1LL << std::min(connect_failures_, 20)));
    ++connect_failures_;
    next_connect_ = now + wait;
    // The same reason is logged once, not at every try.
    if (why != last_connect_problem_) log_warning("cannot arm the board: " + why + "; trying again");
    last_connect_problem_ = why;
    board_answers_ = false;
    return false;
  }
  // board_answers_ still holds its value from before this connection, which tells a first arming
  // from a return; it must be read before it is set below.
  log_notice(std::string(board_answers_ ? "armed" : "the board is back and armed again") + ": watchdog-timeout " +
             std::to_string(config_.watchdog_timeout_s) + " s, rearm-time " + std::to_string(config_.rearm_time_s) +
             " s, PC reset " + (config_.pc_reset ? "on" : "off"));
  armed_ = true;
  board_answers_ = true;
  connect_failures_ = 0;
  last_connect_problem_.clear();
  next_readback_tick_ = next_tick_ + readback_ticks();
  return true;
}

// One of three things happens: the board cannot be opened and nothing is sent, a read-back takes
// the tickle's place, or a plain tickle goes out. A board armed just now gets its plain tickle in
// the same call, since arm_board() has moved the read-back ahead.
void Service::send_tickle(Clock::time_point now) {
  if (!board_.connected() && !arm_board(now)) return;
  // At or past, not equal: late turns skip ticks and could jump over the exact one.
  if (next_tick_ >= next_readback_tick_) {
    next_readback_tick_ = next_tick_ + readback_ticks();
    bool read_failed = false;
    const std::string difference = board_.differences(config_, read_failed);
    if (read_failed) {
      lose_board(difference, now);
      return;
    }
    if (!difference.empty()) {
      // A difference that comes back unchanged is repaired every time but logged once; a clean
      // read-back clears the memory of it.
      if (difference != last_difference_) {
        log_warning("the board is not as configured (" + difference + "): arming it again");
      }
      last_difference_ = difference;
      if (const std::string why = board_.arm(config_); !why.empty()) {
        lose_board(why, now);
        return;
      }
    } else {
      last_difference_.clear();
    }
    // The read-back tickled the board.
    ++tickles_;
    last_tickle_ = now;
    return;
  }
  int temperature = 0;
  if (std::optional<std::string> why = board_.tickle(temperature)) {
    lose_board(*why, now);
    return;
  }
  // Taken over after the board has answered, so a failed tickle leaves the last good reading in
  // place.
  temperature_ = temperature;
  ++tickles_;
  last_tickle_ = now;
}

// Brings all fields that describe the connection into line. Clearing board_answers_ is what
// facts() passes on, so the caller's next update_state() sees the loss.
void Service::lose_board(const std::string& why, Clock::time_point now) {
  log_error("board lost: " + why + "; tickling pauses, opening it again every " + seconds_text(config_.interval) +
            " or so");
  board_.close();
  armed_ = false;
  board_answers_ = false;
  // Kept for the status text, and so that arm_board() does not log the same reason again.
  last_connect_problem_ = why;
  // The back-off starts over at its shortest wait, with the first try one interval from now.
  connect_failures_ = 0;
  next_connect_ = now + config_.interval;
}

void Service::write_metrics() {
  if (config_.metrics_file.empty()) return;
  MetricsSnapshot snapshot;
  snapshot.board_up = board_.connected();
  snapshot.healthy = checks_->healthy();
  snapshot.armed = armed_;
  snapshot.tickles = tickles_;
  snapshot.failures = checks_->failures();
  if (last_tickle_) snapshot.last_tickle_unix_seconds = unix_seconds(*last_tickle_);
  snapshot.temperature_celsius = temperature_;
  snapshot.watchdog_timeout_seconds = config_.watchdog_timeout_s;
  // Points into checks_, which stays as it is until the page is built.
  snapshot.checks = &checks_->states();
  metrics_file_.write(config_.metrics_file, metrics_page(snapshot));
}

// Settles what becomes of the board when tarvikd ends. The state is worked out but not entered, so
// no repair starts and no change of state is logged.
void Service::stop() {
  notifier_.stopping();
  // The checks' latest word counts, even one that came after the last turn of the loop.
  const Clock::time_point now = Clock::now();
  checks_->collect(now);
  const ServiceState at_stop = next_state(state_, facts(now));
  const StopRule& rule = stop_rule(at_stop, config_.on_stop);
  switch (rule.action) {
    case StopAction::Untouched:
      log_notice(std::string("stopping while ") + std::string(state_name(at_stop)) + ": " + rule.why);
      break;
    case StopAction::StaysArmed:
      log_warning(std::string("the board stays armed (") + rule.why + "): " + firing_words() + " unless tickled");
      break;
    case StopAction::Disarm: {
      // A board whose connection was lost may still be armed and would fire after tarvikd has
      // gone, so it is opened again just to be disarmed. If it cannot be opened, disarming is
      // skipped and that reason is logged.
      std::string why = board_.connected() ? "" : board_.open(config_);
      if (why.empty()) why = board_.disarm();
      if (why.empty()) {
        log_notice(std::string("the board's watchdog is disarmed (") + rule.why + ")");
      } else {
        log_error("the board could not be disarmed: " + why);
      }
      break;
    }
  }
  board_.close();
}

// Takes the board from config_ to fresh and leaves config_ itself to reload(). Empty means the new
// values may be adopted. Otherwise the text names the setting and the reason, and the old values
// have been put back on the board or, if that failed too, the board counts as lost.
std::string Service::reload_board(const Config& fresh, Clock::time_point now) {
  const std::vector<ReloadEffect> effects = reload_effects(config_, fresh);
  const auto has = [&](ReloadEffect effect) { return std::ranges::find(effects, effect) != effects.end(); };
  const bool board_changes = has(ReloadEffect::NewPort) || has(ReloadEffect::Discovery) || has(ReloadEffect::Rearm);
  if (!board_changes) return "";
  // While nothing may reach the board, none is touched: the one held is let go as it is, and
  // the first tickle once the checks pass opens and arms the board the new values name.
  if (!board_.connected() || tickle_verdict(state_) == Verdict::Untouched) {
    board_.close();
    armed_ = false;
    // Cancels a running back-off, so the next tickle may connect at once.
    next_connect_ = now;
    return "";
  }
  bool armed_fresh = false;
  // Another path to the device already open needs no new connection. Other changed values are
  // still armed further down.
  if (has(ReloadEffect::NewPort) && !same_device(config_.port, fresh.port)) {
    // The library keeps one connection: the old board is disarmed and closed just before the
    // new one is opened and armed, and armed again when the new one cannot be.
    const std::string origin = setting_origin(source_, "port");
    // Asked while the old board is still armed, so a port found unfit here costs no gap in its
    // protection.
    if (const std::string why = BoardLink::port_problem(fresh.port); !why.empty()) return origin + ": " + why;
    const std::string old_port =
        config_.port.empty() ? std::string("the board found by its description") : "the board at " + config_.port;
    const std::string disarmed = board_.disarm();
    if (const std::string why = board_.connect_and_arm(fresh); !why.empty()) {
      // The old configuration is still in config_, which is what makes the way back possible.
      if (const std::string back = board_.connect_and_arm(config_); !back.empty()) lose_board(back, now);
      return origin + ": the board at " + fresh.port + " cannot be armed: " + why;
    }
    log_notice("the board at " + fresh.port + " is armed; " + old_port +
               (disarmed.empty() ? " is disarmed and let go" : " is let go, but could not be disarmed: " + disarmed));
    // connect_and_arm() was given all the fresh values, so the Rearm step below would arm the same
    // board twice.
    armed_fresh = true;
  }
  // Returns without arming: the next tickle finds a board and arms it with the new configuration,
  // which reload() has put in place by then.
  if (has(ReloadEffect::Discovery)) {
    const std::string disarmed = board_.disarm();
    board_.close();
    armed_ = false;
    next_connect_ = now;
    log_warning("port removed: the board at " + config_.port +
                (disarmed.empty() ? " is disarmed and let go" : " is let go, but could not be disarmed: " + disarmed) +
                "; tickling pauses until a board is found by its description");
    return "";
  }
  if (has(ReloadEffect::Rearm) && !armed_fresh) {
    if (const std::string why = board_.arm(fresh); !why.empty()) {
      // When several of the three changed, the last match wins: pc-reset before rearm-time before
      // watchdog-timeout.
      std::string origin = setting_origin(source_, "watchdog-timeout");
      if (fresh.rearm_time_s != config_.rearm_time_s) origin = setting_origin(source_, "rearm-time");
      if (fresh.pc_reset != config_.pc_reset) origin = setting_origin(source_, "pc-reset");
      // The refused attempt may have changed the board, so the old values are written again.
      if (const std::string back = board_.arm(config_); !back.empty()) lose_board(back, now);
      return origin + ": the board could not be armed with the new values: " + why;
    }
    log_notice("the board is armed with the new values and they read back: watchdog-timeout " +
               std::to_string(fresh.watchdog_timeout_s) + " s, rearm-time " + std::to_string(fresh.rearm_time_s) +
               " s, PC reset " + (fresh.pc_reset ? "on" : "off"));
  }
  armed_ = true;
  board_answers_ = true;
  // After a reload an old difference is no longer known, so one found later is logged even if it
  // reads the same.
  last_difference_.clear();
  return "";
}

std::string Service::reload() {
  return reload(Clock::now());
}

// The order makes a refusal leave the configuration as it was: load, then change the board, and
// only then replace config_ and what hangs on it. The returned text is empty on success and else
// the reason.
std::string Service::reload(Clock::time_point now) {
  Config fresh;
  try {
    fresh = load_config(source_);
  } catch (const ConfigError& e) {
    // This refusal comes before reloading() is sent, so systemd needs no ready() to end it.
    log_error(std::string("reload refused, the configuration in force stays: ") + e.what());
    return e.what();
  }
  notifier_.reloading();
  if (std::string why = reload_board(fresh, now); !why.empty()) {
    log_error("reload refused, the configuration in force stays: " + why);
    // Once reloading() has been sent, ready() must follow on a refusal too, or systemd would go on
    // waiting.
    notifier_.ready(describe_state());
    return why;
  }
  // Compared before the next statements overwrite config_; afterwards there would be no old values
  // to compare.
  const std::vector<ReloadEffect> effects = reload_effects(config_, fresh);
  const auto has = [&](ReloadEffect effect) { return std::ranges::find(effects, effect) != effects.end(); };
  config_ = std::move(fresh);
  // The running check commands end with the old checks; the new ones start at the next tick.
  // A check carried over keeps its result, and a new one counts as passing until its first.
  checks_ = std::make_unique<HealthChecks>(config_, checks_->states());
  // A reload asked on the socket runs inside its serve(): the socket is replaced after it.
  if (has(ReloadEffect::NewSocket)) socket_moves_ = true;
  if (has(ReloadEffect::NewSchedule)) {
    grid_start_ = now;
    next_tick_ = 1;
    // Ticks are numbered anew, so the read-back must be too: a mark left at tick 5010 would put it
    // off by thousands of ticks.
    next_readback_tick_ = readback_ticks();
  }
  if (has(ReloadEffect::Realtime)) apply_realtime();
  // The new checks and limits may change the state, and the status sent below should already show
  // it.
  update_state(now);
  log_notice("configuration reloaded");
  notifier_.ready(describe_state());
  return "";
}

// False ends the loop. It reads entry 0, so run() has to add the signal descriptor before the
// others.
bool Service::on_signals(const LoopWants& wants) {
  if ((wants.fds()[0].revents & POLLIN) == 0) return true;
  signalfd_siginfo info{};
  // Several signals may wait at once: a SIGHUP is handled and reading goes on, while a stop leaves
  // the rest unread.
  while (::read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo == SIGHUP) {
      reload(Clock::now());
    } else {
      log_notice(std::string("stopping on ") + ::sigabbrev_np(static_cast<int>(info.ssi_signo)));
      stop();
      return false;
    }
  }
  return true;
}

int Service::run() {
  // Asked before open_socket(), since tarvikd's own socket would answer the question as well.
  // Exiting here leaves the board alone.
  if (const std::string held = other_instance(config_); !held.empty()) {
    log_error(held + "; this tarvikd exits");
    return 1;
  }
  signal_fd_ = block_signals();
  if (config_.realtime) apply_realtime();
  open_socket();
  grid_start_ = Clock::now();
  next_tick_ = 0;
  notifier_.ready(describe_state());
  published_state_ = describe_state();
  for (;;) {
    // One reading of the clock serves all steps of the turn, so they agree on what is due.
    const Clock::time_point now = Clock::now();
    notifier_.keep_alive(now);
    on_schedule(now);
    on_checks(now);
    on_repair(now);
    update_state(now);
    tickle_if_due(now);
    publish_state();

    LoopWants wants;
    // Added first, because on_signals() looks at index 0.
    wants.add_fds({{signal_fd_, POLLIN, 0}});
    want_schedule(wants);
    want_checks(wants);
    want_repair(wants);
    std::vector<pollfd> socket_fds;
    if (socket_) socket_->append_poll_fds(socket_fds);
    const std::size_t first_socket_fd = wants.add_fds(socket_fds);
    wants.wake_by(notifier_.next_keep_alive());

    // The clock is read again, as board calls may have used up part of the wait since the turn
    // began.
    const timespec wait = until(*wants.deadline(), Clock::now());
    if (::ppoll(wants.fds().data(), wants.fds().size(), &wait, nullptr) < 0 && errno != EINTR) {
      log_error(std::string("poll failed: ") + std::strerror(errno));
      return 1;
    }
    // Signals come before the socket, so no request is served once a stop has been handled.
    if (!on_signals(wants)) return 0;
    if (socket_) {
      const std::vector<pollfd> seen = wants.seen(first_socket_fd, socket_fds.size());
      // serve() calls back into this object, and a request may tickle the board or reload the
      // configuration before it returns.
      if (std::ranges::any_of(seen, [](const pollfd& fd) { return fd.revents != 0; })) socket_->serve(seen, *this);
    }
    // By now serve() has returned, so the socket can be replaced without pulling it away from
    // under its own call. A change that came by SIGHUP is carried out here too.
    if (socket_moves_) {
      socket_moves_ = false;
      open_socket();
    }
  }
}

}  // namespace tarvik::tarvikd
