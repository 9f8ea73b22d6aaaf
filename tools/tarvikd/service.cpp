#include "service.h"

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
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

namespace tarvik::tarvikd {
namespace {

// Above ordinary real-time helpers that only want to run before normal tasks, below the
// kernel's own threads (which run at 50).
constexpr int kRealtimePriority = 10;

std::string seconds_text(Duration duration) {
  std::ostringstream text;
  text << static_cast<double>(duration.count()) / 1000 << " s";
  return text.str();
}

double unix_seconds(Clock::time_point when) {
  const auto wall = std::chrono::system_clock::now() + (when - Clock::now());
  return std::chrono::duration<double>(wall.time_since_epoch()).count();
}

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

int block_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) throw std::runtime_error("sigprocmask failed");
  // A client that hangs up mid-reply must not end the service.
  ::signal(SIGPIPE, SIG_IGN);
  const int fd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) throw std::runtime_error(std::string("signalfd: ") + std::strerror(errno));
  return fd;
}

}  // namespace

Service::Service(ConfigSource source, Config config)
    : source_(std::move(source)), config_(std::move(config)), checks_(std::make_unique<HealthChecks>(config_)) {}

Service::~Service() {
  if (signal_fd_ >= 0) ::close(signal_fd_);
}

WD_HANDLE Service::board() {
  return board_.handle();
}

bool Service::board_requests_allowed() {
  return board_.connected() && passed_once_ && !holding_back_ && checks_->healthy();
}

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
  return {
      {"state", describe_state()},
      {"healthy", checks_->healthy()},
      {"failing_check", failing ? nlohmann::json(failing->name) : nlohmann::json(nullptr)},
      {"failing_reason", failing ? nlohmann::json(failing->reason) : nlohmann::json(nullptr)},
      {"failing_since", failing ? nlohmann::json(unix_seconds(failing->since)) : nlohmann::json(nullptr)},
      {"armed", armed_},
      {"board_connected", connected},
      {"last_tickle", unix_or_null(last_tickle_)},
      {"next_tickle", holding_back_ ? nlohmann::json(nullptr) : nlohmann::json(unix_seconds(tick_time(next_tick_)))},
      {"tickles_sent", tickles_},
      {"failures", checks_->failures()},
      {"checks", checks},
      {"driver_version_line", board_.driver_version_line()}};
}

std::string Service::describe_state() const {
  if (const CheckState* failing = checks_->failing()) {
    std::string text = failing->name + " fails since " + clock_text(failing->since) + ": " + failing->reason;
    if (!passed_once_) return text + "; the board is not touched until every check passes";
    if (holding_back_) return text + "; nothing goes to the board, so it resets the PC";
    if (repair_) return text + "; repair-command runs";
    return text + "; within failure-grace, tickling";
  }
  if (!passed_once_) return "starting: waiting for the first results of the checks";
  if (board_lost_) return "healthy, board lost: " + last_connect_problem_;
  if (!armed_) return "healthy, arming the board";
  return "healthy and armed: watchdog-timeout " + std::to_string(config_.watchdog_timeout_s) + " s, tickling every " +
         seconds_text(config_.interval);
}

void Service::publish_state() {
  std::string state = describe_state();
  if (state == published_state_) return;
  published_state_ = state;
  notifier_.status(state);
}

// Not const: it changes the scheduling and the memory locking of the service's process.
void Service::apply_realtime() {  // NOLINT(readability-make-member-function-const)
  if (!config_.realtime) {
    // A reload that turns realtime off.
    ::munlockall();
    sched_param normal{};
    ::sched_setscheduler(0, SCHED_OTHER, &normal);
    return;
  }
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
  socket_.reset();
  if (config_.socket.empty()) return;
  try {
    socket_ = open_control_socket(config_.socket, "tarvik");
  } catch (const std::exception& e) {
    log_warning(std::string("no control socket: ") + e.what());
  }
}

