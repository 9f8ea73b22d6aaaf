// Commands 0x80 to 0x83: the board's Ethernet side.
#include <algorithm>

#include "model/handlers.h"
#include "model/wire_bytes.h"

namespace tarvik::sim {
namespace {

constexpr std::uint8_t kIpRead = 0x80;  // selector bit 7: read; without it, write

void append_half(Bytes& out, const IpAddressSet& set) {
  for (const Ipv4& address : set) out.insert(out.end(), address.begin(), address.end());
  out.insert(out.end(), 4, 0);  // bytes 12..15 of each half are unused
}

}  // namespace

// The host sends and receives these eight bytes last byte of its buffer first; the board keeps
// them in the host's order, so the line order is reversed here in both directions.
Bytes handle_ether_allowed(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  auto& allowed = state.nv.ether_allowed;
  if (p[0] != 0) std::ranges::reverse_copy(p.subspan(1, 8), allowed.begin());
  return Bytes(allowed.rbegin(), allowed.rend());
}

Bytes handle_ip_addresses(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  if ((p[0] & kIpRead) == 0) {
    IpAddressSet& set = state.nv.ip_sets[p[0] & 0x01];
    for (std::size_t i = 0; i < set.size(); ++i) std::ranges::copy(p.subspan(1 + 4 * i, 4), set[i].begin());
  }
  Bytes data;
  append_half(data, state.nv.ip_sets[1]);  // D0..D15: the set of selector bit 0 = 1
  append_half(data, state.nv.ip_sets[0]);  // D16..D31: the set of selector bit 0 = 0
  return data;
}

Bytes handle_udp_port(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  if (p[0] != 0) state.nv.udp_port = word(p[1], p[2]);
  return {high_byte(state.nv.udp_port), low_byte(state.nv.udp_port)};
}

Bytes handle_ethernet_reset(BoardState& state, std::span<const std::uint8_t> p, Millis) {
  state.last_ethernet_action = p[0];
  ++state.ethernet_resets;
  return {};
}

}  // namespace tarvik::sim
