/*
 * Bytes gather in held_ and move to sent_ on a full packet or a timer tick; ticks are worked out
 * only when a call passes in a time.
 */
#include "server/usb_bridge.h"

namespace tarvik::sim {

UsbBridge::UsbBridge(Nanos latency_timer, Nanos start) : timer_(latency_timer), last_packet_(start) {}

void UsbBridge::tick_until(Nanos at) {
  if (at - last_packet_ < timer_) return;
  // With a timer of 16, a last packet at 0 and a call at 40, held bytes leave at 16 and
  // last_packet_ ends at 32.
  if (!held_.empty()) {
    last_packet_ += timer_;
    sent_.insert(sent_.end(), held_.begin(), held_.end());
    held_.clear();
  }
  // Empty status packets, one a tick, keep the phase while nothing is held.
  last_packet_ += (at - last_packet_) / timer_ * timer_;
}

void UsbBridge::receive(std::span<const std::uint8_t> bytes, Nanos at) {
  tick_until(at);
  for (std::uint8_t byte : bytes) {
    held_.push_back(byte);
    if (held_.size() == kUsbPacketData) {
      sent_.insert(sent_.end(), held_.begin(), held_.end());
      held_.clear();
      last_packet_ = at;
    }
  }
}

std::optional<Nanos> UsbBridge::next_packet() const {
  if (!sent_.empty()) return last_packet_;
  if (held_.empty()) return std::nullopt;
  return last_packet_ + timer_;
}

Bytes UsbBridge::take_sent(Nanos now) {
  tick_until(now);
  Bytes out;
  out.swap(sent_);
  return out;
}

}  // namespace tarvik::sim