Service::Verdict Service::verdict(Clock::time_point now) {
  if (checks_->healthy()) {
    if (holding_back_) log_notice("every check passes again: tickling resumes");
    holding_back_ = false;
    failing_since_.reset();
    repair_done_ = false;
    passed_once_ = true;
    return Verdict::Tickle;
  }
  if (!checks_->failing()) return Verdict::Waiting;
  if (!failing_since_) failing_since_ = std::min(now, checks_->failing()->since);
  bool excused = now - *failing_since_ < config_.failure_grace || repair_ != nullptr;
  if (!excused && !config_.repair_command.empty() && !repair_done_) {
    repair_done_ = true;
    log_notice("running repair-command after " + checks_->failing()->name + " failed");
    try {
      repair_ = std::make_unique<ChildProcess>(config_.repair_command, config_.repair_timeout);
      excused = true;
    } catch (const std::exception& e) {
      log_error(std::string("repair-command: ") + e.what());
    }
  }
  if (excused && passed_once_) return Verdict::Tickle;
  if (!holding_back_ && passed_once_) {
    log_error("holding back: nothing goes to the board while " + checks_->failing()->name +
              " fails; the board resets the PC within " + std::to_string(config_.watchdog_timeout_s) + " s");
  }
  holding_back_ = passed_once_;
  return Verdict::HoldBack;
}

void Service::tick(Clock::time_point now) {
  checks_->collect(now);
  checks_->start_round(now, temperature_);
  tickle_pending_ = true;
}

void Service::on_wake(Clock::time_point now) {
  checks_->collect(now);
  if (repair_) {
    if (std::optional<std::string> outcome = repair_->outcome(now)) {
      repair_.reset();
      if (outcome->empty()) {
        log_notice("repair-command succeeded: the failure is forgiven");
        failing_since_ = now;
        repair_done_ = false;
      } else {
        log_error("repair-command " + *outcome);
      }
    }
  }
  if (!tickle_pending_) return;
  const Verdict decision = verdict(now);
  if (decision == Verdict::Waiting) return;
  tickle_pending_ = false;
  if (decision == Verdict::Tickle) send_tickle(now);
  write_metrics();
}

void Service::send_tickle(Clock::time_point now) {
  if (!board_.connected()) {
    // A little early counts: the back-off is measured in ticks of the grid.
    if (now + config_.interval / 2 < next_connect_) return;
    const std::string why = board_.connect_and_arm(config_);
    if (!why.empty()) {
      const Duration cap = std::max(config_.interval, Duration(std::chrono::seconds(config_.watchdog_timeout_s)) / 3);
      const Duration wait = std::min<Duration>(cap, config_.interval * (1LL << std::min(connect_failures_, 20)));
      ++connect_failures_;
      next_connect_ = now + wait;
      if (why != last_connect_problem_) log_warning("cannot arm the board: " + why + "; trying again");
      last_connect_problem_ = why;
      return;
    }
    log_notice(std::string(board_lost_ ? "the board is back and armed again" : "armed") + ": watchdog-timeout " +
               std::to_string(config_.watchdog_timeout_s) + " s, rearm-time " + std::to_string(config_.rearm_time_s) +
               " s, PC reset " + (config_.pc_reset ? "on" : "off"));
    armed_ = true;
    armed_once_ = true;
    board_lost_ = false;
    connect_failures_ = 0;
    last_connect_problem_.clear();
  }
  int temperature = 0;
  if (std::optional<std::string> why = board_.tickle(temperature)) {
    lose_board(*why, now);
    return;
  }
  temperature_ = temperature;
  ++tickles_;
  last_tickle_ = now;
}

void Service::lose_board(const std::string& why, Clock::time_point now) {
  log_error("board lost: " + why + "; opening it again every " + seconds_text(config_.interval) + " or so");
  board_.close();
  armed_ = false;
  board_lost_ = true;
  last_connect_problem_ = why;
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
  snapshot.checks = &checks_->states();
  metrics_file_.write(config_.metrics_file, metrics_page(snapshot));
}

