/* A C host that binds Tarvik-Int.dll through an import library, with nothing but the public
 * header: built by mingw-w64 against libTarvik-Int.dll.a, and by clang in MSVC mode against
 * Tarvik-Int.lib with no C runtime at all (TARVIK_HOST_NO_CRT). Every export is referred to, so
 * the link fails if the import library lacks any of them as the header declares it. The exit
 * status is the number of failed checks. */
#include "tarvik_int.h"

/* Declared here rather than through windows.h, which an MSVC-mode build without the Windows
 * SDK does not have. */
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long handle);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* buffer, unsigned long length,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int status);

typedef void (*AnyFunction)(void);

static const AnyFunction kEveryExport[] = {
    (AnyFunction)WD_GetErrorInfoMsg,
    (AnyFunction)WD_GetDllVersion,
    (AnyFunction)WD_Open,
    (AnyFunction)WD_Close,
    (AnyFunction)WD_GetDeviceInfo,
    (AnyFunction)WD_GetMacAddress,
    (AnyFunction)WD_GetTempTickle,
    (AnyFunction)WD_SetPowerOnDlyTimes,
    (AnyFunction)WD_GetPowerOnDlyTimes,
    (AnyFunction)WD_SetWdogTimes,
    (AnyFunction)WD_GetWdogTimes,
    (AnyFunction)WD_EnableDisable,
    (AnyFunction)WD_GetResetCount,
    (AnyFunction)WD_EnableDisablePcReset,
    (AnyFunction)WD_GetAnalogDigitalIn,
    (AnyFunction)WD_GetSetAuxRelay,
    (AnyFunction)WD_GetSetNvTempOffset,
    (AnyFunction)WD_SetBuzzer,
    (AnyFunction)WD_GetBuzzer,
    (AnyFunction)WD_GetSetNvRelayPulse,
    (AnyFunction)WD_GetSetNvUsbUserCode,
    (AnyFunction)WD_GetSetUsbSuspendMode,
    (AnyFunction)WD_GetSetEtherAllowed,
    (AnyFunction)WD_SetIpAddresses,
    (AnyFunction)WD_GetIpAddresses,
    (AnyFunction)WD_GetSetNvUdpPortNum,
    (AnyFunction)WD_ResetRebootEthernet,
};

static unsigned int failures = 0;

static unsigned long text_length(const char* text) {
  unsigned long length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

static int same_text(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

static void say(const char* text) {
  unsigned long written = 0;
  WriteFile(GetStdHandle((unsigned long)-11), text, text_length(text), &written, 0);
}

static void check(int passed, const char* what) {
  say(passed ? "ok: " : "FAILED: ");
  say(what);
  say("\n");
  if (!passed) ++failures;
}

int main(void) {
  unsigned int i;
  int every_export_bound = 1;
  uint32_t version = 0;
  char error_text[WD_MESSAGE_SIZE];
  char info_text[WD_MESSAGE_SIZE];

  for (i = 0; i < sizeof kEveryExport / sizeof kEveryExport[0]; ++i) {
    if (kEveryExport[i] == 0) every_export_bound = 0;
  }
  check(every_export_bound && sizeof kEveryExport / sizeof kEveryExport[0] == 27, "all 27 exports bound");

  check(WD_GetDllVersion(&version) == WD_OK && version == WD_DLL_VERSION, "WD_GetDllVersion gives 0x00010300");
  check(WD_Open(0) == WD_ERR_NULL_POINTER, "WD_Open(NULL) refuses the null pointer");
  check(WD_GetErrorInfoMsg(error_text, info_text) == WD_OK &&
            same_text(error_text, "Invalid argument - handleOut is a null pointer") && same_text(info_text, ""),
        "WD_GetErrorInfoMsg names handleOut");
  check(WD_Close((WD_HANDLE)0x1234) == WD_ERR_BAD_HANDLE, "WD_Close refuses a handle never opened");
  check(WD_GetSetAuxRelay((WD_HANDLE)0x1234, 1, 0) == WD_ERR_BAD_HANDLE, "a board command refuses it too");
  return (int)failures;
}

#if defined(TARVIK_HOST_NO_CRT)
/* The entry point when there is no C runtime to call main. */
void host_entry(void) {
  ExitProcess((unsigned int)main());
}
#endif
