// The D2XX calls the library makes, as a table of entry points into the provider.
#ifndef TARVIK_LINK_DRIVER_CALLS_H
#define TARVIK_LINK_DRIVER_CALLS_H

#include "d2xx_api.h"

namespace tarvik {

struct DriverCalls {
  decltype(&FT_GetLibraryVersion) getLibraryVersion;
  decltype(&FT_OpenEx) openEx;
  decltype(&FT_Close) close;
  decltype(&FT_Purge) purge;
  decltype(&FT_SetBaudRate) setBaudRate;
  decltype(&FT_SetTimeouts) setTimeouts;
  decltype(&FT_SetDataCharacteristics) setDataCharacteristics;
  decltype(&FT_SetFlowControl) setFlowControl;
  decltype(&FT_SetRts) setRts;
  decltype(&FT_ClrRts) clrRts;
  decltype(&FT_Write) write;
  decltype(&FT_Read) read;
};

// Fills the table with the provider's entry points. Called by WD_Open with the link held.
void bindDriver(DriverCalls& calls);

}  // namespace tarvik

#endif
