// One board command from its first step to its last: the link held throughout, the argument
// checks, the request built and the exchange run with the same row of the command table. The
// row is a template argument, so that each command's exchange is compiled with its own N and R
// as constants.
#ifndef TARVIK_LINK_BOARD_CALL_H
#define TARVIK_LINK_BOARD_CALL_H

#include <cstddef>
#include <cstdint>
#include <utility>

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
  // starts the request. The list of pointers lives until the end of the statement that made
  // the call, which this constructor is part of.
  template <std::size_t Count>
  BoardCall(WD_HANDLE handle, const PointerArgument (&pointers)[Count]) {
    empty_messages();
    status_ = link_.is_open_handle(handle) ? null_pointer_status(pointers, std::make_index_sequence<Count>())
                                           : WD_ERR_BAD_HANDLE;
    start_if_accepted();
  }
  explicit BoardCall(WD_HANDLE handle) {
    empty_messages();
    status_ = link_.is_open_handle(handle) ? WD_OK : WD_ERR_BAD_HANDLE;
    start_if_accepted();
  }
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
  // WD_ERR_NULL_POINTER with the text of the first null pointer, or WD_OK if there is none. One
  // test per pointer, each row of the list taken by a constant index, so that the list folds
  // into the call's own arguments and the names into constants.
  template <std::size_t Count, std::size_t... Row>
  static WD_STATUS null_pointer_status(const PointerArgument (&pointers)[Count], std::index_sequence<Row...>) {
    // The fold stops at the first row whose pointer is null.
    const char* name = nullptr;
    static_cast<void>(((pointers[Row].pointer == nullptr && (name = pointers[Row].name) != nullptr) || ...));
    return name == nullptr ? WD_OK : refuse_null_pointer(name);
  }

  void start_if_accepted() {
    if (status_ == WD_OK) start_request<Frame>(*link_);
  }

  HeldLink link_;
  WD_STATUS status_;
};

}  // namespace tarvik

#endif
