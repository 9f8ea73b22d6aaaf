// The library called from many threads at once: each board command gets the reply of its own
// request, WD_Close never closes the bridge under a running exchange, and each thread reads
// the texts of its own last call.
#include <gtest/gtest.h>
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frames.h"
#include "support/driver_log.h"
#include "support/library_fixture.h"

namespace tarvik::test {
namespace {

constexpr int kRounds = 200;

// A board command whose reply the fake gives to every request with its code, and the check
// that a successful call decoded exactly that reply.
struct ThreadedCommand {
  const char* name;
  uint8_t code;
  Bytes data;  // D0 on
  std::function<bool(WD_HANDLE, WD_STATUS&)> call_and_check;
};

Bytes device_info_record() {
  Bytes record(60, 0x00);
  record[0] = 0x01;
  record[7] = 0x05;
  record[38] = 0x02;
  record[43] = 0x4B;
  return record;
}

// Distinct codes, and values that differ from command to command, so that a reply read by the
// wrong call shows as a wrong value or a wrong length.
std::vector<ThreadedCommand> threaded_commands() {
  return {
      {"WD_GetDeviceInfo", 0x01, device_info_record(),
       [](WD_HANDLE h, WD_STATUS& status) {
         int32_t flagsA = 0, infoByte = 0, infoWord = 0, infoSignedWord = 0, flagsB = 0;
         status = WD_GetDeviceInfo(h, &flagsA, &infoByte, &infoWord, &infoSignedWord, &flagsB);
         return infoByte == 5 && flagsA == 0x02 && flagsB == 0;
       }},
      {"WD_GetTempTickle",
       0x02,
       {0x19, 0x01, 0x12, 0x34},
       [](WD_HANDLE h, WD_STATUS& status) {
         int32_t temperature = 0, tickle = 0, extra = 0;
         status = WD_GetTempTickle(h, &temperature, &tickle, &extra);
         return temperature == 25 && tickle == 1 && extra == 0x1234;
       }},
      {"WD_GetPowerOnDlyTimes",
       0x03,
       {0x00, 0x0A, 0x00, 0x05, 0x00},
       [](WD_HANDLE h, WD_STATUS& status) {
         int32_t delay1 = 0, delay2 = 0;
         status = WD_GetPowerOnDlyTimes(h, &delay1, &delay2);
         return delay1 == 10 && delay2 == 5;
       }},
      {"WD_GetWdogTimes",
       0x04,
       {0x00, 0x3C, 0x00, 0x1E, 0x01, 0x00, 0x00, 0x02},
       [](WD_HANDLE h, WD_STATUS& status) {
         int32_t t1 = 0, t2 = 0, t3 = 0, t4 = 0;
         status = WD_GetWdogTimes(h, &t1, &t2, &t3, &t4);
         return t1 == 60 && t2 == 30 && t3 == 256 && t4 == 2;
       }},
      {"WD_GetAnalogDigitalIn",
       0x05,
       {0x80, 0xA4},
       [](WD_HANDLE h, WD_STATUS& status) {
         int32_t analog = 0, digital = 0;
         status = WD_GetAnalogDigitalIn(h, &analog, &digital, 1);
         return analog == 0x80 && digital == 0xA4;
       }},
      {"WD_GetSetAuxRelay",
       0x06,
       {0x33},
       [](WD_HANDLE h, WD_STATUS& status) {
         int32_t reply = 0;
         status = WD_GetSetAuxRelay(h, 1, &reply);
         return reply == 0x33;
       }},
      {"WD_GetResetCount",
       0x08,
       {0x00},
       [](WD_HANDLE h, WD_STATUS& status) {
         int32_t count = -1;
         status = WD_GetResetCount(h, 0, &count);
         return count == 0;
       }},
      {"WD_GetSetNvTempOffset",
       0x09,
       {0x11},
       [](WD_HANDLE h, WD_STATUS& status) {
         int32_t offset = 0;
         status = WD_GetSetNvTempOffset(h, 0, 0, &offset);
         return offset == 0x11;
       }},
      {"WD_GetBuzzer",
       0x0A,
       {0x02, 0x09},
       [](WD_HANDLE h, WD_STATUS& status) {
         int32_t b0 = 0, b1 = 0;
         status = WD_GetBuzzer(h, &b0, &b1);
         return b0 == 2 && b1 == 9;
       }},
      {"WD_GetSetNvRelayPulse",
       0x0B,
       {77},
       [](WD_HANDLE h, WD_STATUS& status) {
         int32_t pulse = 0;
         status = WD_GetSetNvRelayPulse(h, 0, 0, &pulse);
         return pulse == 77;
       }},
      {"WD_GetSetNvUdpPortNum",
       0x82,
       {0x13, 0xBA},
       [](WD_HANDLE h, WD_STATUS& status) {
         int32_t port = 0;
         status = WD_GetSetNvUdpPortNum(h, 0, 0, &port);
         return port == 5050;
       }},
  };
}

void script_every_reply(const std::vector<ThreadedCommand>& commands) {
  for (const ThreadedCommand& command : commands) {
    const Bytes reply = reply_frame(command.data);
    fake_d2xx_set_command_reply(command.code, reply.data(), static_cast<uint32_t>(reply.size()));
  }
}

// What one thread saw, checked on the test's own thread afterwards.
struct Tally {
  int good = 0;
  int refused = 0;  // WD_ERR_BAD_HANDLE: the connection was closed or reopened meanwhile
  int wrong_value = 0;
  std::vector<WD_STATUS> other_statuses;
};

// Where a number of threads wait for each other, round after round. Built on a mutex rather
// than std::barrier's atomics, so that valgrind's thread checkers see the order it makes.
class Meeting {
 public:
  explicit Meeting(int parties) : parties_(parties) {}
  void arrive_and_wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    const long round = round_;
    if (++arrived_ == parties_) {
      arrived_ = 0;
      ++round_;
      all_arrived_.notify_all();
    } else {
      all_arrived_.wait(lock, [&] { return round_ != round; });
    }
  }

