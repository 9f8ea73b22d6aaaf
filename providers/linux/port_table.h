// The open ports of the process, behind handles that are checked, never dereferenced.
//
// A handle is a number in a pointer: a tag, the slot and the slot's generation. Any other value a
// caller passes (null, a stale handle, a stray pointer) fails the check and gives FT_INVALID_HANDLE.
// Calls on one handle run one at a time, each under its slot's lock; calls on different handles do not
// wait for each other.
#ifndef TARVIK_PROVIDERS_LINUX_PORT_TABLE_H
#define TARVIK_PROVIDERS_LINUX_PORT_TABLE_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include "d2xx_api.h"
#include "port.h"

namespace tarvik::provider {

class PortTable {
 public:
  static constexpr size_t kSlots = 16;

  // Takes the port over; nullopt when every slot is taken (the caller still owns the port then).
  std::optional<FT_HANDLE> insert(const Port& port);

  // Runs call(Port&) under the slot's lock and returns its status. FT_INVALID_HANDLE for a handle
  // that is not open; FT_IO_ERROR, without running call, for a port whose device has gone.
  template <typename Call>
  FT_STATUS with_port(FT_HANDLE handle, Call&& call) {
    Slot* slot = find(handle);
    if (slot == nullptr) return FT_INVALID_HANDLE;
    std::lock_guard guard(slot->lock);
    if (!holds(*slot, handle)) return FT_INVALID_HANDLE;
    if (slot->port.gone) return FT_IO_ERROR;
    return call(slot->port);
  }

  // Takes the port out so that the caller can close it; nullopt for a handle that is not open.
  std::optional<Port> remove(FT_HANDLE handle);

 private:
  struct Slot {
    std::mutex lock;  // held for a whole call on the port
    bool open = false;
    uint32_t generation = 0;
    Port port;
  };

  Slot* find(FT_HANDLE handle);
  static bool holds(const Slot& slot, FT_HANDLE handle);

  std::mutex reserve_lock_;  // guards reserved_ only, never held during I/O
  bool reserved_[kSlots] = {};
  Slot slots_[kSlots];
};

PortTable& port_table();

}  // namespace tarvik::provider

#endif
