// Opening a port for FT_OpenEx: which device node, how it is claimed, what it is set to; and closing it.
#ifndef TARVIK_PROVIDERS_LINUX_PORT_OPEN_H
#define TARVIK_PROVIDERS_LINUX_PORT_OPEN_H

#include <cstdint>
#include <string>

#include "d2xx_api.h"
#include "port.h"

namespace tarvik::provider {

// Where FT_OpenEx looks, read from the environment at each call.
struct OpenSettings {
  std::string port_override;        // TARVIK_D2XX_PORT: open this path, search nothing
  std::string sysfs_root = "/sys";  // TARVIK_D2XX_SYSFS_ROOT: for tests against a fake tree
  std::string dev_root = "/dev";    // TARVIK_D2XX_DEV_ROOT: where the ttyUSB and ttyACM nodes are
  bool explain = false;             // TARVIK_D2XX_DEBUG: say on stderr why an open failed
};

OpenSettings open_settings_from_environment();

struct Opened {
  FT_STATUS status = FT_OTHER_ERROR;
  Port port;  // open only when status is FT_OK
};

// flags as FT_OpenEx takes them; for FT_OPEN_BY_DESCRIPTION and FT_OPEN_BY_SERIAL_NUMBER, key is the
// NUL-terminated string (already checked not to be null).
//   FT_DEVICE_NOT_FOUND   no port with that name, or the named path does not exist
//   FT_INVALID_PARAMETER  the name fits more than one port (see the README), or the flags are unknown
//   FT_NOT_SUPPORTED      opening by location
//   FT_DEVICE_NOT_OPENED  the port exists but cannot be had: no permission, in use, not a serial port
Opened open_port(const OpenSettings& settings, uint32_t flags, const void* key);

// Gives the port back: lifts its exclusive mode, so that a later open of the same node by a user
// without privileges succeeds, then closes it, which also drops the lock.
void close_port(Port& port);

}  // namespace tarvik::provider

#endif
