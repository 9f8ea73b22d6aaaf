#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvik::tarvikctl {
namespace {

// Returns 0, or the errno of the failed write.
int write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

OutputError failure(const std::string& what, int error) {
  return OutputError(what + ": " + std::strerror(error));
}

}  // namespace

void write_standard_output(std::string_view text) {
  if (const int error = write_all(STDOUT_FILENO, text); error != 0) {
    throw failure("cannot write to standard output", error);
  }
}

}  // namespace tarvik::tarvikctl
