// The one connection to the board: its D2XX handle and the handle given to the host.
#ifndef TARVIK_LINK_CONNECTION_H
#define TARVIK_LINK_CONNECTION_H

#include "d2xx_api.h"
#include "tarvik_int.h"

namespace tarvik {

// True only for the handle of a connection that is open now.
bool isOpenHandle(WD_HANDLE handle);

// The D2XX handle of the open connection.
FT_HANDLE driverHandle();

// The last driver status the library recorded.
void recordDriverStatus(FT_STATUS status);

}  // namespace tarvik

#endif
