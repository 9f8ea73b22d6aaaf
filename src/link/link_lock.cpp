#include "link/link_lock.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tarvik {

#if defined(_WIN32)

namespace {
SRWLOCK linkLock = SRWLOCK_INIT;
}  // namespace

void lockLink() {
  AcquireSRWLockExclusive(&linkLock);
}

void unlockLink() {
  ReleaseSRWLockExclusive(&linkLock);
}

#else

namespace link_lock {

constinit std::atomic<uint32_t> word{kFree};
static_assert(sizeof word == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

namespace {

long futex(int operation, uint32_t value) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), operation, value, nullptr, nullptr, 0);
}

}  // namespace

void sleepUntilTaken() {
  // A thread that has slept cannot tell whether others still sleep, so it takes the lock as
  // kTakenWithSleepers: its release then wakes the next one, at worst for nothing.
  while (word.exchange(kTakenWithSleepers, std::memory_order_acquire) != kFree) {
    futex(FUTEX_WAIT_PRIVATE, kTakenWithSleepers);
  }
}

void wakeOneSleeper() {
  futex(FUTEX_WAKE_PRIVATE, 1);
}

}  // namespace link_lock

#endif

}  // namespace tarvik
