// Opening and closing the one connection to the board.
#include "d2xx_api.h"
#include "link/link_context.h"
#include "link/messages.h"
#include "status_texts.h"

namespace tarvik {
namespace {

// Writable, since the driver's open takes a plain pointer.
char board_description[] = "TarvikDevice";

constexpr uint32_t kLowestDriverVersion = 0x00030112;
constexpr uint32_t kLineSpeed = 18468;
// The shortest the bridge's driver accepts; its default of 16 ms would hold back every short reply.
constexpr uint8_t kLatencyTimerMs = 2;

// All five calls are made whatever the earlier ones returned; any failure shows in the OR.
FT_STATUS set_up_line(const LinkContext& link) {
  const DriverCalls& driver = link.driver;
  FT_STATUS status = driver.set_baud_rate(link.bridge, kLineSpeed);
  status |= driver.set_timeouts(link.bridge, kLineTimeoutMs, kLineTimeoutMs);
  status |= driver.set_data_characteristics(link.bridge, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
  status |= driver.set_flow_control(link.bridge, FT_FLOW_NONE, 0, 0);
  status |= driver.set_rts(link.bridge);
  return status;
}

FT_STATUS close_bridge(LinkContext& link) {
  link.driver.clr_rts(link.bridge);
  link.open = false;
  return link.driver.close(link.bridge);
}

}  // namespace
}  // namespace tarvik

using tarvik::bind_driver;
using tarvik::board_description;
using tarvik::close_bridge;
using tarvik::empty_messages;
using tarvik::HeldLink;
using tarvik::kLatencyTimerMs;
using tarvik::kLowestDriverVersion;
using tarvik::refuse_null_pointer;
using tarvik::set_error_message;
using tarvik::set_info_message;
using tarvik::set_up_line;
namespace status = tarvik::status;

extern "C" {

WD_STATUS WD_CALL WD_Open(WD_HANDLE* handleOut) {
  const HeldLink link;
  empty_messages();
  if (handleOut == nullptr) return refuse_null_pointer("handleOut");
  if (link->open) close_bridge(*link);
  if (!bind_driver(link->driver)) return WD_ERR_NO_DRIVER;

  uint32_t version = 0;
  link->last_driver_status = link->driver.get_library_version(&version);
  if (link->last_driver_status != FT_OK) {
    set_error_message(status::kNoDriverText);
    return WD_ERR_NO_DRIVER;
  }
  set_info_message(status::kDriverVersionInfo, version, (version >> 16) & 0xFFu, (version >> 8) & 0xFFu,
                   version & 0xFFu);
  if (version < kLowestDriverVersion) {
    set_error_message(status::kDriverTooOldText);
    return WD_ERR_DRIVER_TOO_OLD;
  }

  link->last_driver_status = link->driver.open_ex(board_description, FT_OPEN_BY_DESCRIPTION, &link->bridge);
  if (link->last_driver_status == FT_DEVICE_NOT_FOUND) {
    set_error_message(status::kNotFoundText, board_description);
    return WD_ERR_NOT_FOUND;
  }
  if (link->last_driver_status != FT_OK) {
    set_error_message(status::kOpenFailedText);
    return WD_ERR_OPEN_FAILED;
  }

  // From here on the handle is out, even if the line set-up fails: the host can close it.
  link->open = true;
  link->reply_may_still_come = false;
  *handleOut = link->bridge;

  link->driver.purge(link->bridge, FT_PURGE_RX | FT_PURGE_TX);
  link->last_driver_status = set_up_line(*link);
  // Best effort: a bridge that keeps its default timer is only slower, so neither the status nor
  // the texts depend on it.
  if (link->driver.set_latency_timer != nullptr) {
    link->latency_timer_status = link->driver.set_latency_timer(link->bridge, kLatencyTimerMs);
  }
  if (link->last_driver_status != FT_OK) {
    set_error_message(status::kCommInitText);
    return WD_ERR_COMM_INIT;
  }
  return WD_OK;
}

WD_STATUS WD_CALL WD_Close(WD_HANDLE handle) {
  const HeldLink link;
  if (!link.is_open_handle(handle)) return WD_ERR_BAD_HANDLE;
  link->last_driver_status = close_bridge(*link);
  return link->last_driver_status == FT_OK ? WD_OK : WD_CLOSE_FAILED;
}

}  // extern "C"
