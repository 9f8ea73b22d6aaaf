#include "status_names.h"

namespace tarvikctl {

std::string_view status_name(WD_STATUS status) {
  switch (status) {
    case WD_OK:
      return "WD_OK";
    case WD_ERR_NO_DRIVER:
      return "WD_ERR_NO_DRIVER";
    case WD_ERR_DRIVER_TOO_OLD:
      return "WD_ERR_DRIVER_TOO_OLD";
    case WD_ERR_NOT_FOUND:
      return "WD_ERR_NOT_FOUND";
    case WD_ERR_OPEN_FAILED:
      return "WD_ERR_OPEN_FAILED";
    case WD_ERR_BAD_HANDLE:
      return "WD_ERR_BAD_HANDLE";
    case WD_ERR_COMM_INIT:
      return "WD_ERR_COMM_INIT";
    case WD_ERR_READ:
      return "WD_ERR_READ";
    case WD_ERR_WRITE:
      return "WD_ERR_WRITE";
    case WD_ERR_REPLY_CHECKSUM:
      return "WD_ERR_REPLY_CHECKSUM";
    case WD_ERR_REQUEST_CHECKSUM:
      return "WD_ERR_REQUEST_CHECKSUM";
    case WD_ERR_BAD_COMMAND:
      return "WD_ERR_BAD_COMMAND";
    case WD_ERR_INFO_FORMAT:
      return "WD_ERR_INFO_FORMAT";
    case WD_ERR_NULL_POINTER:
      return "WD_ERR_NULL_POINTER";
    case WD_CLOSE_FAILED:
      return "WD_CLOSE_FAILED";
    default:
      return "unknown status";
  }
}

}  // namespace tarvikctl
