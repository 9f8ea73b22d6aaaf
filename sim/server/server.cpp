/*
 * One loop drives the serving: each pass sends what is due, lets the watchdog catch up and gives
 * up a stale partial frame, then sleeps in ppoll until the earliest deadline or a readable
 * descriptor. Bytes read go through the parser; the frames it yields are put to the board, subject
 * to the fault mode, and replies join the outbox with due times. Answering writes nothing to the
 * host; send_due does that later, directly or through the USB bridge. Due times and receive times
 * share one monotonic clock, so they can be compared.
 */
#include "server/server.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "model/state_file.h"

namespace tarvik::sim {
namespace {

Nanos monotonic_now() {
  return std::chrono::steady_clock::now().time_since_epoch();
}

// A deadline already past becomes a zero wait, since ppoll refuses a negative one. 1.5 s becomes 1
// s and 500000000 ns.
timespec to_timespec(Nanos span) {
  if (span < Nanos(0)) span = Nanos(0);
  return {static_cast<time_t>(span.count() / 1'000'000'000), static_cast<long>(span.count() % 1'000'000'000)};
}

// The log's spelling of a frame: "01 01 02 6C".
std::string hex_bytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    std::array<char, 4> digits{};
    std::snprintf(digits.data(), digits.size(), "%02X", byte);
    if (!text.empty()) text += ' ';
    text += digits.data();
  }
  return text;
}

// The process that started the simulator, watched for --outlive-parent through a pidfd.
class ParentWatch {
 public:
  // A failed call also gives -1, which then reads as nothing watched.
  explicit ParentWatch(bool wanted) : fd_(wanted ? static_cast<int>(::syscall(SYS_pidfd_open, ::getppid(), 0)) : -1) {}
  ~ParentWatch() { stop(); }
  ParentWatch(const ParentWatch&) = delete;
  ParentWatch& operator=(const ParentWatch&) = delete;

