/*
 * Hands out numeric handles for open ports and checks them when they come back. insert reserves an
 * index under reserve_lock_, then fills the slot under the slot's own lock; remove goes the other
 * way, emptying the slot before it frees the index. The two locks are not held together, so a long
 * call on one port does not stall an insert into another slot. find checks tag and index without a
 * lock, while holds reads the slot and needs its lock held.
 */
#include "port_table.h"

#include "exchange_path.h"

namespace tarvik::provider {

namespace {

// 0x7D2 in the top bits, then 12 bits of generation, then 8 bits of slot: 32 bits, so a handle fits
// a pointer on every platform, and is never null.
constexpr uintptr_t kTag = 0x7D2;
constexpr uintptr_t kGenerationMask = 0xFFF;
constexpr uintptr_t kSlotMask = 0xFF;
static_assert(PortTable::kSlots <= kSlotMask + 1);

// Generation 1 in slot 3 gives 0x7D200103.
FT_HANDLE make_handle(size_t slot, uint32_t generation) {
  const uintptr_t value = (kTag << 20) | ((generation & kGenerationMask) << 8) | slot;
  return reinterpret_cast<FT_HANDLE>(value);
}

}  // namespace

EXCHANGE_PATH PortTable& port_table() {
  static PortTable table;
  return table;
}

EXCHANGE_PATH PortTable::Slot* PortTable::find(FT_HANDLE handle) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if ((value >> 20) != kTag) return nullptr;
  const size_t slot = value & kSlotMask;
  return slot < kSlots ? &slots_[slot] : nullptr;
}

EXCHANGE_PATH bool PortTable::holds(const Slot& slot, FT_HANDLE handle) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  return slot.open && ((value >> 8) & kGenerationMask) == (slot.generation & kGenerationMask);
}

std::optional<FT_HANDLE> PortTable::insert(const Port& port) {
  size_t index = kSlots;
  {
    std::lock_guard guard(reserve_lock_);
    for (size_t i = 0; i < kSlots && index == kSlots; ++i) {
      if (!reserved_[i]) index = i;
    }
    if (index == kSlots) return std::nullopt;
    reserved_[index] = true;
  }
  Slot& slot = slots_[index];
  std::lock_guard guard(slot.lock);
  // The new generation makes a handle from the slot's previous use fail holds.
  slot.generation = (slot.generation + 1) & kGenerationMask;
  slot.port = port;
  slot.open = true;
  return make_handle(index, slot.generation);
}

std::optional<Port> PortTable::remove(FT_HANDLE handle) {
  Slot* slot = find(handle);
  if (slot == nullptr) return std::nullopt;
  Port port;
  {
    std::lock_guard guard(slot->lock);
    if (!holds(*slot, handle)) return std::nullopt;
    port = slot->port;
    slot->port = Port{};
    slot->open = false;
  }
  // Freed last, so that insert cannot pick a slot that still has the old port in it.
  std::lock_guard guard(reserve_lock_);
  reserved_[static_cast<size_t>(slot - slots_)] = false;
  return port;
}

}  // namespace tarvik::provider
