/*
 * Turns an errno into FT_IO_ERROR, and marks the port gone when the error means a hang-up.
 */
#include "port.h"

#include <cerrno>

namespace tarvik::provider {

bool is_hang_up_error(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE || error == EBADF;
}

FT_STATUS io_failure(Port& port, int error) {
  if (is_hang_up_error(error)) port.gone = true;
  return FT_IO_ERROR;
}

}  // namespace tarvik::provider
