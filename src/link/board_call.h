// One board command from its first step to its last: the link held throughout, the argument
// checks, the request built and the exchange run with the same row of the command table. The
// row is a template argument, so that each command's exchange is compiled with its own N and R
// as constants.
#ifndef TARVIK_LINK_BOARD_CALL_H
#define TARVIK_LINK_BOARD_CALL_H

#include <cstddef>
#include <cstdint>

#include "link/exchange.h"
#include "link/link_context.h"
#include "link/messages.h"
#include "tarvik_int.h"

namespace tarvik {

struct PointerArgument {
  const void* pointer;
  const char* name;
};

template <CommandFrame Frame>
class BoardCall {
 public:
  // Takes the link and empties both texts, then refuses a handle that is not the open one
  // (WD_ERR_BAD_HANDLE) and then the first null pointer (WD_ERR_NULL_POINTER); otherwise
  // starts the request. The pointers are the caller's own arguments, so they are looked at
  // before the lock is taken, and the list is gone by the time the link is held.
  template <std::size_t Count>
  BoardCall(WD_HANDLE handle, const PointerArgument (&pointers)[Count])
      : first_null_pointer_(first_null_pointer(pointers)) {
    start(handle);
  }
  explicit BoardCall(WD_HANDLE handle) : first_null_pointer_(nullptr) { start(handle); }
  BoardCall(const BoardCall&) = delete;
  BoardCall& operator=(const BoardCall&) = delete;

  // True when a check refused the call; nothing has been sent.
  bool refused() const { return status_ != WD_OK; }
  WD_STATUS status() const { return status_; }

  // The request's parameter bytes P0 on, all 0 until set.
  uint8_t* parameters() { return link_->request + kFrameOverhead; }

  // Sends the request and reads the reply; the status is kept for status().
  [[gnu::always_inline]] WD_STATUS exchange() {
    status_ = tarvik::exchange<Frame>(*link_);
    return status_;
  }

  // The reply's data bytes D0 on; valid after an exchange that returned WD_OK.
  const uint8_t* reply() const { return link_->reply + kFrameOverhead; }

 private:
  // The name of the first null pointer, or nullptr if there is none.
  template <std::size_t Count>
  static const char* first_null_pointer(const PointerArgument (&pointers)[Count]) {
    // Unrolled, the list and its names fold into one test per pointer.
#pragma GCC unroll 8
    for (const PointerArgument& argument : pointers) {
      if (argument.pointer == nullptr) return argument.name;
    }
    return nullptr;
  }

  void start(WD_HANDLE handle) {
    empty_messages();
    status_ = check_arguments(handle);
    if (status_ == WD_OK) start_request<Frame>(*link_);
  }

  WD_STATUS check_arguments(WD_HANDLE handle) const {
    if (!link_.is_open_handle(handle)) return WD_ERR_BAD_HANDLE;
    if (first_null_pointer_ != nullptr) return refuse_null_pointer(first_null_pointer_);
    return WD_OK;
  }

  const char* const first_null_pointer_;
  HeldLink link_;
  WD_STATUS status_;
};

}  // namespace tarvik

#endif
