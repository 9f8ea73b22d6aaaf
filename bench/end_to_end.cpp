// Board calls timed one by one through whatever libftd2xx.so the library is bound to (for the
// benchmarks, our Linux provider on the simulator's pseudo-terminal). Prints one JSON object a
// line per command: its frame lengths, the line's limit for them, and the spread of call times.
//
//   end_to_end [--calls N] [--warmup N] [--expect STATUS] [--trace FILE] [--gap-max-us U] WD_COMMAND...
//
// --gap-max-us pauses before each call for a random time below U microseconds (the same series in
// every run), so that calls do not start in step with a board's or a bridge's own clock, as a host
// that calls now and then does not. --trace writes every call, warm-up ones included, as one JSON line with its start
// and end on the monotonic clock, to line up with what a board of our own saw of the same call.
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "board_calls.h"
#include "tarvik_int.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarvik::bench::BoardCall;

struct Options {
  long calls = 200;
  long warmup = 10;
  WD_STATUS expect = WD_OK;
  std::string trace_path;
  long gap_max_us = 0;
  std::vector<const BoardCall*> commands;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--calls" && has_value) {
      options.calls = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--warmup" && has_value) {
      options.warmup = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--expect" && has_value) {
      options.expect = static_cast<WD_STATUS>(std::strtol(argv[++i], nullptr, 10));
    } else if (arg == "--gap-max-us" && has_value) {
      options.gap_max_us = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--trace" && has_value) {
      options.trace_path = argv[++i];
    } else if (const BoardCall* call = tarvik::bench::find_board_call(arg)) {
      options.commands.push_back(call);
    } else {
      std::fprintf(stderr, "end_to_end: unknown argument %s\n", argv[i]);
      return false;
    }
  }
  return options.calls > 0 && options.warmup >= 0 && options.gap_max_us >= 0 && !options.commands.empty();
}

// The file the dynamic linker took FT_Write from, so that the figures say what they measured.
std::string provider_path() {
  Dl_info info{};
  void* symbol = dlsym(RTLD_DEFAULT, "FT_Write");
  if (symbol == nullptr || dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return "?";
  return info.dli_fname;
}

// User and system time of this process: what the calls cost the host, whatever they waited for.
double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double quantile(const std::vector<double>& sorted, double q) {
  const auto index = static_cast<std::size_t>(std::lround(q * static_cast<double>(sorted.size() - 1)));
  return sorted[index];
}

FILE* trace = nullptr;

int64_t monotonic_ns(Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

// A fixed seed: the same gaps on every run, so two runs are measured alike.
std::mt19937 gap_series(14);  // NOLINT(cert-msc32-c,cert-msc51-cpp)

void pause_before_call(long gap_max_us) {
  if (gap_max_us <= 0) return;
  std::uniform_int_distribution<long> gap_us(0, gap_max_us - 1);
  std::this_thread::sleep_for(std::chrono::microseconds(gap_us(gap_series)));
}

bool call_once(const BoardCall& call, WD_HANDLE board, WD_STATUS expect) {
  const Clock::time_point start = Clock::now();
  const WD_STATUS status = call.call(board);
  if (trace != nullptr) {
    std::fprintf(trace, "{\"start_ns\": %lld, \"end_ns\": %lld}\n", static_cast<long long>(monotonic_ns(start)),
                 static_cast<long long>(monotonic_ns(Clock::now())));
  }
  if (status == expect) return true;
  char error[WD_MESSAGE_SIZE];
  char info[WD_MESSAGE_SIZE];
  WD_GetErrorInfoMsg(error, info);
  std::fprintf(stderr, "end_to_end: %s returned %d, not %d: %s %s\n", std::string(call.name()).c_str(), status, expect,
               error, info);
  return false;
}

bool measure(const BoardCall& call, WD_HANDLE board, const Options& options, const std::string& provider) {
  for (long i = 0; i < options.warmup; ++i) {
    pause_before_call(options.gap_max_us);
    if (!call_once(call, board, options.expect)) return false;
  }
  std::vector<double> seconds;
  seconds.reserve(static_cast<std::size_t>(options.calls));
  double paused_cpu = 0;
  double paused = 0;
  const double cpu_start = process_cpu_seconds();
  const Clock::time_point run_start = Clock::now();
  for (long i = 0; i < options.calls; ++i) {
    // Reading the process's CPU clock is a system call, not a vDSO one: only a run that pauses pays
    // for it, so that a run without pauses costs what the C loop's does around its calls.
    if (options.gap_max_us > 0) {
      const double pause_cpu_start = process_cpu_seconds();
      const Clock::time_point pause_start = Clock::now();
      pause_before_call(options.gap_max_us);
      paused += std::chrono::duration<double>(Clock::now() - pause_start).count();
      paused_cpu += process_cpu_seconds() - pause_cpu_start;
    }
    const Clock::time_point start = Clock::now();
    if (!call_once(call, board, options.expect)) return false;
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  // The pauses are not the calls' cost.
  const double total = std::chrono::duration<double>(Clock::now() - run_start).count() - paused;
  const double cpu = process_cpu_seconds() - cpu_start - paused_cpu;
  std::sort(seconds.begin(), seconds.end());
  std::printf(
      "{\"command\": \"%s\", \"status\": %d, \"request_bytes\": %u, \"reply_bytes\": %u, \"line_limit_s\": %.9f, "
      "\"calls\": %ld, \"total_s\": %.9f, \"min_s\": %.9f, \"p10_s\": %.9f, \"median_s\": %.9f, \"p90_s\": %.9f, "
      "\"max_s\": %.9f, \"cpu_s\": %.9f, \"provider\": \"%s\"}\n",
      std::string(call.name()).c_str(), options.expect, call.request_length() + 3u, call.reply_length() + 3u,
      tarvik::bench::line_limit_seconds(call), options.calls, total, seconds.front(), quantile(seconds, 0.1),
      quantile(seconds, 0.5), quantile(seconds, 0.9), seconds.back(), cpu, provider.c_str());
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: end_to_end [--calls N] [--warmup N] [--expect STATUS] [--trace FILE] [--gap-max-us U] "
                 "WD_COMMAND...\n");
    return 2;
  }
  if (!options.trace_path.empty()) trace = std::fopen(options.trace_path.c_str(), "w");
  WD_HANDLE board = nullptr;
  if (WD_Open(&board) != WD_OK) {
    char error[WD_MESSAGE_SIZE];
    char info[WD_MESSAGE_SIZE];
    WD_GetErrorInfoMsg(error, info);
    std::fprintf(stderr, "end_to_end: WD_Open failed: %s\n", error);
    return 1;
  }
  const std::string provider = provider_path();
  bool ok = true;
  for (const BoardCall* call : options.commands) {
    ok = ok && measure(*call, board, options, provider);
  }
  WD_Close(board);
  if (trace != nullptr) std::fclose(trace);
  return ok ? 0 : 1;
}
