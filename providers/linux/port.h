// One open serial port behind a D2XX handle, and how a failed system call on it becomes a status.
#ifndef TARVIK_PROVIDERS_LINUX_PORT_H
#define TARVIK_PROVIDERS_LINUX_PORT_H

#include <cstdint>
#include <string>

#include "d2xx_api.h"
#include "line_settings.h"

namespace tarvik::provider {

struct Port {
  int fd = -1;
  LineSettings line;
  uint32_t read_timeout_ms = 0;  // 0: no time-out, the call waits until it is complete
  uint32_t write_timeout_ms = 0;
  // Set once the device has gone (unplugged, hung up, the far end of a pseudo-terminal closed). From
  // then on every call but FT_Close fails with FT_IO_ERROR, so a dead port never passes for a quiet one.
  bool gone = false;
  std::string sysfs_root;  // where the port's latency timer is looked for
};

// Errors after which the kernel will never serve the port again: it has been hung up.
bool is_hang_up_error(int error);

// FT_IO_ERROR for a failed system call on the port; marks the port gone if the error says so.
FT_STATUS io_failure(Port& port, int error);

}  // namespace tarvik::provider

#endif
