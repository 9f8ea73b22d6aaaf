// The USB side of the board's serial bridge. The chip does not hand each received byte to the host
// at once: it collects them and sends a USB packet when 62 data bytes (a 64-byte packet less its
// 2 status bytes) are in, or when its latency timer runs out. The timer restarts with every packet
// it sends, the empty status packets of an idle bridge included, so it ticks on steadily and a
// short reply waits for the next tick.
#ifndef TARVIK_SIM_SERVER_USB_BRIDGE_H
#define TARVIK_SIM_SERVER_USB_BRIDGE_H

#include <cstddef>
#include <optional>
#include <span>

#include "model/frame.h"
#include "server/line_pacer.h"

namespace tarvik::sim {

inline constexpr std::size_t kUsbPacketData = 62;

class UsbBridge {
 public:
  // `start`: when the timer last restarted, which sets the phase of its ticks.
  UsbBridge(Nanos latency_timer, Nanos start);

  // Bytes that have come off the serial line at `at`; calls come in time order.
  void receive(std::span<const std::uint8_t> bytes, Nanos at);

  // When held bytes next go to the host: the next tick of the timer, or nothing while the bridge
  // holds none. A full packet is due at once.
  std::optional<Nanos> next_packet() const;

  // The bytes whose packets have gone to the host by `now`, in order; the bridge forgets them.
  Bytes take_sent(Nanos now);

 private:
  // Ticks of the timer up to `at`: held bytes go out at the first of them, the rest are empty.
  void tick_until(Nanos at);

  Nanos timer_;
  Nanos last_packet_;
  Bytes held_;
  Bytes sent_;
};

}  // namespace tarvik::sim

#endif