 private:
  const int parties_;
  int arrived_ = 0;
  long round_ = 0;
  std::mutex mutex_;
  std::condition_variable all_arrived_;
};

class Threads : public OpenLibraryTest {};

TEST_F(Threads, EveryCommandGetsTheReplyToItsOwnRequest) {
  const std::vector<ThreadedCommand> commands = threaded_commands();
  ASSERT_GE(commands.size(), 8u);
  script_every_reply(commands);

  std::vector<Tally> tallies(commands.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < commands.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < kRounds; ++round) {
        WD_STATUS status = -100;
        const bool right = commands[i].call_and_check(handle_, status);
        if (status != WD_OK)
          tallies[i].other_statuses.push_back(status);
        else if (right)
          ++tallies[i].good;
        else
          ++tallies[i].wrong_value;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(commands[i].name);
    EXPECT_EQ(tallies[i].good, kRounds);
    EXPECT_EQ(tallies[i].wrong_value, 0);
    EXPECT_EQ(tallies[i].other_statuses, std::vector<WD_STATUS>{});
  }
}

TEST_F(Threads, OpenAndCloseNeverCutARunningExchange) {
  const std::vector<ThreadedCommand> commands = threaded_commands();
  script_every_reply(commands);
  std::atomic<WD_HANDLE> current{handle_};
  std::atomic<bool> reopening{true};

  std::vector<Tally> tallies(commands.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < commands.size(); ++i) {
    threads.emplace_back([&, i] {
      while (reopening.load()) {
        WD_STATUS status = -100;
        const bool right = commands[i].call_and_check(current.load(), status);
        if (status == WD_ERR_BAD_HANDLE)
          ++tallies[i].refused;
        else if (status != WD_OK)
          tallies[i].other_statuses.push_back(status);
        else if (right)
          ++tallies[i].good;
        else
          ++tallies[i].wrong_value;
        // Leaves the opener a gap even where threads take turns, as under valgrind.
        std::this_thread::yield();
      }
    });
  }
  WD_HANDLE opened = handle_;
  for (int round = 0; round < kRounds / 4; ++round) {
    ASSERT_EQ(WD_Close(opened), WD_OK);
    ASSERT_EQ(WD_Open(&opened), WD_OK);
    current.store(opened);
    std::this_thread::yield();
  }
  reopening.store(false);
  for (std::thread& thread : threads) thread.join();
  handle_ = opened;

  for (size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(commands[i].name);
    EXPECT_EQ(tallies[i].wrong_value, 0);
    EXPECT_EQ(tallies[i].other_statuses, std::vector<WD_STATUS>{});
  }
  // Had a close come between a command's handle check and its driver calls, or between its
  // write and its read, the fake would have answered FT_INVALID_HANDLE.
  for (const FakeD2xxCall& logged : driver_calls()) {
    ASSERT_NE(logged.status, uint32_t{FT_INVALID_HANDLE}) << fake_d2xx_call_name(logged.call);
  }
}

TEST_F(Threads, EachReadsTheTextsOfItsOwnLastCall) {
  const Texts opened_texts = texts();  // the version line of this thread's WD_Open
  const Bytes short_reply = {0x01};
  fake_d2xx_set_command_reply(0x02, short_reply.data(), static_cast<uint32_t>(short_reply.size()));
  const Bytes count_reply = reply_frame({0x04});
  fake_d2xx_set_command_reply(0x08, count_reply.data(), static_cast<uint32_t>(count_reply.size()));

  const Texts failure{"WD Read Count Fail - RxCount = 1", "Bytes read should be = 8"};
  Meeting both_called(2);
  std::vector<Texts> failing_saw, succeeding_saw;
  std::thread failing([&] {
    for (int round = 0; round < kRounds; ++round) {
      int32_t temperature = 0, tickle = 0, extra = 0;
      EXPECT_EQ(WD_GetTempTickle(handle_, &temperature, &tickle, &extra), WD_ERR_READ);
      both_called.arrive_and_wait();
      failing_saw.push_back(texts());
      both_called.arrive_and_wait();
    }
  });
  std::thread succeeding([&] {
    for (int round = 0; round < kRounds; ++round) {
      int32_t count = 0;
      EXPECT_EQ(WD_GetResetCount(handle_, 0, &count), WD_OK);
      both_called.arrive_and_wait();
      succeeding_saw.push_back(texts());
      both_called.arrive_and_wait();
    }
  });
  failing.join();
  succeeding.join();

  EXPECT_EQ(failing_saw, std::vector<Texts>(kRounds, failure));
  EXPECT_EQ(succeeding_saw, std::vector<Texts>(kRounds, (Texts{"", ""})));
  EXPECT_EQ(texts(), opened_texts);
}

// Keeps the calling thread on one processor for as long as it lives, and puts it back after.
// All on one processor, a thread woken by a release runs only once the releasing thread
// sleeps, as on a busy machine: a lock that lets the releasing thread take it straight back
// then starves every other.
class OnOneProcessor {
 public:
  explicit OnOneProcessor(int processor) {
#if defined(_WIN32)
    before_ = SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << processor);
#else
    pthread_getaffinity_np(pthread_self(), sizeof before_, &before_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
#endif
  }
  ~OnOneProcessor() {
#if defined(_WIN32)
    if (before_ != 0) SetThreadAffinityMask(GetCurrentThread(), before_);
#else
    pthread_setaffinity_np(pthread_self(), sizeof before_, &before_);
#endif
  }
  OnOneProcessor(const OnOneProcessor&) = delete;
  OnOneProcessor& operator=(const OnOneProcessor&) = delete;

