// tarvikd's loop: checks, tickles on a fixed grid, the board's loss and return, signals, the
// control socket. One thread; nothing in it waits for a check command or a client. The state
// and its moves are in service_state.h, what a stop does in stop_rules.h, what a reload does in
// reload_rules.h; this file carries them out.
#ifndef TARVIKD_SERVICE_H
#define TARVIKD_SERVICE_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "board_link.h"
#include "child_process.h"
#include "config.h"
#include "control/control_host.h"
#include "health_checks.h"
#include "loop_wants.h"
#include "metrics_file.h"
#include "notify.h"
#include "service_state.h"

namespace tarvik::tarvikd {

class Service final : public ControlHost {
 public:
  Service(ConfigSource source, Config config);
  ~Service() override;

  /// Runs until SIGTERM or SIGINT; the exit status.
  int run();

  WD_HANDLE board() override;
  bool board_requests_allowed() override;
  /// {"state", "state_name", "healthy", "failing_check", "failing_reason", "failing_since",
  ///  "armed", "board_connected", "last_tickle", "next_tickle", "tickles_sent", "failures",
  ///  "repairs", "checks"}; times in Unix seconds, null when there is none.
  nlohmann::json service_state() override;
  std::string reload() override;
  std::string make_room_for_request() override;

 private:
  // The loop's event sources, each in the same two steps: what it waits for, then what it does
  // once the poll returns.
  void want_schedule(LoopWants& wants) const;
  void want_checks(LoopWants& wants) const;
  void want_repair(LoopWants& wants) const;
  void on_schedule(Clock::time_point now);
  void on_checks(Clock::time_point now);
  void on_repair(Clock::time_point now);
  /// False when the loop is to end.
  bool on_signals(const LoopWants& wants);

  StateFacts facts(Clock::time_point now) const;
  void update_state(Clock::time_point now);
  void enter(ServiceState next, Clock::time_point now);
  void start_repair(Clock::time_point now);
  void tickle_if_due(Clock::time_point now);
  bool temperature_read_due(Clock::time_point now) const;
  void send_tickle(Clock::time_point now);
  bool arm_board(Clock::time_point now);
  /// Tickles from one read-back of the watchdog's state to the next.
  std::int64_t readback_ticks() const;
  void lose_board(const std::string& why, Clock::time_point now);
  void stop();
  /// Empty when the new configuration is in force, else why it was refused.
  std::string reload(Clock::time_point now);
  /// Carries out the board's part of a reload; why it is refused, or empty.
  std::string reload_board(const Config& fresh, Clock::time_point now);
  void apply_realtime();
  void open_socket();
  void publish_state();
  std::string describe_state() const;
  std::string firing_words() const;
  void write_metrics();
  Clock::time_point tick_time(std::int64_t index) const { return grid_start_ + index * config_.interval; }

  ConfigSource source_;
  Config config_;
  Notifier notifier_;
  BoardLink board_;
  MetricsFile metrics_file_;
  std::unique_ptr<HealthChecks> checks_;
  std::unique_ptr<ControlSocket> socket_;
  std::unique_ptr<ChildProcess> repair_;
  int signal_fd_ = -1;
  bool socket_moves_ = false;  // a reload named another socket

  ServiceState state_ = ServiceState::NeverPassed;
  Clock::time_point grid_start_;
  std::int64_t next_tick_ = 1;
  bool tickle_pending_ = false;  // the tick came before the checks' first results
  bool armed_ = false;
  bool board_answers_ = true;
  std::optional<Clock::time_point> failing_since_;  // the start of this failure's grace
  std::uint32_t repairs_ = 0;                       // in this failure
  std::optional<Clock::time_point> repair_ended_;
  Clock::time_point next_connect_{};
  int connect_failures_ = 0;
  std::string last_connect_problem_;
  std::string last_difference_;
  std::int64_t next_readback_tick_ = 0;
  std::uint64_t tickles_ = 0;
  std::uint64_t repairs_total_ = 0;
  std::optional<Clock::time_point> last_tickle_;
  std::optional<int> temperature_;
  std::string published_state_;
};

}  // namespace tarvik::tarvikd

#endif
