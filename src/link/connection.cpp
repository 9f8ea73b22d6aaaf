// Opening and closing the one connection to the board.
#include "d2xx_api.h"
#include "link/link_context.h"
#include "link/messages.h"
#include "status_texts.h"

namespace tarvik {
namespace {

// Writable, since the driver's open takes a plain pointer.
char boardDescription[] = "TarvikDevice";

constexpr uint32_t kLowestDriverVersion = 0x00030112;
constexpr uint32_t kLineSpeed = 18468;
constexpr uint32_t kTimeoutMs = 750;
// The shortest the bridge's driver accepts; its default of 16 ms would hold back every short reply.
constexpr uint8_t kLatencyTimerMs = 2;

// All five calls are made whatever the earlier ones returned; any failure shows in the OR.
FT_STATUS setUpLine(const LinkContext& link) {
  const DriverCalls& driver = link.driver;
  FT_STATUS status = driver.setBaudRate(link.bridge, kLineSpeed);
  status |= driver.setTimeouts(link.bridge, kTimeoutMs, kTimeoutMs);
  status |= driver.setDataCharacteristics(link.bridge, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
  status |= driver.setFlowControl(link.bridge, FT_FLOW_NONE, 0, 0);
  status |= driver.setRts(link.bridge);
  return status;
}

FT_STATUS closeBridge(LinkContext& link) {
  link.driver.clrRts(link.bridge);
  link.open = false;
  return link.driver.close(link.bridge);
}

}  // namespace
}  // namespace tarvik

using namespace tarvik;

extern "C" {

WD_STATUS WD_CALL WD_Open(WD_HANDLE* handleOut) {
  const HeldLink link;
  emptyMessages();
  if (handleOut == nullptr) return refuseNullPointer("handleOut");
  if (link->open) closeBridge(*link);
  if (!bindDriver(link->driver)) return WD_ERR_NO_DRIVER;

  uint32_t version = 0;
  link->lastDriverStatus = link->driver.getLibraryVersion(&version);
  if (link->lastDriverStatus != FT_OK) {
    setErrorMessage(status::kNoDriverText);
    return WD_ERR_NO_DRIVER;
  }
  setInfoMessage(status::kDriverVersionInfo, version, (version >> 16) & 0xFFu, (version >> 8) & 0xFFu, version & 0xFFu);
  if (version < kLowestDriverVersion) {
    setErrorMessage(status::kDriverTooOldText);
    return WD_ERR_DRIVER_TOO_OLD;
  }

  link->lastDriverStatus = link->driver.openEx(boardDescription, FT_OPEN_BY_DESCRIPTION, &link->bridge);
  if (link->lastDriverStatus == FT_DEVICE_NOT_FOUND) {
    setErrorMessage(status::kNotFoundText, boardDescription);
    return WD_ERR_NOT_FOUND;
  }
  if (link->lastDriverStatus != FT_OK) {
    setErrorMessage(status::kOpenFailedText);
    return WD_ERR_OPEN_FAILED;
  }

  // From here on the handle is out, even if the line set-up fails: the host can close it.
  link->open = true;
  *handleOut = link->bridge;

  link->driver.purge(link->bridge, FT_PURGE_RX | FT_PURGE_TX);
  link->lastDriverStatus = setUpLine(*link);
  // Best effort: a bridge that keeps its default timer is only slower, so neither the status nor
  // the texts depend on it.
  if (link->driver.setLatencyTimer != nullptr) {
    link->latencyTimerStatus = link->driver.setLatencyTimer(link->bridge, kLatencyTimerMs);
  }
  if (link->lastDriverStatus != FT_OK) {
    setErrorMessage(status::kCommInitText);
    return WD_ERR_COMM_INIT;
  }
  return WD_OK;
}

WD_STATUS WD_CALL WD_Close(WD_HANDLE handle) {
  const HeldLink link;
  if (!link.isOpenHandle(handle)) return WD_ERR_BAD_HANDLE;
  link->lastDriverStatus = closeBridge(*link);
  return link->lastDriverStatus == FT_OK ? WD_OK : WD_CLOSE_FAILED;
}

}  // extern "C"
