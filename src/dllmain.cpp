// The DLL entry point. Loading and unloading the library open and close nothing: the host
// opens the board with WD_Open and closes it with WD_Close.
#include <windows.h>

extern "C" BOOL WINAPI dll_main(HINSTANCE /*instance*/, DWORD /*reason*/, LPVOID /*reserved*/) {
  return TRUE;
}
