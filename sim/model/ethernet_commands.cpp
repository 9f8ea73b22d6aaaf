// Commands 0x80 to 0x83: the board's Ethernet side.
#include <algorithm>

#include "model/handlers.h"
#include "model/wire_bytes.h"

namespace tarvik::sim {
namespace {

constexpr std::uint8_t kIpRead = 0x80;  // selector bit 7: read; without it, write

void appendHalf(Bytes& out, const IpAddressSet& set) {
  for (const Ipv4& address : set) out.insert(out.end(), address.begin(), address.end());
  out.insert(out.end(), 4, 0);  // bytes 12..15 of each half are unused
}

}  // namespace

// The host sends and receives these eight bytes last byte of its buffer first; the board keeps
// them in the host's order, so the line order is reversed here in both directions.
Bytes handleEtherAllowed(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  auto& allowed = state.nv.etherAllowed;
  if (p[0] != 0) std::ranges::reverse_copy(p.subspan(1, 8), allowed.begin());
  return Bytes(allowed.rbegin(), allowed.rend());
}

Bytes handleIpAddresses(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  if ((p[0] & kIpRead) == 0) {
    IpAddressSet& set = state.nv.ipSets[p[0] & 0x01];
    for (std::size_t i = 0; i < set.size(); ++i) std::ranges::copy(p.subspan(1 + 4 * i, 4), set[i].begin());
  }
  Bytes data;
  appendHalf(data, state.nv.ipSets[1]);  // D0..D15: the set of selector bit 0 = 1
  appendHalf(data, state.nv.ipSets[0]);  // D16..D31: the set of selector bit 0 = 0
  return data;
}

Bytes handleUdpPort(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  if (p[0] != 0) state.nv.udpPort = word(p[1], p[2]);
  return {highByte(state.nv.udpPort), lowByte(state.nv.udpPort)};
}

Bytes handleEthernetReset(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  state.lastEthernetAction = p[0];
  ++state.ethernetResets;
  return {};
}

}  // namespace tarvik::sim
