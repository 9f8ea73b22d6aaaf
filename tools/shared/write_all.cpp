/*
 * Shrinks the view by what each write() took until it is empty.
 */
#include "write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace tarvik {

int write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // After 4 of 10 bytes, 6 remain.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace tarvik
