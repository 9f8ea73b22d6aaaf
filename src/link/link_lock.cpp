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
SRWLOCK link_lock = SRWLOCK_INIT;
}  // namespace

void lock_link() {
  AcquireSRWLockExclusive(&link_lock);
}

void unlock_link() {
  ReleaseSRWLockExclusive(&link_lock);
}

#else

namespace link_lock {

constinit std::atomic<uint32_t> word{Free};
static_assert(sizeof word == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

namespace {

long futex(int operation, uint32_t value) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), operation, value, nullptr, nullptr, 0);
}

}  // namespace

void sleep_until_taken() {
  // A thread that has slept cannot tell whether others still sleep, so it takes the lock as
  // kTakenWithSleepers: its release then wakes the next one, at worst for nothing.
  while (word.exchange(TakenWithSleepers, std::memory_order_acquire) != Free) {
    futex(FUTEX_WAIT_PRIVATE, TakenWithSleepers);
  }
}

void wake_one_sleeper() {
  futex(FUTEX_WAKE_PRIVATE, 1);
}

}  // namespace link_lock

#endif

}  // namespace tarvik
