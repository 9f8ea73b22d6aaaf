// systemd's notification protocol, written out: datagrams of KEY=VALUE lines to NOTIFY_SOCKET.
#ifndef TARVIKD_NOTIFY_H
#define TARVIKD_NOTIFY_H

#include <chrono>
#include <optional>
#include <string>

namespace tarvik::tarvikd {

class Notifier {
 public:
  /// Reads NOTIFY_SOCKET, WATCHDOG_USEC and WATCHDOG_PID and removes them from the environment,
  /// so that no check or repair command speaks for tarvikd. Without NOTIFY_SOCKET every call is
  /// a no-op.
  Notifier();
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  void ready(const std::string& status) { send("READY=1\nSTATUS=" + status); }
  void status(const std::string& status) { send("STATUS=" + status); }
  void stopping() { send("STOPPING=1"); }
  void reloading();
  /// Sends WATCHDOG=1 when half of systemd's watchdog time has passed since the last one.
  void keep_alive(std::chrono::steady_clock::time_point now);
  /// When keep_alive() wants to be called next; nothing when systemd watches no time.
  std::optional<std::chrono::steady_clock::time_point> next_keep_alive() const;

 private:
  void send(const std::string& message);

  int fd_ = -1;
  std::string path_;
  std::optional<std::chrono::microseconds> watchdog_;
  std::chrono::steady_clock::time_point last_keep_alive_{};
};

}  // namespace tarvik::tarvikd

#endif
