#include "link/link_context.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#if __has_include(<valgrind/helgrind.h>)
#include <valgrind/helgrind.h>
#else
#define ANNOTATE_HAPPENS_BEFORE(object)
#define ANNOTATE_HAPPENS_AFTER(object)
#endif
#endif

namespace tarvik {
namespace {

constinit LinkContext theLink{};

// Both forms of the lock are constant-initialised, before any thread can call in, and need
// neither DllMain work nor an extra DLL.
#if defined(_WIN32)
// A slim reader/writer lock lives in kernel32.
SRWLOCK linkLock = SRWLOCK_INIT;
void lockLink() {
  AcquireSRWLockExclusive(&linkLock);
}
void unlockLink() {
  ReleaseSRWLockExclusive(&linkLock);
}
#else
// A futex word: free, taken, or taken with a thread asleep on it. Taking a free lock and
// releasing one nobody waits for are one atomic instruction each, with no call into the C
// library; a thread that finds it taken marks it so and sleeps in the kernel until the holder
// wakes one sleeper on release. The acquire and release orders make each holder see all that
// the one before it wrote, which ThreadSanitizer follows from the atomics themselves; helgrind
// and DRD follow the same order from the annotations, which cost nothing outside valgrind.
enum : uint32_t { kFree = 0, kTaken = 1, kTakenWithSleepers = 2 };
constinit std::atomic<uint32_t> linkLock{kFree};
static_assert(sizeof linkLock == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

long futex(int operation, uint32_t value) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&linkLock), operation, value, nullptr, nullptr, 0);
}

[[gnu::noinline]] void sleepUntilTaken() {
  // Once a thread has slept, it cannot tell whether others still sleep: it takes the lock as
  // kTakenWithSleepers, so that its release wakes the next one, at worst for nothing.
  while (linkLock.exchange(kTakenWithSleepers, std::memory_order_acquire) != kFree) {
    futex(FUTEX_WAIT_PRIVATE, kTakenWithSleepers);
  }
}

void lockLink() {
  uint32_t expected = kFree;
  if (!linkLock.compare_exchange_strong(expected, kTaken, std::memory_order_acquire, std::memory_order_relaxed)) {
    sleepUntilTaken();
  }
  ANNOTATE_HAPPENS_AFTER(&linkLock);
}

void unlockLink() {
  ANNOTATE_HAPPENS_BEFORE(&linkLock);
  if (linkLock.exchange(kFree, std::memory_order_release) == kTakenWithSleepers) futex(FUTEX_WAKE_PRIVATE, 1);
}
#endif

}  // namespace

HeldLink::HeldLink() : context_(&theLink) {
  lockLink();
}

HeldLink::~HeldLink() {
  unlockLink();
}

}  // namespace tarvik
