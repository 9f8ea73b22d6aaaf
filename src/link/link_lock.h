// The process-wide lock of the link. Both forms are constant-initialised, before any thread
// can call in, and need neither dll_main work nor an extra DLL.
#ifndef TARVIK_LINK_LINK_LOCK_H
#define TARVIK_LINK_LINK_LOCK_H

#if defined(_WIN32)

namespace tarvik {

// A slim reader/writer lock, which lives in kernel32.
void lock_link();
void unlock_link();

}  // namespace tarvik

#else

#include <atomic>
#include <cstdint>

// helgrind and DRD do not see the order that atomic instructions give, so the lock tells them:
// each release happens before the next take. Outside valgrind an annotation does nothing.
#if __has_include(<valgrind/helgrind.h>)
#include <valgrind/helgrind.h>
#define TARVIK_LINK_LOCK_RELEASING(word) ANNOTATE_HAPPENS_BEFORE(word)
#define TARVIK_LINK_LOCK_TAKEN(word) ANNOTATE_HAPPENS_AFTER(word)
#else
#define TARVIK_LINK_LOCK_RELEASING(word)
#define TARVIK_LINK_LOCK_TAKEN(word)
#endif

namespace tarvik {

// A futex word: free, taken, or taken with a thread asleep on it. Taking a free lock and
// releasing one nobody waits for are one atomic instruction each, inline in every export; a
// thread that finds it taken marks it so and sleeps in the kernel until the holder wakes one
// sleeper on release. The acquire and release orders make each holder see all that the one
// before it wrote, which ThreadSanitizer follows from the atomics themselves.
namespace link_lock {

enum : uint32_t { Free = 0, Taken = 1, TakenWithSleepers = 2 };
extern constinit std::atomic<uint32_t> word;

void sleep_until_taken();
void wake_one_sleeper();

}  // namespace link_lock

inline void lock_link() {
  uint32_t expected = link_lock::Free;
  if (!link_lock::word.compare_exchange_strong(expected, link_lock::Taken, std::memory_order_acquire,
                                               std::memory_order_relaxed)) {
    link_lock::sleep_until_taken();
  }
  TARVIK_LINK_LOCK_TAKEN(&link_lock::word);
}

inline void unlock_link() {
  TARVIK_LINK_LOCK_RELEASING(&link_lock::word);
  if (link_lock::word.exchange(link_lock::Free, std::memory_order_release) == link_lock::TakenWithSleepers) {
    link_lock::wake_one_sleeper();
  }
}

}  // namespace tarvik

#endif

#endif