  // The first processor this process may run on.
  static int first_allowed() {
#if defined(_WIN32)
    DWORD_PTR allowed = 0, system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &allowed, &system);
    for (int processor = 0; processor < static_cast<int>(8 * sizeof allowed); ++processor)
      if ((allowed >> processor) & 1u) return processor;
#else
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed);
    for (int processor = 0; processor < CPU_SETSIZE; ++processor)
      if (CPU_ISSET(processor, &allowed)) return processor;
#endif
    return 0;
  }

 private:
#if defined(_WIN32)
  DWORD_PTR before_ = 0;
#else
  cpu_set_t before_;
#endif
};

// Lowers the calling thread's priority below the other threads' for the rest of its life, so
// that waking it does not take the processor from the thread that woke it.
void yield_processor_to_others() {
#if defined(_WIN32)
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
#else
  constexpr int kLowestPriority = 19;
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLowestPriority);
#endif
}

// Threads that call back to back, and one that times its own calls: each timed call waits
// for no more than the calls queued before it, one per busy thread, and then makes its own.
// Every call takes kCallMs in the fake; the bound allows each the 1.5 s a call may take at
// worst, so only a lock that lets a busy thread go again ahead of the waiting one crosses it.
struct BusyThreadsCase {
  const char* name;
  int busy_threads;
};