  // Readable once the parent has ended; -1 when nothing is watched.
  int fd() const { return fd_; }
  void stop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace

// The port, board and log are held by reference and must outlive the server. Members initialise in
// declaration order, so options_ has to stay declared before pacer_, which reads it.
Server::Server(const PtyPort& port, Board& board, ServerOptions options, std::ostream& log)
    : port_(port),
      board_(board),
      options_(std::move(options)),
      log_(log),
      pacer_(options_.pace),
      departures_(port.far_end()),
      saved_(board.state().nv) {
  if (!departures_.problem().empty()) log_ << "tarvik-boardsim: " << departures_.problem() << std::endl;
  if (options_.latency_timer) bridge_.emplace(*options_.latency_timer, monotonic_now());
  if (!options_.events_path.empty()) {
    events_ = std::make_unique<EventLog>(options_.events_path);
    events_->remember(board_.state());
  }
}

void Server::run(int stop_fd) {
  ParentWatch parent(options_.outlive_parent);
  std::optional<std::uint64_t> firings_when_orphaned;
  // The kernel may end a timed wait up to the timer slack (50 us by default) late; paced bytes
  // should leave on time.
  if (options_.pace || bridge_) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  for (;;) {
    Nanos now = monotonic_now();
    send_due(now);
    settle_watchdog();
    // With the last read at 500 ms, a partial frame is given up from 600 ms on. This runs before
    // the deadline is worked out, so that replies queued here count towards it.
    if (parser_.has_pending() && now - last_rx_ >= kQuietLine) {
      parser_.line_quiet();
      answer_frames(rx_done_);
    }

    std::optional<Nanos> deadline;
    // Due times never decrease along the outbox, so the front entry is the earliest.
    if (!outbox_.empty()) deadline = outbox_.front().due;
    if (const std::optional<Nanos> packet = bridge_ ? bridge_->next_packet() : std::nullopt) {
      if (!deadline || *packet < *deadline) deadline = packet;
    }
    if (parser_.has_pending() && (!deadline || last_rx_ + kQuietLine < *deadline)) deadline = last_rx_ + kQuietLine;
    if (auto firing = board_.next_firing(); firing && (!deadline || *firing < *deadline)) {
      deadline = std::chrono::duration_cast<Nanos>(*firing);
    }

    // The count taken when the parent ended is the baseline: orphaned at 3 firings, the loop ends
    // once the count is 4, or as soon as the watchdog is off.
    if (firings_when_orphaned &&
        (!board_.state().watchdog_enabled || board_.state().firings > *firings_when_orphaned)) {
      return;
    }
    // ppoll skips entries with a negative descriptor and leaves their revents at 0, so an absent
    // departure or parent watch needs no special case.
    std::array<pollfd, 4> fds{
        {{port_.board_fd(), POLLIN, 0}, {stop_fd, POLLIN, 0}, {departures_.fd(), POLLIN, 0}, {parent.fd(), POLLIN, 0}}};
    timespec wait{};
    if (deadline) wait = to_timespec(*deadline - now);
    int ready = ::ppoll(fds.data(), fds.size(), deadline ? &wait : nullptr, nullptr);
    if (ready < 0 && errno != EINTR) {
      log_ << "poll failed: " << std::strerror(errno) << std::endl;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[2].revents != 0) take_in_departures();
    if (fds[3].revents != 0) {
      firings_when_orphaned = board_.state().firings;
      // An ended parent's pidfd stays readable, so without this each wait would return at once and
      // the baseline would be taken anew.
      parent.stop();
      log_ << "tarvik-boardsim: the host that started it is gone; serving on until the watchdog fires" << std::endl;
    }
    if (fds[0].revents & POLLIN) {
      receive(monotonic_now());
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      // Not expected while the far end is held open; wait a little rather than spin.
      timespec pause = to_timespec(std::chrono::milliseconds(10));
      ::nanosleep(&pause, nullptr);
    }
  }
}

void Server::receive(Nanos now) {
  std::array<std::uint8_t, 512> chunk{};
  // The descriptor is non-blocking, so the loop empties the queue and ends when read finds nothing
  // more.
  for (;;) {
    ssize_t n = ::read(port_.board_fd(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    auto bytes = std::span(chunk).first(static_cast<std::size_t>(n));
    parser_.feed(bytes);
    rx_done_ = pacer_.received(now, bytes.size());
    last_rx_ = now;
  }
  answer_frames(rx_done_);
}

void Server::answer_frames(Nanos rx_done) {
  while (auto frame = parser_.next()) answer(*frame, rx_done);
  if (options_.log && parser_.dropped_bytes() != dropped_logged_) {
    log_ << "-- dropped " << parser_.dropped_bytes() - dropped_logged_ << " bytes that are not part of a request"
         << std::endl;
  }
  dropped_logged_ = parser_.dropped_bytes();
}

void Server::answer(const ParsedFrame& frame, Nanos rx_done) {
  if (options_.log) log_ << "rx " << hex_bytes(frame.bytes) << std::endl;
  ++requests_;
  const FaultMode mode = options_.fault.hits(requests_) ? options_.fault.mode : FaultMode::None;
  // When the board does not act, it never sees the request, and its state stays as it was.
  const Bytes reply = board_acts_under(mode) ? board_.answer(frame) : Bytes{};
  if (events_) {
    // The size test guards the status byte at index 2, as the reply may be empty; without an OK
    // status, -1 is passed in place of the request's byte.
    const bool valid = reply.size() > 2 && reply[2] == kStatusOk;
    events_->note_changes(board_.state(), valid ? frame.bytes[2] : -1);
  }
  FaultedReply out = apply_fault(mode, reply);
  // Saving comes before queueing, so a save that throws leaves no reply in the outbox.
  save_if_changed();

  const std::string tag = mode == FaultMode::None ? "" : " (fault " + std::string(fault_mode_name(mode)) + ")";
  // queue() takes due.back(), so it must not be given an empty reply.
  if (out.reply.empty()) {
    if (options_.log) log_ << "tx nothing" << tag << std::endl;
    return;
  }
  const std::string extra = out.late.empty() ? "" : " + " + hex_bytes(out.late);
  queue(out.reply, out.late, rx_done, "tx " + hex_bytes(out.reply) + extra + tag);
}

void Server::queue(const Bytes& bytes, const Bytes& trailing, Nanos earliest, const std::string& log_line) {
  // A reply starts neither before its request has fully arrived nor in the past.
  std::vector<Nanos> due = pacer_.transmit(std::max(earliest, monotonic_now()), bytes.size());
  std::size_t first = 0;
  if (options_.pace) {
    // Paced, a 5-byte reply becomes four one-byte entries and a last one that carries the fifth
    // byte, the trailing bytes and the log line. Unpaced, it is a single entry.
    for (; first + 1 < bytes.size(); ++first) outbox_.push_back({due[first], Bytes{bytes[first]}, ""});
  }
  // Trailing bytes leave in the same write as the reply's last byte, so that they are in the
  // host's queue by the time it has read the reply: a bridge hands on bytes that follow one another
  // on the wire in one packet.
  Bytes last(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end());
  last.insert(last.end(), trailing.begin(), trailing.end());
  outbox_.push_back({due.back(), std::move(last), log_line});
}

// The log line of bytes goes out when they leave the line; with a bridge they may wait there a little longer.
void Server::send_due(Nanos now) {
  while (!outbox_.empty() && outbox_.front().due <= now) {
    const Outgoing& out = outbox_.front();
    if (bridge_) {
      // The bridge gets the due time, not the time of waking, so a late wake-up does not shift
      // bytes past a tick.
      bridge_->receive(out.bytes, out.due);
    } else {
      write_to_host(out.bytes);
    }
    if (options_.log && !out.log_line.empty()) log_ << out.log_line << std::endl;
    outbox_.pop_front();
  }
  // Outside the loop, because a tick can release held bytes when no new ones are due.
  if (bridge_) write_to_host(bridge_->take_sent(now));
}

void Server::write_to_host(const Bytes& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::write(port_.board_fd(), bytes.data() + sent, bytes.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nobody is draining the line: the rest is lost, as on a real wire
    sent += static_cast<std::size_t>(n);
  }
  if (sent < bytes.size()) log_ << "-- line full, " << bytes.size() - sent << " bytes lost" << std::endl;
}

void Server::take_in_departures() {
  // This call also drains the watch, which would otherwise stay readable and keep ppoll from
  // sleeping.
  if (!departures_.last_host_left()) return;
  port_.end_exclusive_use();
  if (options_.log) log_ << "-- the last host closed the port" << std::endl;
}

void Server::settle_watchdog() {
  board_.catch_up(std::chrono::duration_cast<Millis>(monotonic_now()));
  if (events_) events_->note_changes(board_.state());
}

void Server::save_if_changed() {
  // Comparing values means that a request which sets what is already saved writes no file.
  if (options_.state_path.empty() || board_.state().nv == saved_) return;
  saved_ = board_.state().nv;
  if (std::string problem = save_settings(options_.state_path, saved_); !problem.empty()) {
    throw SettingsNotKept("state file not written, so the change is not kept: " + problem);
  }
}

}  // namespace tarvik::sim
