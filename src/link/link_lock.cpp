#include "link/link_lock.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#else
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#endif

namespace tarvik {

#if defined(_WIN32)

namespace {

// The tickets are read and written only with `guard` held; a thread whose turn has not come
// sleeps on `turn_changed`, which gives `guard` up while it sleeps.
SRWLOCK guard = SRWLOCK_INIT;
CONDITION_VARIABLE turn_changed = CONDITION_VARIABLE_INIT;
uint32_t next_ticket = 0;
uint32_t turn = 0;

}  // namespace

void lock_link() {
  AcquireSRWLockExclusive(&guard);
  const uint32_t ticket = next_ticket++;
  while (turn != ticket) SleepConditionVariableSRW(&turn_changed, &guard, INFINITE, 0);
  ReleaseSRWLockExclusive(&guard);
}

void unlock_link() {
  AcquireSRWLockExclusive(&guard);
  ++turn;
  const bool waiting = next_ticket != turn;
  ReleaseSRWLockExclusive(&guard);
  // Every sleeper wakes and looks at the turn; only the one whose ticket it is goes on.
  if (waiting) WakeAllConditionVariable(&turn_changed);
}

#else

namespace link_lock {

constinit std::atomic<uint32_t> word{0};
static_assert(sizeof word == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

namespace {

// A sleeper waits on the bit of its ticket's residue modulo 32, so that a release wakes the
// thread whose turn it is and, of the others, only those with a ticket 32, 64, ... later.
uint32_t wake_bit(uint32_t ticket) {
  return uint32_t{1} << (ticket % 32u);
}

long futex(int operation, uint32_t value, uint32_t bits) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), operation, value, nullptr, nullptr, bits);
}

}  // namespace

void wait_for_turn(uint32_t ticket) {
  for (;;) {
    const uint32_t seen = word.load(std::memory_order_acquire);
    if ((seen & kTurnMask) == ticket) return;
    // Returns at once if the word moved since it was read (a ticket drawn, the turn passed on),
    // so no release between the load and the sleep is missed.
    futex(FUTEX_WAIT_BITSET_PRIVATE, seen, wake_bit(ticket));
  }
}

void wake_turn(uint32_t turn) {
  futex(FUTEX_WAKE_BITSET_PRIVATE, INT_MAX, wake_bit(turn));
}

}  // namespace link_lock

#endif

}  // namespace tarvik
