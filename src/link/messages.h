// The two texts that explain the last failure, kept per thread.
#ifndef TARVIK_LINK_MESSAGES_H
#define TARVIK_LINK_MESSAGES_H

#include <cstddef>

#include "tarvik_int.h"

namespace tarvik {

inline constexpr std::size_t kMessageSize = WD_MESSAGE_SIZE;

// Each thread has its own pair, as it has its own errno: a thread reads the texts of its own
// last call, whatever other threads did since. Both in one object, so that a call finds them
// with one look-up of the thread's storage. Constant-initialised, so that no export has to ask
// whether the thread's copy is set up yet. Set only through the functions below.
struct Messages {
  char error[kMessageSize];
  char info[kMessageSize];
};
extern constinit thread_local Messages messages;

// Sets the first byte of both texts to NUL; the rest is left as it was. Every export that
// takes the link does it first, so it is inline.
inline void empty_messages() {
  Messages& own = messages;
  own.error[0] = '\0';
  own.info[0] = '\0';
}

void set_error_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void set_info_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sets the text of a null pointer argument and returns WD_ERR_NULL_POINTER.
WD_STATUS refuse_null_pointer(const char* argument_name);

}  // namespace tarvik

#endif
