// Power-on delay and watchdog times, watchdog and PC-reset enables, the reset count.
//
// Each Get sends its Set's frame with every parameter byte 0; the board tells them apart.
#include "commands/command_table.h"
#include "commands/wire_values.h"
#include "link/arguments.h"

using namespace tarvik;
using namespace tarvik::commands;

namespace {

// Two 16-bit times, high byte first, then one flags byte.
void putTimes(uint8_t* parameters, int32_t time1, int32_t time2, int32_t flags) {
  parameters[0] = highByte(time1);
  parameters[1] = lowByte(time1);
  parameters[2] = highByte(time2);
  parameters[3] = lowByte(time2);
  parameters[4] = lowByte(flags);
}

}  // namespace

extern "C" {

WD_STATUS WD_CALL WD_SetPowerOnDlyTimes(WD_HANDLE handle, int32_t delayTime1, int32_t delayTime2, int32_t flags,
                                        int32_t* flagOut) {
  WD_STATUS status = startCommand(handle, {{flagOut, "flagOut"}});
  if (status != WD_OK) return status;
  putTimes(startRequest(kPowerOnDelayTimes), delayTime1, delayTime2, flags);
  status = exchange(kPowerOnDelayTimes);
  if (status != WD_OK) return status;

  // The board confirms bit 0 of the flags in D4; the flag is never cleared here.
  if ((flags & 0x01) && (replyData()[4] & 0x01)) *flagOut = 1;
  return WD_OK;
}

WD_STATUS WD_CALL WD_GetPowerOnDlyTimes(WD_HANDLE handle, int32_t* delayTime1Out, int32_t* delayTime2Out) {
  WD_STATUS status = startCommand(handle, {{delayTime1Out, "delayTime1Out"}, {delayTime2Out, "delayTime2Out"}});
  if (status != WD_OK) return status;
  startRequest(kPowerOnDelayTimes);
  status = exchange(kPowerOnDelayTimes);
  if (status != WD_OK) return status;

  const uint8_t* data = replyData();
  *delayTime1Out = unsignedWord(data);
  *delayTime2Out = unsignedWord(data + 2);
  return WD_OK;
}

WD_STATUS WD_CALL WD_SetWdogTimes(WD_HANDLE handle, int32_t wdogTime1, int32_t wdogTime2, int32_t flags) {
  const WD_STATUS status = startCommand(handle);
  if (status != WD_OK) return status;
  putTimes(startRequest(kWatchdogTimes), wdogTime1, wdogTime2, flags);
  return exchange(kWatchdogTimes);
}

WD_STATUS WD_CALL WD_GetWdogTimes(WD_HANDLE handle, int32_t* wdogTime1Out, int32_t* wdogTime2Out, int32_t* wdogTime3Out,
                                  int32_t* wdogTime4Out) {
  WD_STATUS status = startCommand(handle, {{wdogTime1Out, "wdogTime1Out"},
                                           {wdogTime2Out, "wdogTime2Out"},
                                           {wdogTime3Out, "wdogTime3Out"},
                                           {wdogTime4Out, "wdogTime4Out"}});
  if (status != WD_OK) return status;
  startRequest(kWatchdogTimes);
  status = exchange(kWatchdogTimes);
  if (status != WD_OK) return status;

  const uint8_t* data = replyData();
  *wdogTime1Out = unsignedWord(data);
  *wdogTime2Out = unsignedWord(data + 2);
  *wdogTime3Out = unsignedWord(data + 4);
  *wdogTime4Out = unsignedWord(data + 6);
  return WD_OK;
}

WD_STATUS WD_CALL WD_EnableDisable(WD_HANDLE handle, int32_t enable) {
  const WD_STATUS status = startCommand(handle);
  if (status != WD_OK) return status;
  startRequest(kWatchdogEnable)[0] = lowByte(enable);
  return exchange(kWatchdogEnable);
}

WD_STATUS WD_CALL WD_GetResetCount(WD_HANDLE handle, int32_t option, int32_t* resetCountOut) {
  WD_STATUS status = startCommand(handle, {{resetCountOut, "resetCountOut"}});
  if (status != WD_OK) return status;
  startRequest(kResetCount)[0] = lowByte(option);
  status = exchange(kResetCount);
  if (status != WD_OK) return status;

  *resetCountOut = replyData()[0];
  return WD_OK;
}

WD_STATUS WD_CALL WD_EnableDisablePcReset(WD_HANDLE handle, int32_t enable, int32_t value, int32_t* valueOut) {
  WD_STATUS status = startCommand(handle, {{valueOut, "valueOut"}});
  if (status != WD_OK) return status;
  uint8_t* parameters = startRequest(kPcResetEnable);
  parameters[0] = lowByte(enable);
  parameters[1] = highByte(value);
  parameters[2] = lowByte(value);
  status = exchange(kPcResetEnable);
  if (status != WD_OK) return status;

  *valueOut = unsignedWord(replyData());
  return WD_OK;
}

}  // extern "C"
