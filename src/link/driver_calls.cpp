#include "link/driver_calls.h"

namespace tarvik {

void bindDriver(DriverCalls& calls) {
  calls =
      DriverCalls{FT_GetLibraryVersion,      FT_OpenEx,         FT_Close,  FT_Purge,  FT_SetBaudRate, FT_SetTimeouts,
                  FT_SetDataCharacteristics, FT_SetFlowControl, FT_SetRts, FT_ClrRts, FT_Write,       FT_Read};
}

}  // namespace tarvik
