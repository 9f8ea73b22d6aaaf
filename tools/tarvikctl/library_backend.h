// The board through the library, opened by this process.
#ifndef TARVIKCTL_LIBRARY_BACKEND_H
#define TARVIKCTL_LIBRARY_BACKEND_H

#include <memory>

#include "board_backend.h"

namespace tarvik::tarvikctl {

/// WD_Open(); a failure is a BoardError.
std::unique_ptr<BoardBackend> open_library_backend();

}  // namespace tarvik::tarvikctl

#endif
