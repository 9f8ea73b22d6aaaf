// The two texts that explain the last failure, kept per thread.
#ifndef TARVIK_LINK_MESSAGES_H
#define TARVIK_LINK_MESSAGES_H

#include <cstddef>

#include "tarvik_int.h"

namespace tarvik {

inline constexpr std::size_t kMessageSize = WD_MESSAGE_SIZE;

// Sets the first byte of both texts to NUL; the rest is left as it was.
void emptyMessages();

void setErrorMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setInfoMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sets the text of a null pointer argument and returns WD_ERR_NULL_POINTER.
WD_STATUS refuseNullPointer(const char* argumentName);

}  // namespace tarvik

#endif
