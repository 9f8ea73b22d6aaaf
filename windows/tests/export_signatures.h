// Every export of Tarvik-Int.dll as the public header declares it: name, number of arguments,
// whether the first is a handle, and the status it returns when called with a handle that is
// not open and every other argument zero (null pointers), which needs no driver at all.
#ifndef TARVIK_WINDOWS_TESTS_EXPORT_SIGNATURES_H
#define TARVIK_WINDOWS_TESTS_EXPORT_SIGNATURES_H

#include <cstdint>
#include <tuple>
#include <type_traits>

#include "tarvik_int.h"

namespace tarvik::test {

template <typename Function>
struct ExportSignature;

template <typename... Arguments>
struct ExportSignature<WD_STATUS(WD_CALL*)(Arguments...)> {
  static constexpr uint32_t kArity = sizeof...(Arguments);
  static constexpr bool kTakesHandle =
      std::is_same_v<std::tuple_element_t<0, std::tuple<Arguments..., void>>, WD_HANDLE>;
};

struct ExportCase {
  const char* name;
  uint32_t arity;
  bool takes_handle;
  WD_STATUS status_without_connection;
};

#define TARVIK_EXPORT_CASE(function, status)                            \
  ExportCase {                                                          \
#function, ExportSignature < decltype(&(function))> ::kArity,       \
        ExportSignature < decltype(&(function))> ::kTakesHandle, status \
  }

// With every pointer null: the two message functions and WD_Open refuse the null pointer (14),
// WD_Close and the board commands refuse the handle first (5).
inline constexpr ExportCase kExportCases[] = {
    TARVIK_EXPORT_CASE(WD_GetErrorInfoMsg, WD_ERR_NULL_POINTER),
    TARVIK_EXPORT_CASE(WD_GetDllVersion, WD_ERR_NULL_POINTER),
    TARVIK_EXPORT_CASE(WD_Open, WD_ERR_NULL_POINTER),
    TARVIK_EXPORT_CASE(WD_Close, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetDeviceInfo, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetMacAddress, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetTempTickle, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_SetPowerOnDlyTimes, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetPowerOnDlyTimes, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_SetWdogTimes, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetWdogTimes, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_EnableDisable, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetResetCount, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_EnableDisablePcReset, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetAnalogDigitalIn, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetSetAuxRelay, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetSetNvTempOffset, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_SetBuzzer, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetBuzzer, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetSetNvRelayPulse, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetSetNvUsbUserCode, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetSetUsbSuspendMode, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetSetEtherAllowed, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_SetIpAddresses, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetIpAddresses, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_GetSetNvUdpPortNum, WD_ERR_BAD_HANDLE),
    TARVIK_EXPORT_CASE(WD_ResetRebootEthernet, WD_ERR_BAD_HANDLE),
};

#undef TARVIK_EXPORT_CASE

}  // namespace tarvik::test

#endif
