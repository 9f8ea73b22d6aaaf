// tarvikd's loop: checks, tickles on a fixed grid, the board's loss and return, signals, the
// control socket. One thread; nothing in it waits for a check command or a client.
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
#include "metrics_file.h"
#include "notify.h"

namespace tarvik::tarvikd {

class Service final : public ControlHost {
 public:
  Service(ConfigSource source, Config config);
  ~Service() override;

  /// Runs until SIGTERM or SIGINT; the exit status.
  int run();

  WD_HANDLE board() override;
  bool board_requests_allowed() override;
  /// {"state", "healthy", "failing_check", "failing_reason", "failing_since", "armed",
  ///  "board_connected", "last_tickle", "next_tickle", "tickles_sent", "failures", "checks"};
  /// times in Unix seconds, null when there is none.
  nlohmann::json service_state() override;

 private:
  enum class Verdict { Waiting, Tickle, HoldBack };

  void tick(Clock::time_point now);
  void on_wake(Clock::time_point now);
  Verdict verdict(Clock::time_point now);
  void send_tickle(Clock::time_point now);
  void lose_board(const std::string& why, Clock::time_point now);
  void stop();
  void reload(Clock::time_point now);
  void apply_realtime();
  void open_socket();
  void publish_state();
  std::string describe_state() const;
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

  Clock::time_point grid_start_;
  std::int64_t next_tick_ = 1;
  bool tickle_pending_ = false;  // the tick came while results were outstanding
  bool armed_ = false;
  bool armed_once_ = false;  // this run armed the board at least once
  bool holding_back_ = false;
  bool passed_once_ = false;  // nothing reaches the board before the checks first pass
  bool board_lost_ = false;
  std::optional<Clock::time_point> failing_since_;
  bool repair_done_ = false;  // for this failure
  Clock::time_point next_connect_{};
  int connect_failures_ = 0;
  std::string last_connect_problem_;
  std::uint64_t tickles_ = 0;
  std::optional<Clock::time_point> last_tickle_;
  std::optional<int> temperature_;
  std::string published_state_;
};

}  // namespace tarvik::tarvikd

#endif
