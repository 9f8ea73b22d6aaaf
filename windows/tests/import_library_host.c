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

typedef void (*any_function)(void);

static const any_function every_export[] = {
    (any_function)WD_GetErrorInfoMsg,
    (any_function)WD_GetDllVersion,
    (any_function)WD_Open,
    (any_function)WD_Close,
    (any_function)WD_GetDeviceInfo,
    (any_function)WD_GetMacAddress,
    (any_function)WD_GetTempTickle,
    (any_function)WD_SetPowerOnDlyTimes,
    (any_function)WD_GetPowerOnDlyTimes,
    (any_function)WD_SetWdogTimes,
    (any_function)WD_GetWdogTimes,
    (any_function)WD_EnableDisable,
    (any_function)WD_GetResetCount,
    (any_function)WD_EnableDisablePcReset,
    (any_function)WD_GetAnalogDigitalIn,
    (any_function)WD_GetSetAuxRelay,
    (any_function)WD_GetSetNvTempOffset,
    (any_function)WD_SetBuzzer,
    (any_function)WD_GetBuzzer,
    (any_function)WD_GetSetNvRelayPulse,
    (any_function)WD_GetSetNvUsbUserCode,
    (any_function)WD_GetSetUsbSuspendMode,
    (any_function)WD_GetSetEtherAllowed,
    (any_function)WD_SetIpAddresses,
    (any_function)WD_GetIpAddresses,
    (any_function)WD_GetSetNvUdpPortNum,
    (any_function)WD_ResetRebootEthernet,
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

  for (i = 0; i < sizeof every_export / sizeof every_export[0]; ++i) {
    if (every_export[i] == 0) every_export_bound = 0;
  }
  check(every_export_bound && sizeof every_export / sizeof every_export[0] == 27, "all 27 exports bound");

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