// By name: gtest would otherwise print the struct's bytes, its padding among them.
void PrintTo(const BusyThreadsCase& c, std::ostream* out) {
  *out << c.name;
}

class FairLock : public OpenLibraryTest, public ::testing::WithParamInterface<BusyThreadsCase> {};

TEST_P(FairLock, ACallWaitsOnlyForTheCallsQueuedBeforeIt) {
  using std::chrono::steady_clock;
  constexpr uint32_t kCallMs = 5;
  constexpr int kTimedCalls = 20;
  constexpr auto kWorstCall = std::chrono::milliseconds(1500);
  const int busy_threads = GetParam().busy_threads;
  const auto bound = kWorstCall * (busy_threads + 1);

  script_every_reply(threaded_commands());
  fake_d2xx_set_read_delay(kCallMs);
  const int processor = OnOneProcessor::first_allowed();
  std::atomic<bool> timing{true};
  // The busy threads give up once the bound has passed twice over, so that an unfair lock
  // fails the test rather than holding it up.
  const auto give_up = steady_clock::now() + 2 * bound;
  std::vector<std::thread> busy;
  std::vector<std::atomic<int>> busy_calls(static_cast<size_t>(busy_threads));
  for (int i = 0; i < busy_threads; ++i) {
    busy.emplace_back([&, i] {
      const OnOneProcessor pinned(processor);
      while (timing.load() && steady_clock::now() < give_up) {
        int32_t temperature = 0, tickle = 0, extra = 0;
        WD_GetTempTickle(handle_, &temperature, &tickle, &extra);
        ++busy_calls[static_cast<size_t>(i)];
      }
    });
  }
  // Timed only once every busy thread has called, so that each timed call finds them queued.
  while (std::any_of(busy_calls.begin(), busy_calls.end(), [](const std::atomic<int>& calls) { return calls == 0; })) {
    std::this_thread::yield();
  }

  // On a thread of its own that yields the processor to the busy ones: a release then never
  // hands the processor over with the lock, so the lock alone decides who goes next.
  std::vector<steady_clock::duration> took;
  std::vector<WD_STATUS> statuses;
  std::thread([&] {
    const OnOneProcessor pinned(processor);
    yield_processor_to_others();
    for (int call = 0; call < kTimedCalls; ++call) {
      int32_t count = -1;
      const auto start = steady_clock::now();
      statuses.push_back(WD_GetResetCount(handle_, 0, &count));
      took.push_back(steady_clock::now() - start);
    }
  }).join();
  timing.store(false);
  for (std::thread& thread : busy) thread.join();
  fake_d2xx_set_read_delay(0);

  EXPECT_EQ(statuses, std::vector<WD_STATUS>(kTimedCalls, WD_OK));
  const auto longest = *std::max_element(took.begin(), took.end());
  EXPECT_LE(longest, bound) << "the longest timed call took "
                            << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
}

INSTANTIATE_TEST_SUITE_P(Threads, FairLock,
                         ::testing::Values(BusyThreadsCase{"one_busy_thread", 1},
                                           BusyThreadsCase{"three_busy_threads", 3}),
                         ParamName{});

TEST(ThreadTexts, AThreadThatNeverCalledHasEmptyTexts) {
  fake_d2xx_reset();
  WD_HANDLE handle = nullptr;
  fake_d2xx_fail_next(FAKE_D2XX_GET_LIBRARY_VERSION, FT_IO_ERROR);
  ASSERT_EQ(WD_Open(&handle), WD_ERR_NO_DRIVER);
  Texts seen;
  std::thread([&] { seen = texts(); }).join();
  EXPECT_EQ(seen, (Texts{"", ""}));
  EXPECT_EQ(texts().error, "FATAL - No comm with FTD2xx.dll!");
}

}  // namespace
}  // namespace tarvik::test
