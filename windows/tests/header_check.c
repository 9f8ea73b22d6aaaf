/* The public header compiles on its own as C, warning-free (built with -Wpedantic as well). */
#include "tarvik_int.h"

WD_STATUS(WD_CALL* const kHeaderCheckOpen)(WD_HANDLE*) = WD_Open;
