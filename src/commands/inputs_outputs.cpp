// Inputs, relay, buzzer, and the settings the board keeps: temperature offset, relay pulse,
// USB user code, USB suspend mode.
//
// A getSet byte is forwarded unread; the new value is always sent and the outputs always
// written on success, whichever the board took it for.
#include <cstddef>

#include "commands/command_table.h"
#include "commands/wire_values.h"
#include "link/board_call.h"

using tarvik::BoardCall;
using tarvik::commands::copy_bytes;
using tarvik::commands::kAnalogDigitalIn;
using tarvik::commands::kAuxRelay;
using tarvik::commands::kBuzzer;
using tarvik::commands::kRelayPulse;
using tarvik::commands::kTempOffset;
using tarvik::commands::kUsbSuspendMode;
using tarvik::commands::kUsbUserCode;
using tarvik::commands::low_byte;

namespace {

constexpr int32_t kTempOffsetMask = 0x1F;
constexpr std::size_t kUserCodeSize = 8;

}  // namespace

extern "C" {

WD_STATUS WD_CALL WD_GetAnalogDigitalIn(WD_HANDLE handle, int32_t* analogIn, int32_t* digitalIn, int32_t inputSelect) {
  BoardCall<kAnalogDigitalIn> call(handle, {{analogIn, "analogIn"}, {digitalIn, "digitalIn"}});
  if (call.refused()) return call.status();
  call.parameters()[0] = low_byte(inputSelect);
  if (call.exchange() != WD_OK) return call.status();

  const uint8_t* data = call.reply();
  *analogIn = data[0];
  *digitalIn = data[1];
  return WD_OK;
}

WD_STATUS WD_CALL WD_GetSetAuxRelay(WD_HANDLE handle, int32_t relayRequest, int32_t* relayReply) {
  BoardCall<kAuxRelay> call(handle, {{relayReply, "relayReply"}});
  if (call.refused()) return call.status();
  call.parameters()[0] = low_byte(relayRequest);
  if (call.exchange() != WD_OK) return call.status();

  *relayReply = call.reply()[0];
  return WD_OK;
}

// The new value goes first on the line, the getSet byte second.
WD_STATUS WD_CALL WD_GetSetNvTempOffset(WD_HANDLE handle, int32_t getSet, int32_t newOffset, int32_t* offset) {
  BoardCall<kTempOffset> call(handle, {{offset, "offset"}});
  if (call.refused()) return call.status();
  uint8_t* parameters = call.parameters();
  parameters[0] = low_byte(newOffset & kTempOffsetMask);
  parameters[1] = low_byte(getSet);
  if (call.exchange() != WD_OK) return call.status();

  *offset = call.reply()[0];
  return WD_OK;
}

WD_STATUS WD_CALL WD_SetBuzzer(WD_HANDLE handle, int32_t buzzerByte0, int32_t buzzerByte1, int32_t buzzerByte2) {
  BoardCall<kBuzzer> call(handle);
  if (call.refused()) return call.status();
  uint8_t* parameters = call.parameters();
  parameters[0] = low_byte(buzzerByte0);
  parameters[1] = low_byte(buzzerByte1);
  parameters[2] = low_byte(buzzerByte2);
  return call.exchange();
}

WD_STATUS WD_CALL WD_GetBuzzer(WD_HANDLE handle, int32_t* buzzerReply0, int32_t* buzzerReply1) {
  BoardCall<kBuzzer> call(handle, {{buzzerReply0, "buzzerReply0"}, {buzzerReply1, "buzzerReply1"}});
  if (call.refused()) return call.status();
  if (call.exchange() != WD_OK) return call.status();

  const uint8_t* data = call.reply();
  *buzzerReply0 = data[0];
  *buzzerReply1 = data[1];
  return WD_OK;
}

// The new value goes first on the line, the getSet byte second.
WD_STATUS WD_CALL WD_GetSetNvRelayPulse(WD_HANDLE handle, int32_t getSet, int32_t newPulse, int32_t* pulse) {
  BoardCall<kRelayPulse> call(handle, {{pulse, "pulse"}});
  if (call.refused()) return call.status();
  uint8_t* parameters = call.parameters();
  parameters[0] = low_byte(newPulse);
  parameters[1] = low_byte(getSet);
  if (call.exchange() != WD_OK) return call.status();

  *pulse = call.reply()[0];
  return WD_OK;
}

// The code travels byte 0 first in both directions. newCode is read in full before the
// exchange, so it may be the same buffer as code.
WD_STATUS WD_CALL WD_GetSetNvUsbUserCode(WD_HANDLE handle, int32_t getSet, const uint8_t* newCode, uint8_t* code) {
  BoardCall<kUsbUserCode> call(handle, {{newCode, "newCode"}, {code, "code"}});
  if (call.refused()) return call.status();
  uint8_t* parameters = call.parameters();
  parameters[0] = low_byte(getSet);
  copy_bytes(parameters + 1, newCode, kUserCodeSize);
  if (call.exchange() != WD_OK) return call.status();

  copy_bytes(code, call.reply(), kUserCodeSize);
  return WD_OK;
}

WD_STATUS WD_CALL WD_GetSetUsbSuspendMode(WD_HANDLE handle, int32_t getSet, int32_t newMode, int32_t* modeReply0,
                                          int32_t* modeReply1) {
  BoardCall<kUsbSuspendMode> call(handle, {{modeReply0, "modeReply0"}, {modeReply1, "modeReply1"}});
  if (call.refused()) return call.status();
  uint8_t* parameters = call.parameters();
  parameters[0] = low_byte(getSet);
  parameters[1] = low_byte(newMode);
  if (call.exchange() != WD_OK) return call.status();

  const uint8_t* data = call.reply();
  *modeReply0 = data[0];
  *modeReply1 = data[1];
  return WD_OK;
}

}  // extern "C"
