/*
 * Tells systemd about the service's state and answers its watchdog. The constructor takes the
 * settings from the environment once; from then on each message passes through send(), which drops
 * it when there is no socket. keep_alive() and next_keep_alive() share last_keep_alive_, so the
 * service's loop can sleep until the next message is due.
 */
#include "notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace tarvik::tarvikd {
namespace {

// The whole text as a decimal number; nothing for an unset or malformed variable.
std::optional<long long> decimal(const char* text) {
  if (text == nullptr) return std::nullopt;
  const char* const end = text + std::strlen(text);
  long long value = 0;
  const auto [stop, error] = std::from_chars(text, end, value);
  // Rejects trailing characters: 30s is malformed, not 30.
  if (error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

}  // namespace

Notifier::Notifier() {
  const char* socket_path = std::getenv("NOTIFY_SOCKET");
  const std::optional<long long> watchdog_usec = decimal(std::getenv("WATCHDOG_USEC"));
  const char* watchdog_pid = std::getenv("WATCHDOG_PID");
  const bool watchdog_for_us = watchdog_pid == nullptr || decimal(watchdog_pid) == ::getpid();
  // Zero is refused because half of it would make a keep-alive due at every moment.
  if (watchdog_usec && watchdog_for_us && *watchdog_usec > 0) watchdog_ = std::chrono::microseconds(*watchdog_usec);
  if (socket_path != nullptr && (socket_path[0] == '/' || socket_path[0] == '@')) {
    path_ = socket_path;
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  }
  ::unsetenv("NOTIFY_SOCKET");
  ::unsetenv("WATCHDOG_USEC");
  ::unsetenv("WATCHDOG_PID");
}

Notifier::~Notifier() {
  if (fd_ >= 0) ::close(fd_);
}

void Notifier::send(const std::string& message) {
  if (fd_ < 0) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path_.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, path_.data(), path_.size());
  // A leading @ names the abstract namespace, whose names start with a NUL byte.
  if (address.sun_path[0] == '@') address.sun_path[0] = '\0';
  // In the abstract namespace every byte within the length is part of the name, so the padding
  // must not be counted.
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path_.size());
  ::sendto(fd_, message.data(), message.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), length);
}

void Notifier::reloading() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // 12 s and 345678901 ns give 12345678.
  const long long usec = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
  send("RELOADING=1\nMONOTONIC_USEC=" + std::to_string(usec));
}

void Notifier::keep_alive(std::chrono::steady_clock::time_point now) {
  if (!watchdog_ || fd_ < 0) return;
  // With WATCHDOG_USEC=30000000, a call less than 15 s after the last message sends nothing.
  if (now - last_keep_alive_ < *watchdog_ / 2) return;
  last_keep_alive_ = now;
  send("WATCHDOG=1");
}

std::optional<std::chrono::steady_clock::time_point> Notifier::next_keep_alive() const {
  if (!watchdog_ || fd_ < 0) return std::nullopt;
  return last_keep_alive_ + *watchdog_ / 2;
}

}  // namespace tarvik::tarvikd
