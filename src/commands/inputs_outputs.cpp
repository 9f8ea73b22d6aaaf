// Inputs, relay, buzzer, and the settings the board keeps: temperature offset, relay pulse,
// USB user code, USB suspend mode.
//
// A getSet byte is forwarded unread; the new value is always sent and the outputs always
// written on success, whichever the board took it for.
#include <cstddef>

#include "commands/command_table.h"
#include "commands/wire_values.h"
#include "link/arguments.h"

using namespace tarvik;
using namespace tarvik::commands;

namespace {

constexpr int32_t kTempOffsetMask = 0x1F;
constexpr std::size_t kUserCodeSize = 8;

}  // namespace

extern "C" {

WD_STATUS WD_CALL WD_GetAnalogDigitalIn(WD_HANDLE handle, int32_t* analogIn, int32_t* digitalIn, int32_t inputSelect) {
  WD_STATUS status = startCommand(handle, {{analogIn, "analogIn"}, {digitalIn, "digitalIn"}});
  if (status != WD_OK) return status;
  startRequest(kAnalogDigitalIn)[0] = lowByte(inputSelect);
  status = exchange(kAnalogDigitalIn);
  if (status != WD_OK) return status;

  const uint8_t* data = replyData();
  *analogIn = data[0];
  *digitalIn = data[1];
  return WD_OK;
}

WD_STATUS WD_CALL WD_GetSetAuxRelay(WD_HANDLE handle, int32_t relayRequest, int32_t* relayReply) {
  WD_STATUS status = startCommand(handle, {{relayReply, "relayReply"}});
  if (status != WD_OK) return status;
  startRequest(kAuxRelay)[0] = lowByte(relayRequest);
  status = exchange(kAuxRelay);
  if (status != WD_OK) return status;

  *relayReply = replyData()[0];
  return WD_OK;
}

// The new value goes first on the line, the getSet byte second.
WD_STATUS WD_CALL WD_GetSetNvTempOffset(WD_HANDLE handle, int32_t getSet, int32_t newOffset, int32_t* offset) {
  WD_STATUS status = startCommand(handle, {{offset, "offset"}});
  if (status != WD_OK) return status;
  uint8_t* parameters = startRequest(kTempOffset);
  parameters[0] = lowByte(newOffset & kTempOffsetMask);
  parameters[1] = lowByte(getSet);
  status = exchange(kTempOffset);
  if (status != WD_OK) return status;

  *offset = replyData()[0];
  return WD_OK;
}

WD_STATUS WD_CALL WD_SetBuzzer(WD_HANDLE handle, int32_t buzzerByte0, int32_t buzzerByte1, int32_t buzzerByte2) {
  const WD_STATUS status = startCommand(handle);
  if (status != WD_OK) return status;
  uint8_t* parameters = startRequest(kBuzzer);
  parameters[0] = lowByte(buzzerByte0);
  parameters[1] = lowByte(buzzerByte1);
  parameters[2] = lowByte(buzzerByte2);
  return exchange(kBuzzer);
}

WD_STATUS WD_CALL WD_GetBuzzer(WD_HANDLE handle, int32_t* buzzerReply0, int32_t* buzzerReply1) {
  WD_STATUS status = startCommand(handle, {{buzzerReply0, "buzzerReply0"}, {buzzerReply1, "buzzerReply1"}});
  if (status != WD_OK) return status;
  startRequest(kBuzzer);
  status = exchange(kBuzzer);
  if (status != WD_OK) return status;

  const uint8_t* data = replyData();
  *buzzerReply0 = data[0];
  *buzzerReply1 = data[1];
  return WD_OK;
}

// The new value goes first on the line, the getSet byte second.
WD_STATUS WD_CALL WD_GetSetNvRelayPulse(WD_HANDLE handle, int32_t getSet, int32_t newPulse, int32_t* pulse) {
  WD_STATUS status = startCommand(handle, {{pulse, "pulse"}});
  if (status != WD_OK) return status;
  uint8_t* parameters = startRequest(kRelayPulse);
  parameters[0] = lowByte(newPulse);
  parameters[1] = lowByte(getSet);
  status = exchange(kRelayPulse);
  if (status != WD_OK) return status;

  *pulse = replyData()[0];
  return WD_OK;
}

// The code travels byte 0 first in both directions. newCode is read in full before the
// exchange, so it may be the same buffer as code.
WD_STATUS WD_CALL WD_GetSetNvUsbUserCode(WD_HANDLE handle, int32_t getSet, const uint8_t* newCode, uint8_t* code) {
  WD_STATUS status = startCommand(handle, {{newCode, "newCode"}, {code, "code"}});
  if (status != WD_OK) return status;
  uint8_t* parameters = startRequest(kUsbUserCode);
  parameters[0] = lowByte(getSet);
  copyBytes(parameters + 1, newCode, kUserCodeSize);
  status = exchange(kUsbUserCode);
  if (status != WD_OK) return status;

  copyBytes(code, replyData(), kUserCodeSize);
  return WD_OK;
}

WD_STATUS WD_CALL WD_GetSetUsbSuspendMode(WD_HANDLE handle, int32_t getSet, int32_t newMode, int32_t* modeReply0,
                                          int32_t* modeReply1) {
  WD_STATUS status = startCommand(handle, {{modeReply0, "modeReply0"}, {modeReply1, "modeReply1"}});
  if (status != WD_OK) return status;
  uint8_t* parameters = startRequest(kUsbSuspendMode);
  parameters[0] = lowByte(getSet);
  parameters[1] = lowByte(newMode);
  status = exchange(kUsbSuspendMode);
  if (status != WD_OK) return status;

  const uint8_t* data = replyData();
  *modeReply0 = data[0];
  *modeReply1 = data[1];
  return WD_OK;
}

}  // extern "C"
