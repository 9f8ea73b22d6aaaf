// A D2XX provider that has the version query and nothing else: the library must refuse it in
// WD_Open with WD_ERR_NO_DRIVER and name the first call it lacks, FT_OpenEx.
#include "d2xx_api.h"

extern "C" D2XX_EXPORT FT_STATUS D2XX_CALL FT_GetLibraryVersion(uint32_t* version) {
  *version = 0x00030118;
  return FT_OK;
}
