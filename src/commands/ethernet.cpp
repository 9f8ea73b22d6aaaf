// The Ethernet side: allowed bytes, IP addresses, UDP port, Ethernet reset.
#include <cstddef>

#include "commands/command_table.h"
#include "commands/wire_values.h"
#include "link/arguments.h"

using namespace tarvik;
using namespace tarvik::commands;

namespace {

constexpr std::size_t kAllowedSize = 8;
constexpr std::size_t kAddressSize = 4;
constexpr uint8_t kReadAddresses = 0x80;
// The reply holds two halves of three addresses each; bit 0 of the selector picks the first.
constexpr std::size_t kSecondHalf = 16;

// The allowed bytes travel last buffer byte first, in both directions.
void copyReversed(uint8_t* destination, const uint8_t* source) {
  for (std::size_t i = 0; i < kAllowedSize; ++i) destination[i] = source[kAllowedSize - 1 - i];
}

}  // namespace

extern "C" {

// newAllowed is read in full before the exchange, so it may be the same buffer as allowed.
WD_STATUS WD_CALL WD_GetSetEtherAllowed(WD_HANDLE handle, int32_t getSet, const uint8_t* newAllowed, uint8_t* allowed) {
  WD_STATUS status = startCommand(handle, {{newAllowed, "newAllowed"}, {allowed, "allowed"}});
  if (status != WD_OK) return status;
  uint8_t* parameters = startRequest(kEtherAllowed);
  parameters[0] = lowByte(getSet);
  copyReversed(parameters + 1, newAllowed);
  status = exchange(kEtherAllowed);
  if (status != WD_OK) return status;

  copyReversed(allowed, replyData());
  return WD_OK;
}

// The selector goes out as given: bit 7 is neither set nor cleared. P13 to P16 stay 0.
WD_STATUS WD_CALL WD_SetIpAddresses(WD_HANDLE handle, int32_t selector, const uint8_t* address1,
                                    const uint8_t* address2, const uint8_t* address3, int32_t /*reserved*/) {
  const WD_STATUS status =
      startCommand(handle, {{address1, "address1"}, {address2, "address2"}, {address3, "address3"}});
  if (status != WD_OK) return status;
  uint8_t* parameters = startRequest(kIpAddresses);
  parameters[0] = lowByte(selector);
  copyBytes(parameters + 1, address1, kAddressSize);
  copyBytes(parameters + 1 + kAddressSize, address2, kAddressSize);
  copyBytes(parameters + 1 + 2 * kAddressSize, address3, kAddressSize);
  return exchange(kIpAddresses);
}

WD_STATUS WD_CALL WD_GetIpAddresses(WD_HANDLE handle, int32_t selector, uint8_t* address1, uint8_t* address2,
                                    uint8_t* address3, int32_t /*reserved*/) {
  WD_STATUS status = startCommand(handle, {{address1, "address1"}, {address2, "address2"}, {address3, "address3"}});
  if (status != WD_OK) return status;
  startRequest(kIpAddresses)[0] = static_cast<uint8_t>(lowByte(selector) | kReadAddresses);
  status = exchange(kIpAddresses);
  if (status != WD_OK) return status;

  const uint8_t* half = replyData() + ((selector & 0x01) ? 0 : kSecondHalf);
  copyBytes(address1, half, kAddressSize);
  copyBytes(address2, half + kAddressSize, kAddressSize);
  copyBytes(address3, half + 2 * kAddressSize, kAddressSize);
  return WD_OK;
}

WD_STATUS WD_CALL WD_GetSetNvUdpPortNum(WD_HANDLE handle, int32_t getSet, int32_t newPort, int32_t* port) {
  WD_STATUS status = startCommand(handle, {{port, "port"}});
  if (status != WD_OK) return status;
  uint8_t* parameters = startRequest(kUdpPort);
  parameters[0] = lowByte(getSet);
  parameters[1] = highByte(newPort);
  parameters[2] = lowByte(newPort);
  status = exchange(kUdpPort);
  if (status != WD_OK) return status;

  *port = unsignedWord(replyData());
  return WD_OK;
}

// N is 4 although only P0 carries anything; P1 and P2 stay 0.
WD_STATUS WD_CALL WD_ResetRebootEthernet(WD_HANDLE handle, int32_t action) {
  const WD_STATUS status = startCommand(handle);
  if (status != WD_OK) return status;
  startRequest(kEthernetReset)[0] = lowByte(action);
  return exchange(kEthernetReset);
}

}  // extern "C"
