// The checks every board command makes before it builds its request.
#ifndef TARVIK_LINK_ARGUMENTS_H
#define TARVIK_LINK_ARGUMENTS_H

#include <initializer_list>

#include "tarvik_int.h"

namespace tarvik {

struct PointerArgument {
  const void* pointer;
  const char* name;
};

// Empties both texts and the request buffer, then refuses a handle that is not the open one
// (WD_ERR_BAD_HANDLE) and then the first null pointer (WD_ERR_NULL_POINTER). WD_OK: go on.
WD_STATUS startCommand(WD_HANDLE handle, std::initializer_list<PointerArgument> pointers = {});

}  // namespace tarvik

#endif
