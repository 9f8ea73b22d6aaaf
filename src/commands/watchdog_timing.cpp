// Power-on delay and watchdog times, watchdog and PC-reset enables, the reset count.
//
// Each Get sends its Set's frame with every parameter byte 0; the board tells them apart.
#include "commands/command_table.h"
#include "commands/wire_values.h"
#include "link/board_call.h"

using tarvik::BoardCall;
using tarvik::commands::high_byte;
using tarvik::commands::kPcResetEnable;
using tarvik::commands::kPowerOnDelayTimes;
using tarvik::commands::kResetCount;
using tarvik::commands::kWatchdogEnable;
using tarvik::commands::kWatchdogTimes;
using tarvik::commands::low_byte;
using tarvik::commands::unsigned_word;

namespace {

// Two 16-bit times, high byte first, then one flags byte.
void put_times(uint8_t* parameters, int32_t time1, int32_t time2, int32_t flags) {
  // Times keep only their low 16 bits, so a value outside 0 to 65535 changes on the way: 300
  // (0x012C) goes out as 01 2C, but 70000 (0x11170) as 11 70, which is 4464.
  parameters[0] = high_byte(time1);
  parameters[1] = low_byte(time1);
  parameters[2] = high_byte(time2);
  parameters[3] = low_byte(time2);
  parameters[4] = low_byte(flags);
}

}  // namespace

extern "C" {

// Writes *flagOut in one case only, when flags has bit 0 set and the reply carries it too. The
// host has to zero *flagOut beforehand to tell a confirmed flag from an unconfirmed one, and the
// pointer may not be null even when flags is 0.
WD_STATUS WD_CALL WD_SetPowerOnDlyTimes(WD_HANDLE handle, int32_t delayTime1, int32_t delayTime2, int32_t flags,
                                        int32_t* flagOut) {
  BoardCall<kPowerOnDelayTimes> call(handle, {{flagOut, "flagOut"}});
  // A refused call has started no request, so this test has to come before the parameter bytes are
  // filled.
  if (call.refused()) return call.status();
  put_times(call.parameters(), delayTime1, delayTime2, flags);
  if (call.exchange() != WD_OK) return call.status();

  // The board confirms bit 0 of the flags in D4; the flag is never cleared here.
  if ((flags & 0x01) && (call.reply()[4] & 0x01)) *flagOut = 1;
  return WD_OK;
}

WD_STATUS WD_CALL WD_GetPowerOnDlyTimes(WD_HANDLE handle, int32_t* delayTime1Out, int32_t* delayTime2Out) {
  BoardCall<kPowerOnDelayTimes> call(handle, {{delayTime1Out, "delayTime1Out"}, {delayTime2Out, "delayTime2Out"}});
  if (call.refused()) return call.status();
  if (call.exchange() != WD_OK) return call.status();

  // Points into the link's own reply buffer, which the next exchange zeroes, so the values are
  // copied out while call still holds the link.
  const uint8_t* data = call.reply();
  *delayTime1Out = unsigned_word(data);
  *delayTime2Out = unsigned_word(data + 2);
  return WD_OK;
}

WD_STATUS WD_CALL WD_SetWdogTimes(WD_HANDLE handle, int32_t wdogTime1, int32_t wdogTime2, int32_t flags) {
  BoardCall<kWatchdogTimes> call(handle);
  if (call.refused()) return call.status();
  put_times(call.parameters(), wdogTime1, wdogTime2, flags);
  return call.exchange();
}

// Reads D0 to D7 as four words, two more than WD_SetWdogTimes sends: 01 2C in D0 and D1 gives 1 *
// 256 + 44 = 300. After a failed exchange none of the four outputs is written.
WD_STATUS WD_CALL WD_GetWdogTimes(WD_HANDLE handle, int32_t* wdogTime1Out, int32_t* wdogTime2Out, int32_t* wdogTime3Out,
                                  int32_t* wdogTime4Out) {
  BoardCall<kWatchdogTimes> call(handle, {{wdogTime1Out, "wdogTime1Out"},
                                          {wdogTime2Out, "wdogTime2Out"},
                                          {wdogTime3Out, "wdogTime3Out"},
                                          {wdogTime4Out, "wdogTime4Out"}});
  if (call.refused()) return call.status();
  if (call.exchange() != WD_OK) return call.status();

  const uint8_t* data = call.reply();
  *wdogTime1Out = unsigned_word(data);
  *wdogTime2Out = unsigned_word(data + 2);
  *wdogTime3Out = unsigned_word(data + 4);
  *wdogTime4Out = unsigned_word(data + 6);
  return WD_OK;
}

// enable is not reduced to 0 or 1: its low byte goes out as it is, so 256 is sent as 0 and -1 as
// 0xFF.
WD_STATUS WD_CALL WD_EnableDisable(WD_HANDLE handle, int32_t enable) {
  BoardCall<kWatchdogEnable> call(handle);
  if (call.refused()) return call.status();
  call.parameters()[0] = low_byte(enable);
  return call.exchange();
}

// The count comes from a single reply byte, so the result lies in 0 to 255.
WD_STATUS WD_CALL WD_GetResetCount(WD_HANDLE handle, int32_t option, int32_t* resetCountOut) {
  BoardCall<kResetCount> call(handle, {{resetCountOut, "resetCountOut"}});
  if (call.refused()) return call.status();
  call.parameters()[0] = low_byte(option);
  if (call.exchange() != WD_OK) return call.status();

  *resetCountOut = call.reply()[0];
  return WD_OK;
}

// value travels as two bytes and the reply is widened unsigned: -1 is sent as FF FF, and a reply
// of FF FF gives 65535.
WD_STATUS WD_CALL WD_EnableDisablePcReset(WD_HANDLE handle, int32_t enable, int32_t value, int32_t* valueOut) {
  BoardCall<kPcResetEnable> call(handle, {{valueOut, "valueOut"}});
  if (call.refused()) return call.status();
  uint8_t* parameters = call.parameters();
  parameters[0] = low_byte(enable);
  parameters[1] = high_byte(value);
  parameters[2] = low_byte(value);
  if (call.exchange() != WD_OK) return call.status();

  *valueOut = unsigned_word(call.reply());
  return WD_OK;
}

}  // extern "C"
