#include "port_io.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "deadline.h"
#include "termios2_line.h"

namespace tarvik::provider {

namespace {

// Keeps every count well inside ssize_t, also where that is 32 bits wide.
constexpr uint32_t kMostPerCall = 1u << 30;
// VMIN is one byte wide.
constexpr uint32_t kLargestReadMinimum = 255;

enum class Wait { ready, again, timed_out, hung_up, failed };

// Waits for the port to become readable or writable, or for the deadline. `again` when a signal
// or the end of a slice cut the wait short: the caller waits again with the same deadline.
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
    if (errno == EINTR) return Wait::again;
    *error = errno;
    return Wait::failed;
  }
  if (result == 0) return Wait::again;  // the next round sees whether the deadline has really passed
  // A hung-up tty may still flag itself readable; the read that follows then returns 0 or EIO.
  if ((entry.revents & events) == 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return Wait::hung_up;
  return Wait::ready;
}

enum class Moved { some, none, hung_up, failed };

// One read or write that does not block: what it moved is added to *moved.
template <typename Transfer>
Moved move_once(uint32_t length, uint32_t* moved, int* error, Transfer transfer) {
  for (;;) {
    const ssize_t n = transfer(*moved, std::min(length - *moved, kMostPerCall));
    if (n > 0) {
      *moved += static_cast<uint32_t>(n);
      return Moved::some;
    }
    // With VMIN 1 or more and O_NONBLOCK an empty queue gives EAGAIN; 0 is the kernel's word for a hang-up.
    if (n == 0) return Moved::hung_up;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Moved::none;
    *error = errno;
    return Moved::failed;
  }
}

// The status of a port that failed: a hang-up (or its errno) marks it gone.
FT_STATUS failure(Port& port, Moved moved, int error) {
  return io_failure(port, moved == Moved::failed ? error : EIO);
}

// Raises VMIN to the bytes still missing, so that the wait below wakes once they are all in.
int wait_for_all_of(Port& port, uint32_t missing) {
  const auto wanted = static_cast<uint8_t>(std::min(missing, kLargestReadMinimum));
  if (port.read_minimum == wanted) return 0;
  const int error = set_read_minimum(port.fd, wanted);
  port.read_minimum = error == 0 ? wanted : 0;
  return error;
}

}  // namespace

// Waits first and reads once the whole reply is in: a board answers after the request, so a read
// straight away would find nothing, and with VMIN at the missing count the wait ends once, not at
// every byte. What a time-out or a hang-up leaves short is still read and counted.
FT_STATUS read_port(Port& port, uint8_t* buffer, uint32_t length, uint32_t* received) {
  const Deadline deadline = deadline_after(monotonic_now_ns(), port.read_timeout_ms);
  const auto transfer = [&](uint32_t offset, uint32_t count) { return read(port.fd, buffer + offset, count); };
  *received = 0;
  while (*received < length) {
    if (const int error = wait_for_all_of(port, length - *received); error != 0) return io_failure(port, error);
    int error = 0;
    switch (wait_for(port.fd, POLLIN, deadline, &error)) {
      case Wait::ready:
        break;
      case Wait::again:
        continue;
      case Wait::timed_out: {
        const Moved last = move_once(length, received, &error, transfer);
        if (last == Moved::hung_up || last == Moved::failed) return failure(port, last, error);
        return FT_OK;
      }
      case Wait::hung_up:
        move_once(length, received, &error, transfer);
        return io_failure(port, EIO);
      case Wait::failed:
        return io_failure(port, error);
    }
    const Moved moved = move_once(length, received, &error, transfer);
    if (moved == Moved::hung_up || moved == Moved::failed) return failure(port, moved, error);
  }
  return FT_OK;
}

// Writes first: the kernel nearly always takes a request at once, and waits only while its queue is full.
FT_STATUS write_port(Port& port, const uint8_t* buffer, uint32_t length, uint32_t* written) {
  const Deadline deadline = deadline_after(monotonic_now_ns(), port.write_timeout_ms);
  const auto transfer = [&](uint32_t offset, uint32_t count) { return write(port.fd, buffer + offset, count); };
  *written = 0;
  while (*written < length) {
    int error = 0;
    const Moved moved = move_once(length, written, &error, transfer);
    if (moved == Moved::hung_up || moved == Moved::failed) return failure(port, moved, error);
    if (moved == Moved::some) continue;
    switch (wait_for(port.fd, POLLOUT, deadline, &error)) {
      case Wait::ready:
      case Wait::again:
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

}  // namespace tarvik::provider
