#include "port_io.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "deadline.h"

namespace tarvik::provider {

namespace {

// Keeps every count well inside ssize_t, also where that is 32 bits wide.
constexpr uint32_t kMostPerCall = 1u << 30;

enum class Wait { ready, timed_out, hung_up, failed };

// Waits for the port to become readable or writable, or for the deadline. A signal only shortens
// one wait: the caller loops back with the same deadline.
Wait wait_for(int fd, short events, const Deadline& deadline, int* error) {
  const int64_t left_ns = wait_left_ns(deadline, monotonic_now_ns());
  if (left_ns == 0) return Wait::timed_out;
  // The kernel lets a poll wake up late by a thousandth of its time-out (0.75 ms for 750 ms);
  // waiting in slices of at most 50 ms keeps that within the 50 us timer slack.
  constexpr int64_t kLongestSliceNs = 50'000'000;
  const int64_t slice_ns = left_ns < 0 || left_ns > kLongestSliceNs ? kLongestSliceNs : left_ns;
  constexpr int64_t kNsPerSecond = 1'000'000'000;
  const timespec slice{static_cast<time_t>(slice_ns / kNsPerSecond), static_cast<long>(slice_ns % kNsPerSecond)};
  pollfd entry{fd, events, 0};
  const int result = ppoll(&entry, 1, &slice, nullptr);
  if (result < 0) {
    if (errno == EINTR) return Wait::ready;
    *error = errno;
    return Wait::failed;
  }
  if (result == 0) return Wait::ready;  // the next round sees whether the deadline has really passed
  // A hung-up tty may still flag itself readable; the read that follows then returns 0 or EIO.
  if ((entry.revents & events) == 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return Wait::hung_up;
  return Wait::ready;
}

// Shared loop of read and write: move bytes while the kernel takes or gives them, wait while it
// would block, until all are moved, the deadline passes or the port fails.
template <typename Transfer>
FT_STATUS transfer_until(Port& port, uint32_t length, uint32_t* moved, short events, uint32_t timeout_ms,
                         Transfer transfer) {
  const Deadline deadline = deadline_after(monotonic_now_ns(), timeout_ms);
  *moved = 0;
  while (*moved < length) {
    const ssize_t n = transfer(*moved, std::min(length - *moved, kMostPerCall));
    if (n > 0) {
      *moved += static_cast<uint32_t>(n);
      continue;
    }
    // With VMIN 1 and O_NONBLOCK an empty queue gives EAGAIN; 0 is the kernel's word for a hang-up.
    if (n == 0) return io_failure(port, EIO);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return io_failure(port, errno);
    int error = 0;
    switch (wait_for(port.fd, events, deadline, &error)) {
      case Wait::ready:
        break;
      case Wait::timed_out:
        return FT_OK;
      case Wait::hung_up:
        return io_failure(port, EIO);
      case Wait::failed:
        return io_failure(port, error);
    }
  }
  return FT_OK;
}

}  // namespace

FT_STATUS read_port(Port& port, uint8_t* buffer, uint32_t length, uint32_t* received) {
  return transfer_until(port, length, received, POLLIN, port.read_timeout_ms,
                        [&](uint32_t offset, uint32_t count) { return read(port.fd, buffer + offset, count); });
}

FT_STATUS write_port(Port& port, const uint8_t* buffer, uint32_t length, uint32_t* written) {
  return transfer_until(port, length, written, POLLOUT, port.write_timeout_ms,
                        [&](uint32_t offset, uint32_t count) { return write(port.fd, buffer + offset, count); });
}

}  // namespace tarvik::provider
