#include "port_io.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "deadline.h"
#include "exchange_path.h"
#include "line_settings.h"

namespace tarvik::provider {

namespace {

// Keeps every count well inside ssize_t, also where that is 32 bits wide.
constexpr uint32_t kMostPerCall = 1u << 30;

enum class Wait { Ready, Again, TimedOut, HungUp, Failed };

// Waits for the port to become readable or writable, or for the deadline. `again` when a signal
// or the end of a slice cut the wait short: the caller waits again with the same deadline.
EXCHANGE_PATH Wait wait_for(int fd, short events, const Deadline& deadline, int* error) {
  const int64_t left_ns = wait_left_ns(deadline, monotonic_now_ns());
  if (left_ns == 0) return Wait::TimedOut;
  // The kernel lets a poll wake up late by a thousandth of its time-out (0.75 ms for 750 ms);
  // waiting in slices of at most 50 ms keeps that within the 50 us timer slack.
  constexpr int kLongestSliceMs = 50;
  constexpr int64_t kLongestSliceNs = int64_t{kLongestSliceMs} * 1'000'000;
  pollfd entry{fd, events, 0};
  int result = 0;
  if (left_ns < 0 || left_ns > kLongestSliceNs) {
    // A whole slice is whole milliseconds, which poll takes; ppoll would also copy back the time
    // left, which nothing reads.
    result = poll(&entry, 1, kLongestSliceMs);
  } else {
    constexpr int64_t kNsPerSecond = 1'000'000'000;
    const timespec slice{static_cast<time_t>(left_ns / kNsPerSecond), static_cast<long>(left_ns % kNsPerSecond)};
    result = ppoll(&entry, 1, &slice, nullptr);
  }
  if (result < 0) {
    if (errno == EINTR) return Wait::Again;
    *error = errno;
    return Wait::Failed;
  }
  if (result == 0) return Wait::Again;  // the next round sees whether the deadline has really passed
  // A hung-up tty may still flag itself readable; the read that follows then returns 0 or EIO.
  if ((entry.revents & events) == 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return Wait::HungUp;
  return Wait::Ready;
}

enum class Moved { Some, None, HungUp, Failed };

// One read or write that does not block: what it moved is added to *moved.
template <typename Transfer>
EXCHANGE_PATH Moved move_once(uint32_t length, uint32_t* moved, int* error, Transfer transfer) {
  for (;;) {
    const ssize_t n = transfer(*moved, std::min(length - *moved, kMostPerCall));
    if (n > 0) {
      *moved += static_cast<uint32_t>(n);
      return Moved::Some;
    }
    // With VMIN 1 or more and O_NONBLOCK an empty queue gives EAGAIN; 0 is the kernel's word for a hang-up.
    if (n == 0) return Moved::HungUp;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Moved::None;
    *error = errno;
    return Moved::Failed;
  }
}

// The status of a port that failed: a hang-up (or its errno) marks it gone.
FT_STATUS failure(Port& port, Moved moved, int error) {
  return io_failure(port, moved == Moved::Failed ? error : EIO);
}

// Whether the bytes read so far took at least the line's time to come since the read began: then the
// far end is a line, and the bytes still missing cannot come faster than it carries them. A peer on
// a pseudo-terminal that hands over a reply in parts at once is none, and is never slept through.
bool came_at_line_speed(int64_t elapsed_ns, uint32_t received, int64_t character_ns) {
  return elapsed_ns / character_ns >= int64_t{received};  // a product could overflow at a very low baud rate
}

// A tty wakes a waiting reader at every byte, or USB packet, that comes in, whatever VMIN says;
// a thread asleep off its wait queue is not woken. Everything queued has just been read, so the
// bytes still missing had not all left the wire when the wait woke: the first of them may be
// finishing, each further one takes a character time at least. Sleeping through that much, less a
// sixteenth for a board whose clock runs fast, ends before the last byte can be in, so the wait
// that follows still wakes when it comes. 0 when a sleep would save no wake-up.
int64_t earliest_end_of_reply_ns(int64_t now_ns, uint32_t missing, int64_t character_ns) {
  constexpr uint32_t kShortestSleepCharacters = 2;  // a sleep costs a wake-up of its own
  if (missing <= kShortestSleepCharacters) return 0;
  // Past this the product could overflow at a very low baud rate; a sleep that long ends at the
  // time-out anyway, or is still a lower bound without one.
  constexpr int64_t kLongestSleepCharacters = int64_t{1} << 24;
  const int64_t characters = std::min(int64_t{missing - 1}, kLongestSleepCharacters);
  return now_ns + characters * character_ns * 15 / 16;
}

void sleep_until(int64_t at_ns) {
  constexpr int64_t kNsPerSecond = 1'000'000'000;
  const timespec at{static_cast<time_t>(at_ns / kNsPerSecond), static_cast<long>(at_ns % kNsPerSecond)};
  // A signal cuts the sleep short, which costs one early wake-up and nothing else.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
}

}  // namespace

// Waits first, since a board answers after the request and a read straight away would find nothing,
// then reads what came, and sleeps through the wire time of what is still missing before it waits
// for the rest. What a time-out or a hang-up leaves short is still read and counted.
EXCHANGE_PATH FT_STATUS read_port(Port& port, uint8_t* buffer, uint32_t length, uint32_t* received) {
  const int64_t started_ns = monotonic_now_ns();
  const Deadline deadline = deadline_after(started_ns, port.read_timeout_ms);
  const int64_t character_ns = character_time_ns(port.line);
  const auto transfer = [&](uint32_t offset, uint32_t count) { return read(port.fd, buffer + offset, count); };
  *received = 0;
  while (*received < length) {
    int error = 0;
    switch (wait_for(port.fd, POLLIN, deadline, &error)) {
      case Wait::Ready:
        break;
      case Wait::Again:
        continue;
      case Wait::TimedOut: {
        const Moved last = move_once(length, received, &error, transfer);
        if (last == Moved::HungUp || last == Moved::Failed) return failure(port, last, error);
        return FT_OK;
      }
      case Wait::HungUp:
        move_once(length, received, &error, transfer);
        return io_failure(port, EIO);
      case Wait::Failed:
        return io_failure(port, error);
    }
    Moved moved = move_once(length, received, &error, transfer);
    if (moved == Moved::HungUp || moved == Moved::Failed) return failure(port, moved, error);
    if (*received == length) break;
    const int64_t now_ns = monotonic_now_ns();
    if (!came_at_line_speed(now_ns - started_ns, *received, character_ns)) continue;
    int64_t wake_ns = earliest_end_of_reply_ns(now_ns, length - *received, character_ns);
    if (wake_ns == 0) continue;
    if (!deadline.unlimited) wake_ns = std::min(wake_ns, deadline.at_ns);
    sleep_until(wake_ns);
    // What came during the sleep came at any time in it; read now, the next wait wakes at a new arrival.
    moved = move_once(length, received, &error, transfer);
    if (moved == Moved::HungUp || moved == Moved::Failed) return failure(port, moved, error);
  }
  return FT_OK;
}

// Writes first: the kernel nearly always takes a request at once, and waits only while its queue is full.
EXCHANGE_PATH FT_STATUS write_port(Port& port, const uint8_t* buffer, uint32_t length, uint32_t* written) {
  const Deadline deadline = deadline_after(monotonic_now_ns(), port.write_timeout_ms);
  const auto transfer = [&](uint32_t offset, uint32_t count) { return write(port.fd, buffer + offset, count); };
  *written = 0;
  while (*written < length) {
    int error = 0;
    const Moved moved = move_once(length, written, &error, transfer);
    if (moved == Moved::HungUp || moved == Moved::Failed) return failure(port, moved, error);
    if (moved == Moved::Some) continue;
    switch (wait_for(port.fd, POLLOUT, deadline, &error)) {
      case Wait::Ready:
      case Wait::Again:
        break;
      case Wait::TimedOut:
        return FT_OK;
      case Wait::HungUp:
        return io_failure(port, EIO);
      case Wait::Failed:
        return io_failure(port, error);
    }
  }
  return FT_OK;
}

}  // namespace tarvik::provider
