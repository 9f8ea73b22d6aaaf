// The library's own cost per call, for every board command, against a board that answers at
// once (the instant provider): nanoseconds per call, and heap allocations per call counted by
// the process's allocation hook, which must stay at zero.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "allocation_counter.h"
#include "board_calls.h"
#include "d2xx_api.h"
#include "instant_provider/instant_d2xx.h"
#include "tarvik_int.h"

namespace {

using tarvik::bench::BoardCall;

WD_HANDLE board = nullptr;

void call_repeatedly(benchmark::State& state, const BoardCall& call) {
  const uint64_t allocations_before = tarvik::bench::allocation_count();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): Google Benchmark's loop
    const WD_STATUS status = call.call(board);
    if (status != WD_OK) {
      state.SkipWithError(("status " + std::to_string(status)).c_str());
      break;
    }
  }
  const auto allocations = static_cast<double>(tarvik::bench::allocation_count() - allocations_before);
  state.counters["allocs_per_call"] = benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
  state.counters["line_bytes"] = call.line_bytes();
}

// The instant provider has one board, whatever the open names, and hands out one handle.
FT_HANDLE instant_board_handle() {
  char description[] = "TarvikDevice";
  FT_HANDLE handle = nullptr;
  FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &handle);
  return handle;
}

// The provider alone, for the frames of WD_GetTempTickle: the part of the library's figure
// that the library does not owe. (Google Benchmark hands the State out to be changed.)
// cppcheck-suppress constParameterCallback
void provider_alone(benchmark::State& state) {
  uint8_t request[] = {0x01, 0x01, 0x02, 0x6C};
  uint8_t reply[96];
  uint32_t count = 0;
  FT_HANDLE handle = instant_board_handle();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): Google Benchmark's loop
    FT_Purge(handle, FT_PURGE_RX);
    FT_Write(handle, request, sizeof request, &count);
    FT_Read(handle, reply, 8, &count);
    benchmark::DoNotOptimize(reply);
  }
}

// A board call that reaches the instant provider must have raised its request count.
bool bound_to_instant_provider() {
  int32_t temperature = 0;
  int32_t tickle = 0;
  int32_t extra = 0;
  const uint64_t before = instant_d2xx_requests();
  return WD_GetTempTickle(board, &temperature, &tickle, &extra) == WD_OK && instant_d2xx_requests() == before + 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!tarvik::bench::allocation_counter_works()) {
    std::fprintf(stderr, "library_cost: the allocation hook does not see allocations\n");
    return 2;
  }
  tarvik::bench::teach_instant_board(instant_d2xx_set_reply_length);
  if (WD_Open(&board) != WD_OK || !bound_to_instant_provider()) {
    std::fprintf(stderr, "library_cost: the library is not bound to the instant provider\n");
    return 2;
  }
  for (const BoardCall& call : tarvik::bench::board_calls()) {
    benchmark::RegisterBenchmark(std::string(call.name()).c_str(), call_repeatedly, call);
  }
  benchmark::RegisterBenchmark("provider_alone_TempTickle_frames", provider_alone);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return WD_Close(board) == WD_OK ? 0 : 1;
}
