#include "server/usb_bridge.h"

namespace tarvik::sim {

UsbBridge::UsbBridge(Nanos latencyTimer, Nanos start) : timer_(latencyTimer), lastPacket_(start) {}

void UsbBridge::tickUntil(Nanos at) {
  if (at - lastPacket_ < timer_) return;
  if (!held_.empty()) {
    lastPacket_ += timer_;
    sent_.insert(sent_.end(), held_.begin(), held_.end());
    held_.clear();
  }
  // Empty status packets, one a tick, keep the phase while nothing is held.
  lastPacket_ += (at - lastPacket_) / timer_ * timer_;
}

void UsbBridge::receive(std::span<const std::uint8_t> bytes, Nanos at) {
  tickUntil(at);
  for (std::uint8_t byte : bytes) {
    held_.push_back(byte);
    if (held_.size() == kUsbPacketData) {
      sent_.insert(sent_.end(), held_.begin(), held_.end());
      held_.clear();
      lastPacket_ = at;
    }
  }
}

std::optional<Nanos> UsbBridge::nextPacket() const {
  if (!sent_.empty()) return lastPacket_;
  if (held_.empty()) return std::nullopt;
  return lastPacket_ + timer_;
}

Bytes UsbBridge::takeSent(Nanos now) {
  tickUntil(now);
  Bytes out;
  out.swap(sent_);
  return out;
}

}  // namespace tarvik::sim
