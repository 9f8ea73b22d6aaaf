// The D2XX calls the library makes, as a table of entry points into the provider, which the
// library loads itself when WD_Open first needs it: FTD2XX.dll on Windows, libftd2xx.so
// elsewhere. A host without the provider still starts and gets WD_ERR_NO_DRIVER from WD_Open.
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
  // Optional: a provider without it only leaves the bridge's latency timer at its default.
  decltype(&FT_SetLatencyTimer) setLatencyTimer;
  // True once every entry above is bound; the provider then stays loaded for the process.
  bool bound;
};

// Loads the provider and fills the table, unless it is bound already. Called by WD_Open with the
// link held. False when the provider or one of its calls is missing: the error text then names
// the provider's file and the missing piece.
bool bindDriver(DriverCalls& calls);

}  // namespace tarvik

#endif
