#include "link/connection.h"

#include "link/exchange.h"
#include "link/messages.h"

namespace tarvik {
namespace {

// Writable, since the driver's open takes a plain pointer.
char boardDescription[] = "TarvikDevice";

constexpr uint32_t kLowestDriverVersion = 0x00030112;
constexpr uint32_t kLineSpeed = 18468;
constexpr uint32_t kTimeoutMs = 750;

FT_HANDLE ftHandle = nullptr;
WD_HANDLE openHandle = nullptr;
bool connectionOpen = false;
FT_STATUS lastFtStatus = FT_OK;

// All five calls are made whatever the earlier ones returned; any failure shows in the OR.
FT_STATUS setUpLine() {
  FT_STATUS status = FT_SetBaudRate(ftHandle, kLineSpeed);
  status |= FT_SetTimeouts(ftHandle, kTimeoutMs, kTimeoutMs);
  status |= FT_SetDataCharacteristics(ftHandle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
  status |= FT_SetFlowControl(ftHandle, FT_FLOW_NONE, 0, 0);
  status |= FT_SetRts(ftHandle);
  return status;
}

FT_STATUS closeBridge() {
  FT_ClrRts(ftHandle);
  connectionOpen = false;
  return FT_Close(ftHandle);
}

}  // namespace

bool isOpenHandle(WD_HANDLE handle) {
  return connectionOpen && handle == openHandle;
}

FT_HANDLE driverHandle() {
  return ftHandle;
}

void recordDriverStatus(FT_STATUS status) {
  lastFtStatus = status;
}

}  // namespace tarvik

using namespace tarvik;

extern "C" {

WD_STATUS WD_CALL WD_Open(WD_HANDLE* handleOut) {
  emptyMessages();
  clearRequest();
  if (handleOut == nullptr) return refuseNullPointer("handleOut");
  if (connectionOpen) closeBridge();

  uint32_t version = 0;
  lastFtStatus = FT_GetLibraryVersion(&version);
  if (lastFtStatus != FT_OK) {
    setErrorMessage("FATAL - No comm with FTD2xx.dll!");
    return WD_ERR_NO_DRIVER;
  }
  setInfoMessage("D2xx Dll Version = 0x%08X - %02X.%02X.%02X", version, (version >> 16) & 0xFFu, (version >> 8) & 0xFFu,
                 version & 0xFFu);
  if (version < kLowestDriverVersion) {
    setErrorMessage("FTD2xx.DLL Version too low - update DLL!");
    return WD_ERR_DRIVER_TOO_OLD;
  }

  lastFtStatus = FT_OpenEx(boardDescription, FT_OPEN_BY_DESCRIPTION, &ftHandle);
  if (lastFtStatus == FT_DEVICE_NOT_FOUND) {
    setErrorMessage("FATAL - No board with description \"%s\" found by FTD2xx.dll!", boardDescription);
    return WD_ERR_NOT_FOUND;
  }
  if (lastFtStatus != FT_OK) {
    setErrorMessage("FATAL - no Open Handle from FTD2xx.dll!");
    return WD_ERR_OPEN_FAILED;
  }

  // From here on the handle is out, even if the line set-up fails: the host can close it.
  openHandle = ftHandle;
  connectionOpen = true;
  *handleOut = openHandle;

  FT_Purge(ftHandle, FT_PURGE_RX | FT_PURGE_TX);
  lastFtStatus = setUpLine();
  if (lastFtStatus != FT_OK) {
    setErrorMessage("FATAL - failed on Comm Parameter Init");
    return WD_ERR_COMM_INIT;
  }
  return WD_OK;
}

WD_STATUS WD_CALL WD_Close(WD_HANDLE handle) {
  if (!isOpenHandle(handle)) return WD_ERR_BAD_HANDLE;
  lastFtStatus = closeBridge();
  return lastFtStatus == FT_OK ? WD_OK : WD_CLOSE_FAILED;
}

}  // extern "C"
