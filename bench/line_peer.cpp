// A board of our own on a pseudo-terminal that sends each reply one byte at a time on a strict
// schedule: either at the line's speed (an ideal pacer, to see what the operating system alone
// adds to a paced call) or one byte every few milliseconds (a trickling board, for the
// time-outs). It answers every request with the canned reply for its command code.
//
//   line_peer --line             bytes 10 bits apart at 18468 baud, after the request's own line time
//   line_peer --trickle-us U     one byte every U microseconds from the moment the request is in
//   [--trace FILE]               one JSON line per request: when it was in, when each byte was due and sent
//
// Prints the terminal's far end on one line, then serves until SIGTERM. A request that arrives
// while a reply is still going out cuts that reply short, as a board that restarts its answer.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "board_commands.h"
#include "canned_reply.h"

namespace {

constexpr int64_t kLineBaud = 18468;
constexpr int64_t kBitsPerByte = 10;
constexpr int64_t kNsPerSecond = 1'000'000'000;

int64_t now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * kNsPerSecond + now.tv_nsec;
}

// From the count, not summed per byte, so long replies do not drift.
int64_t line_time_ns(int64_t bytes) {
  return bytes * kBitsPerByte * kNsPerSecond / kLineBaud;
}

struct Options {
  bool line = false;
  int64_t trickle_ns = 0;
  std::string trace_path;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--line") {
      options.line = true;
    } else if (arg == "--trickle-us" && i + 1 < argc) {
      options.trickle_ns = std::strtoll(argv[++i], nullptr, 10) * 1000;
    } else if (arg == "--trace" && i + 1 < argc) {
      options.trace_path = argv[++i];
    } else {
      return false;
    }
  }
  return options.line != (options.trickle_ns > 0);
}

struct Terminal {
  int board = -1;    // our end
  int far_end = -1;  // held open so the host may close and reopen its end
  std::string path;  // the host's end
};

bool open_terminal(Terminal& terminal) {
  terminal.board = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  char name[128];
  if (terminal.board < 0 || grantpt(terminal.board) != 0 || unlockpt(terminal.board) != 0 ||
      ptsname_r(terminal.board, name, sizeof name) != 0) {
    return false;
  }
  terminal.path = name;
  terminal.far_end = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios settings{};
  if (terminal.far_end < 0 || tcgetattr(terminal.far_end, &settings) != 0) return false;
  cfmakeraw(&settings);
  return tcsetattr(terminal.far_end, TCSANOW, &settings) == 0;
}

struct Request {
  uint8_t code = 0;
  int64_t length = 0;  // bytes on the line, start byte to checksum
};

// Bytes from the host, and the request frames found in them (start byte, N, N + 1 more bytes).
class RequestReader {
 public:
  // Reads what is there; true when a whole request has arrived, described then in `request`.
  bool read_from(int fd, Request& request) {
    uint8_t chunk[256];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) pending_.insert(pending_.end(), chunk, chunk + n);
    while (!pending_.empty() && pending_[0] != 0x01) pending_.erase(pending_.begin());
    if (pending_.size() < 3 || pending_.size() < pending_[1] + 3u) return false;
    request.code = pending_[2];
    request.length = pending_[1] + 3;
    pending_.erase(pending_.begin(), pending_.begin() + pending_[1] + 3);
    return true;
  }

 private:
  std::vector<uint8_t> pending_;
};

// Sleeps until `due`, unless the host sends something first; true when it did.
bool host_speaks_before(int fd, int64_t due) {
  for (;;) {
    const int64_t left = due - now_ns();
    if (left <= 0) return false;
    const timespec wait{static_cast<time_t>(left / kNsPerSecond), static_cast<long>(left % kNsPerSecond)};
    pollfd entry{fd, POLLIN, 0};
    const int ready = ppoll(&entry, 1, &wait, nullptr);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

void serve(const Terminal& terminal, const Options& options, FILE* trace) {
  RequestReader reader;
  Request request;
  bool request_in = false;
  for (;;) {
    if (!request_in) {
      pollfd entry{terminal.board, POLLIN, 0};
      if (poll(&entry, 1, -1) < 0 && errno != EINTR) return;
      if (!reader.read_from(terminal.board, request)) continue;
    }
    request_in = false;
    const int64_t in_at = now_ns();
    uint8_t reply[tarvik::bench::kLongestReply];
    const tarvik::test::BoardCommand* command = tarvik::test::find_board_command_by_code(request.code);
    const auto length =
        static_cast<int64_t>(tarvik::bench::canned_reply(command != nullptr ? command->reply_length : 0, reply));
    // On the line the request itself takes its time to arrive; the pty hands it over at once.
    const int64_t start_at = options.line ? in_at + line_time_ns(request.length) : in_at;
    int64_t last_due = start_at;
    int64_t last_sent = start_at;
    int64_t sent = 0;
    for (int64_t i = 0; i < length; ++i) {
      const int64_t due = options.line ? start_at + line_time_ns(i + 1) : start_at + (i + 1) * options.trickle_ns;
      if (host_speaks_before(terminal.board, due) && reader.read_from(terminal.board, request)) {
        request_in = true;
        break;
      }
      if (write(terminal.board, reply + i, 1) != 1) break;
      last_due = due;
      last_sent = now_ns();
      ++sent;
    }
    if (trace != nullptr) {
      std::fprintf(trace, "{\"in_ns\": %lld, \"last_due_ns\": %lld, \"last_sent_ns\": %lld, \"sent\": %lld}\n",
                   static_cast<long long>(in_at), static_cast<long long>(last_due), static_cast<long long>(last_sent),
                   static_cast<long long>(sent));
      std::fflush(trace);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: line_peer (--line | --trickle-us U) [--trace FILE]\n");
    return 2;
  }
  // Wake when asked, not up to the default 50 us later: this board is to show the floor.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  Terminal terminal;
  if (!open_terminal(terminal)) {
    std::fprintf(stderr, "line_peer: no pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  FILE* trace = options.trace_path.empty() ? nullptr : std::fopen(options.trace_path.c_str(), "w");
  std::printf("%s\n", terminal.path.c_str());
  std::fflush(stdout);
  serve(terminal, options, trace);
  return 0;
}
