// Everything the library holds between calls: the one link to the board, its buffers and the
// provider's entry points. One lock guards it for the whole process; a HeldLink is the only way
// in, so no two exports that touch the link ever run at once.
#ifndef TARVIK_LINK_LINK_CONTEXT_H
#define TARVIK_LINK_LINK_CONTEXT_H

#include <cstddef>
#include <cstdint>

#include "d2xx_api.h"
#include "link/driver_calls.h"
#include "link/library_local.h"
#include "link/link_lock.h"
#include "tarvik_int.h"

namespace tarvik {

inline constexpr std::size_t kFrameBufferSize = 96;
// The read and the write time-out the line is set up with.
inline constexpr uint32_t kLineTimeoutMs = 750;

struct LinkContext {
  DriverCalls driver;
  // The open bridge's D2XX handle, which is also the WD_HANDLE the host was given.
  FT_HANDLE bridge;
  bool open;
  // What the driver answered to the library's last call, for a debugger's eyes.
  FT_STATUS last_driver_status;
  // The answer to the best-effort latency timer call of the last open, kept apart so that it
  // cannot decide WD_Open's result.
  FT_STATUS latency_timer_status;
  // The last exchange's reply came short: the rest of it, or all of it, may still be on its way,
  // and the next exchange lets the line fall quiet before it writes.
  bool reply_may_still_come;
  // The count of bytes the driver's last write or read gave back. Kept here, not on the stack,
  // so that a board command has no local variable whose address goes out: a build with stack
  // protection (as the packages are built) would guard each call with a canary.
  uint32_t driver_count;
  uint8_t request[kFrameBufferSize];
  uint8_t reply[kFrameBufferSize];
};

namespace link_context {
// The one link of the process, reached only through a HeldLink.
extern constinit TARVIK_LIBRARY_LOCAL LinkContext the_link;
}  // namespace link_context

// Holds the link lock from construction to destruction. Inline, so that an export that finds
// the lock free takes and releases it without a call.
class HeldLink {
 public:
  HeldLink() { lock_link(); }
  ~HeldLink() { unlock_link(); }
  HeldLink(const HeldLink&) = delete;
  HeldLink& operator=(const HeldLink&) = delete;

  LinkContext& operator*() const { return *context_; }
  LinkContext* operator->() const { return context_; }

  // True only for the handle of the connection that is open now.
  bool is_open_handle(WD_HANDLE handle) const { return context_->open && handle == context_->bridge; }

 private:
  // A constant once inlined; kept as a member so that only a holder reaches the link.
  LinkContext* const context_ = &link_context::the_link;
};

}  // namespace tarvik

#endif
