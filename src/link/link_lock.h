// The process-wide lock of the link, handed over in arrival order: a call waits only for the
// calls that were already waiting when it came, never for a thread that keeps coming back.
// Both forms are constant-initialised, before any thread can call in, and need neither
// dll_main work nor an extra DLL.
#ifndef TARVIK_LINK_LINK_LOCK_H
#define TARVIK_LINK_LINK_LOCK_H

#if defined(_WIN32)

namespace tarvik {

// A ticket lock on a slim reader/writer lock and a condition variable, both in kernel32: the
// slim lock alone lets a thread that releases it take it straight back.
void lock_link();
void unlock_link();

}  // namespace tarvik

#else

#include <atomic>
#include <cstdint>

#include "link/library_local.h"

// helgrind and DRD do not see the order that atomic instructions give, so a build made for them
// (TARVIK_LOCK_ANNOTATIONS) has the lock tell them: each release happens before the next take.
// Outside valgrind an annotation does nothing but still costs some 30 instructions a call, so
// the build that ships has none.
#if defined(TARVIK_LOCK_ANNOTATIONS)
#include <valgrind/helgrind.h>
#define TARVIK_LINK_LOCK_RELEASING(word) ANNOTATE_HAPPENS_BEFORE(word)
#define TARVIK_LINK_LOCK_TAKEN(word) ANNOTATE_HAPPENS_AFTER(word)
#else
#define TARVIK_LINK_LOCK_RELEASING(word)
#define TARVIK_LINK_LOCK_TAKEN(word)
#endif

namespace tarvik {

// A ticket lock in one futex word: its high half is the next ticket to hand out, its low half
// the ticket whose turn it is. Taking the lock is one atomic add that draws a ticket; when that
// ticket's turn has come already, as it has whenever nobody holds the lock, the caller goes on
// without the kernel. Releasing is one atomic add to the turn; the kernel is asked only when a
// later ticket was drawn, and then wakes the thread holding the next one. The acquire and
// release orders make each holder see all that the one before it wrote, which ThreadSanitizer
// follows from the atomics themselves. Tickets count modulo 2^16, far more threads than can
// ever wait at once.
namespace link_lock {

inline constexpr uint32_t kTicketShift = 16;
inline constexpr uint32_t kOneTicket = uint32_t{1} << kTicketShift;
inline constexpr uint32_t kTurnMask = kOneTicket - 1;
extern constinit TARVIK_LIBRARY_LOCAL std::atomic<uint32_t> word;

void wait_for_turn(uint32_t ticket);
void wake_turn(uint32_t turn);

}  // namespace link_lock

inline void lock_link() {
  const uint32_t before = link_lock::word.fetch_add(link_lock::kOneTicket, std::memory_order_acquire);
  const uint32_t ticket = before >> link_lock::kTicketShift;
  if (ticket != (before & link_lock::kTurnMask)) link_lock::wait_for_turn(ticket);
  TARVIK_LINK_LOCK_TAKEN(&link_lock::word);
}

inline void unlock_link() {
  TARVIK_LINK_LOCK_RELEASING(&link_lock::word);
  // Only the holder moves the turn, so it knows the turn it moves from: the add is the step to
  // the next turn modulo 2^16, which takes a whole ticket back when the turn wraps, so that its
  // carry does not reach the tickets.
  const uint32_t turn = link_lock::word.load(std::memory_order_relaxed) & link_lock::kTurnMask;
  const uint32_t next_turn = (turn + 1u) & link_lock::kTurnMask;
  const uint32_t before = link_lock::word.fetch_add(next_turn - turn, std::memory_order_release);
  if ((before >> link_lock::kTicketShift) != next_turn) link_lock::wake_turn(next_turn);
}

}  // namespace tarvik

#endif

#endif
