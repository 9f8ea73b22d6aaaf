/*
 * Runs the common opening of a command, emptying the texts before the checks so that a refusal's
 * own text is not wiped.
 */
#include "link/arguments.h"

#include "link/connection.h"
#include "link/exchange.h"
#include "link/messages.h"

namespace tarvik {

WD_STATUS startCommand(WD_HANDLE handle, std::initializer_list<PointerArgument> pointers) {
  emptyMessages();
  clearRequest();
  if (!isOpenHandle(handle)) return WD_ERR_BAD_HANDLE;
  for (const PointerArgument& argument : pointers) {
    if (argument.pointer == nullptr) return refuseNullPointer(argument.name);
  }
  return WD_OK;
}

}  // namespace tarvik
