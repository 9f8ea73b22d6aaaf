#ifndef TARVIKCTL_STATUS_NAMES_H
#define TARVIKCTL_STATUS_NAMES_H

#include <string_view>

#include "tarvik_int.h"

namespace tarvik::tarvikctl {

/// The header's name for a status, "WD_ERR_READ"; "unknown status" for a code it does not define.
std::string_view status_name(WD_STATUS status);

}  // namespace tarvik::tarvikctl

#endif
