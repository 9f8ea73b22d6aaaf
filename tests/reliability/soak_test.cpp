// Soak: thousands of mixed commands through the library and the Linux provider to the board
// simulator on a pseudo-terminal, in segments of random length, each with a random fault mode
// and frequency (a restart of the simulator switches them; its settings file carries the stored
// settings across). Every result must be right, or, for a faulted request, the fault's status
// with every output untouched; the process's memory and descriptors must not grow.
//
// TARVIK_SOAK_SEED repeats a run; TARVIK_SOAK_COMMANDS sets its size.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "boardsim_process.h"
#include "soak_board.h"
#include "tarvik_int.h"

namespace tarvik::test::reliability {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct FaultMode {
  const char* name;
  WD_STATUS status;  // what a faulted request gives
  bool board_acts;   // whether the board carries the request out all the same
  uint32_t least_every, most_every;
};

// A silent board, a short reply and an unknown-command reply each cost the 750 ms read
// time-out, so those faults come rarely.
constexpr FaultMode kModes[] = {
    {"none", WD_OK, true, 1, 1},
    {"bad-checksum", WD_ERR_REPLY_CHECKSUM, true, 2, 6},
    {"late-bytes", WD_OK, true, 2, 6},  // extra bytes after the reply, dropped by the next call's purge
    {"short", WD_ERR_READ, true, 90, 160},
    {"unknown-command", WD_ERR_BAD_COMMAND, false, 90, 160},
    {"silent", WD_ERR_READ, true, 120, 200},
};

long resident_pages() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident;
}

int open_descriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

uint32_t from_environment(const char* name, uint32_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? static_cast<uint32_t>(std::strtoul(value, nullptr, 0)) : fallback;
}

std::string texts() {
  char error[WD_MESSAGE_SIZE];
  char info[WD_MESSAGE_SIZE];
  WD_GetErrorInfoMsg(error, info);
  return std::string(error) + " / " + info;
}

class Soak : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/tarvik-soak-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    state_dir_ = dir;
  }
  void TearDown() override {
    std::remove((state_dir_ + "/board.json").c_str());
    std::remove((state_dir_ + "/board.json.new").c_str());
    rmdir(state_dir_.c_str());
  }

  // One simulator run with one fault mode: `commands` calls, each checked. Returns false at
  // the first wrong result.
  bool segment(std::mt19937& rng, const FaultMode& mode, uint32_t every, uint32_t commands) {
    std::vector<std::string> options{"--state", state_dir_ + "/board.json", "--fault", mode.name};
    if (every > 1) options.insert(options.end(), {"--fault-every", std::to_string(every)});
    tarvik::test::SimProcess sim(options);
    board_.restart();
    setenv("TARVIK_D2XX_PORT", sim.path().c_str(), 1);

    WD_HANDLE handle = nullptr;
    EXPECT_EQ(WD_Open(&handle), WD_OK) << texts();
    bool right = true;
    for (uint32_t request = 1; request <= commands && right; ++request) {
      // Now and then the host closes and opens again; no request goes out for that.
      if (std::uniform_int_distribution<int>(0, 99)(rng) == 0) {
        EXPECT_EQ(WD_Close(handle), WD_OK);
        EXPECT_EQ(WD_Open(&handle), WD_OK) << texts();
      }
      const SoakCall call = random_call(rng, board_);
      const bool faulted = mode.status != WD_OK && request % every == 0;
      OutputBlock before;
      before.fill(static_cast<uint8_t>(rng()));
      OutputBlock out = before;
      const WD_STATUS status = call.call(handle, out);
      ++calls_;
      if (faulted) {
        ++faulted_;
        EXPECT_EQ(status, mode.status) << call.what << ", request " << request << ": " << texts();
        EXPECT_TRUE(out == before) << call.what << " wrote an output on status " << status;
        right = status == mode.status && out == before;
        if (mode.board_acts) call.apply(board_);
      } else {
        const bool accepted = call.accept(before, out);
        EXPECT_EQ(status, WD_OK) << call.what << ", request " << request << " (" << mode.name << "): " << texts();
        EXPECT_TRUE(accepted) << call.what << " gave a wrong result, request " << request;
        right = status == WD_OK && accepted;
        call.apply(board_);
      }
    }
    EXPECT_EQ(WD_Close(handle), WD_OK);
    return right;
  }

  std::string state_dir_;
  SimulatedBoard board_;
  uint32_t calls_ = 0;
  uint32_t faulted_ = 0;
};

TEST_F(Soak, MixedCommandsUnderRandomFaultsStayRightAndLeakNothing) {
  const uint32_t seed = from_environment("TARVIK_SOAK_SEED", static_cast<uint32_t>(std::random_device{}()));
  const uint32_t total = from_environment("TARVIK_SOAK_COMMANDS", 3000);
  std::printf("soak seed %u (TARVIK_SOAK_SEED repeats it), %u commands\n", seed, total);
  std::mt19937 rng(seed);

  // Warm up with a fault-free segment, so that the memory and descriptors the first calls
  // create for good (the C library's, the test framework's) are counted in the baseline.
  ASSERT_TRUE(segment(rng, kModes[0], 1, 100));
  const long pages = resident_pages();
  const int descriptors = open_descriptors();

  auto started = std::chrono::steady_clock::now();
  while (calls_ < total + 100) {
    const FaultMode& mode = kModes[std::uniform_int_distribution<std::size_t>(0, std::size(kModes) - 1)(rng)];
    const uint32_t every = std::uniform_int_distribution<uint32_t>(mode.least_every, mode.most_every)(rng);
    const uint32_t commands = std::uniform_int_distribution<uint32_t>(150, 350)(rng);
    SCOPED_TRACE(std::string("fault ") + mode.name + " every " + std::to_string(every));
    std::printf("  %u commands, fault %s every %u\n", commands, mode.name, every);
    ASSERT_TRUE(segment(rng, mode, every, commands));
    EXPECT_EQ(open_descriptors(), descriptors) << "descriptors grew after " << calls_ << " calls";
  }
  const long grown = resident_pages() - pages;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%u calls (%u of them faulted) in %.1f s, resident memory grew by %ld pages\n", calls_, faulted_, seconds,
              grown);
  EXPECT_EQ(open_descriptors(), descriptors);
  // Some slack for the allocator's own bookkeeping; a leak per call would be far more. Under
  // AddressSanitizer freed memory is held back in quarantine, so memory grows by design there.
  if (!kSanitized) {
    EXPECT_LE(grown, 64) << "resident memory grew by " << grown << " pages";
  }
}

}  // namespace
}  // namespace tarvik::test::reliability
