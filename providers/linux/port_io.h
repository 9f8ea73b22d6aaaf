// FT_Read and FT_Write on an open port: each call has one time-out for the whole call, not per byte.
#ifndef TARVIK_PROVIDERS_LINUX_PORT_IO_H
#define TARVIK_PROVIDERS_LINUX_PORT_IO_H

#include <cstdint>

#include "d2xx_api.h"
#include "port.h"

namespace tarvik::provider {

// Return when length bytes have arrived or the read time-out has run out, then FT_OK with the count
// so far. FT_IO_ERROR (and the port marked gone) as soon as the device hangs up, with the bytes read
// before it counted.
FT_STATUS read_port(Port& port, uint8_t* buffer, uint32_t length, uint32_t* received);

// The same for writing: FT_OK with a short count when the kernel's queue stayed full until the
// write time-out ran out.
FT_STATUS write_port(Port& port, const uint8_t* buffer, uint32_t length, uint32_t* written);

}  // namespace tarvik::provider

#endif
