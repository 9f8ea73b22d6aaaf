/*
 * Runs one command against one frame row: the constructor checks the arguments and starts the
 * request only if they pass, and exchange then overwrites the stored status with its own result.
 */
#include "link/board_call.h"

#include "link/messages.h"

namespace tarvik {
namespace {

WD_STATUS checkArguments(const HeldLink& link, WD_HANDLE handle, std::initializer_list<PointerArgument> pointers) {
  // Tested first, so a bad handle outranks a null pointer.
  if (!link.isOpenHandle(handle)) return WD_ERR_BAD_HANDLE;
  for (const PointerArgument& argument : pointers) {
    if (argument.pointer == nullptr) return refuseNullPointer(argument.name);
  }
  return WD_OK;
}

}  // namespace

BoardCall::BoardCall(WD_HANDLE handle, const CommandFrame& frame, std::initializer_list<PointerArgument> pointers)
    : frame_(frame) {
  emptyMessages();
  status_ = checkArguments(link_, handle, pointers);
  if (status_ == WD_OK) startRequest(*link_, frame_);
}

WD_STATUS BoardCall::exchange() {
  status_ = tarvik::exchange(*link_, frame_);
  return status_;
}

}  // namespace tarvik