void Service::stop() {
  notifier_.stopping();
  if (!armed_once_) {
    log_notice("the board was not armed by this run: nothing is sent to it");
  } else if (holding_back_) {
    log_warning("a check fails: the board stays armed and resets the PC");
  } else if (config_.on_stop == OnStop::KeepArmed) {
    log_warning("on-stop = keep-armed: the board stays armed and resets the PC within " +
                std::to_string(config_.watchdog_timeout_s) + " s unless tickled");
  } else {
    // A board lost a moment ago may still count down: one attempt to reach it.
    std::string why = board_.connected() ? "" : board_.open(config_);
    if (why.empty()) why = board_.disarm();
    if (why.empty()) {
      log_notice("the board's watchdog is disarmed");
    } else {
      log_error("the board could not be disarmed: " + why);
    }
  }
  board_.close();
}

void Service::reload(Clock::time_point now) {
  Config fresh;
  try {
    fresh = load_config(source_);
  } catch (const ConfigError& e) {
    log_error(std::string("reload refused, the configuration in force stays: ") + e.what());
    return;
  }
  notifier_.reloading();
  const bool rearm = fresh.port != config_.port || fresh.watchdog_timeout_s != config_.watchdog_timeout_s ||
                     fresh.rearm_time_s != config_.rearm_time_s || fresh.pc_reset != config_.pc_reset;
  const bool new_socket = fresh.socket != config_.socket;
  const bool new_grid = fresh.interval != config_.interval;
  const bool realtime_changed = fresh.realtime != config_.realtime;
  config_ = std::move(fresh);
  // The running check commands end with the old checks; the new ones start at the next tick.
  checks_ = std::make_unique<HealthChecks>(config_, checks_->states());
  if (rearm && board_.connected()) {
    // Arming again at the next tickle writes the new times; the watchdog stays on meanwhile.
    board_.close();
    armed_ = false;
    next_connect_ = now;
  }
  if (new_socket) open_socket();
  if (new_grid) {
    grid_start_ = now;
    next_tick_ = 1;
  }
  if (realtime_changed) apply_realtime();
  log_notice("configuration reloaded");
  notifier_.ready(describe_state());
}

int Service::run() {
  signal_fd_ = block_signals();
  if (config_.realtime) apply_realtime();
  open_socket();
  grid_start_ = Clock::now();
  next_tick_ = 0;
  notifier_.ready(describe_state());
  published_state_ = describe_state();
  for (;;) {
    Clock::time_point now = Clock::now();
    notifier_.keep_alive(now);
    if (now >= tick_time(next_tick_)) {
      tick(now);
      while (tick_time(next_tick_) <= now) ++next_tick_;
    }
    on_wake(now);
    publish_state();

    std::vector<pollfd> fds{{signal_fd_, POLLIN, 0}};
    checks_->append_poll_fds(fds);
    if (repair_ && repair_->poll_fd() >= 0) fds.push_back({repair_->poll_fd(), POLLIN, 0});
    std::vector<pollfd> socket_fds;
    if (socket_) socket_->append_poll_fds(socket_fds);
    const std::size_t first_socket_fd = fds.size();
    fds.insert(fds.end(), socket_fds.begin(), socket_fds.end());

    Clock::time_point deadline = tick_time(next_tick_);
    for (const auto& other : {checks_->next_deadline(), repair_ ? std::optional(repair_->wake_by()) : std::nullopt,
                              notifier_.next_keep_alive()}) {
      if (other && *other < deadline) deadline = *other;
    }
    const timespec wait = until(deadline, Clock::now());
    if (::ppoll(fds.data(), fds.size(), &wait, nullptr) < 0 && errno != EINTR) {
      log_error(std::string("poll failed: ") + std::strerror(errno));
      return 1;
    }
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      while (::read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGHUP) {
          reload(Clock::now());
        } else {
          log_notice(std::string("stopping on ") + ::sigabbrev_np(static_cast<int>(info.ssi_signo)));
          stop();
          return 0;
        }
      }
    }
    if (socket_) {
      bool ready = false;
      for (std::size_t i = 0; i < socket_fds.size(); ++i) {
        socket_fds[i].revents = fds[first_socket_fd + i].revents;
        ready = ready || socket_fds[i].revents != 0;
      }
      if (ready) socket_->serve(socket_fds, *this);
    }
  }
}

}  // namespace tarvik::tarvikd
