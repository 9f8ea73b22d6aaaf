// The Ethernet side: allowed bytes, IP addresses, UDP port, Ethernet reset.
#include <cstddef>

#include "commands/command_table.h"
#include "commands/wire_values.h"
#include "link/board_call.h"

using tarvik::BoardCall;
using tarvik::commands::copy_bytes;
using tarvik::commands::high_byte;
using tarvik::commands::kEtherAllowed;
using tarvik::commands::kEthernetReset;
using tarvik::commands::kIpAddresses;
using tarvik::commands::kUdpPort;
using tarvik::commands::low_byte;
using tarvik::commands::unsigned_word;

namespace {

constexpr std::size_t kAllowedSize = 8;
constexpr std::size_t kAddressSize = 4;
constexpr uint8_t kReadAddresses = 0x80;
// The reply holds two halves of three addresses each; bit 0 of the selector picks the first.
constexpr std::size_t kSecondHalf = 16;

// The allowed bytes travel last buffer byte first, in both directions.
void copy_reversed(uint8_t* destination, const uint8_t* source) {
  for (std::size_t i = 0; i < kAllowedSize; ++i) destination[i] = source[kAllowedSize - 1 - i];
}

}  // namespace

extern "C" {

// newAllowed is read in full before the exchange, so it may be the same buffer as allowed.
WD_STATUS WD_CALL WD_GetSetEtherAllowed(WD_HANDLE handle, int32_t getSet, const uint8_t* newAllowed, uint8_t* allowed) {
  BoardCall<kEtherAllowed> call(handle, {{newAllowed, "newAllowed"}, {allowed, "allowed"}});
  if (call.refused()) return call.status();
  uint8_t* parameters = call.parameters();
  parameters[0] = low_byte(getSet);
  copy_reversed(parameters + 1, newAllowed);
  if (call.exchange() != WD_OK) return call.status();

  copy_reversed(allowed, call.reply());
  return WD_OK;
}

// The selector goes out as given: bit 7 is neither set nor cleared. P13 to P16 stay 0.
WD_STATUS WD_CALL WD_SetIpAddresses(WD_HANDLE handle, int32_t selector, const uint8_t* address1,
                                    const uint8_t* address2, const uint8_t* address3, int32_t /*reserved*/) {
  BoardCall<kIpAddresses> call(handle, {{address1, "address1"}, {address2, "address2"}, {address3, "address3"}});
  if (call.refused()) return call.status();
  uint8_t* parameters = call.parameters();
  parameters[0] = low_byte(selector);
  copy_bytes(parameters + 1, address1, kAddressSize);
  copy_bytes(parameters + 1 + kAddressSize, address2, kAddressSize);
  copy_bytes(parameters + 1 + 2 * kAddressSize, address3, kAddressSize);
  return call.exchange();
}

WD_STATUS WD_CALL WD_GetIpAddresses(WD_HANDLE handle, int32_t selector, uint8_t* address1, uint8_t* address2,
                                    uint8_t* address3, int32_t /*reserved*/) {
  BoardCall<kIpAddresses> call(handle, {{address1, "address1"}, {address2, "address2"}, {address3, "address3"}});
  if (call.refused()) return call.status();
  call.parameters()[0] = static_cast<uint8_t>(low_byte(selector) | kReadAddresses);
  if (call.exchange() != WD_OK) return call.status();

  const uint8_t* half = call.reply() + ((selector & 0x01) ? 0 : kSecondHalf);
  copy_bytes(address1, half, kAddressSize);
  copy_bytes(address2, half + kAddressSize, kAddressSize);
  copy_bytes(address3, half + 2 * kAddressSize, kAddressSize);
  return WD_OK;
}

WD_STATUS WD_CALL WD_GetSetNvUdpPortNum(WD_HANDLE handle, int32_t getSet, int32_t newPort, int32_t* port) {
  BoardCall<kUdpPort> call(handle, {{port, "port"}});
  if (call.refused()) return call.status();
  uint8_t* parameters = call.parameters();
  parameters[0] = low_byte(getSet);
  parameters[1] = high_byte(newPort);
  parameters[2] = low_byte(newPort);
  if (call.exchange() != WD_OK) return call.status();

  *port = unsigned_word(call.reply());
  return WD_OK;
}

// N is 4 although only P0 carries anything; P1 and P2 stay 0.
WD_STATUS WD_CALL WD_ResetRebootEthernet(WD_HANDLE handle, int32_t action) {
  BoardCall<kEthernetReset> call(handle);
  if (call.refused()) return call.status();
  call.parameters()[0] = low_byte(action);
  return call.exchange();
}

}  // extern "C"
