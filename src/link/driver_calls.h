// The D2XX calls the library makes, as a table of entry points into the provider, which the
// library loads itself when WD_Open first needs it: FTD2XX.dll on Windows, libftd2xx.so
// elsewhere. A host without the provider still starts and gets WD_ERR_NO_DRIVER from WD_Open.
#ifndef TARVIK_LINK_DRIVER_CALLS_H
#define TARVIK_LINK_DRIVER_CALLS_H

#include "d2xx_api.h"

namespace tarvik {

struct DriverCalls {
  decltype(&FT_GetLibraryVersion) get_library_version;
  decltype(&FT_OpenEx) open_ex;
  decltype(&FT_Close) close;
  decltype(&FT_Purge) purge;
  decltype(&FT_SetBaudRate) set_baud_rate;
  decltype(&FT_SetTimeouts) set_timeouts;
  decltype(&FT_SetDataCharacteristics) set_data_characteristics;
  decltype(&FT_SetFlowControl) set_flow_control;
  decltype(&FT_SetRts) set_rts;
  decltype(&FT_ClrRts) clr_rts;
  decltype(&FT_Write) write;
  decltype(&FT_Read) read;
  // Optional: a provider without it only leaves the bridge's latency timer at its default.
  decltype(&FT_SetLatencyTimer) set_latency_timer;
  // True once every entry above is bound; the provider then stays loaded for the process.
  bool bound;
};

// Loads the provider and fills the table, unless it is bound already. Called by WD_Open with the
// link held. False when the provider or one of its calls is missing: the error text then names
// the provider's file and the missing piece.
bool bind_driver(DriverCalls& calls);

}  // namespace tarvik

#endif
