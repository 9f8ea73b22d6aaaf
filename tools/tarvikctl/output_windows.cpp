// output.cpp for Windows: standard output goes out through the C runtime.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output.h"

namespace tarvik::tarvikctl {
namespace {

OutputError failure(const std::string& what, const std::string& reason) {
  return OutputError(what + ": " + reason);
}

}  // namespace

void write_standard_output(std::string_view text) {
  errno = 0;
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
  if (written != text.size() || std::fflush(stdout) != 0) {
    throw failure("cannot write to standard output", errno != 0 ? std::strerror(errno) : "write error");
  }
}

}  // namespace tarvik::tarvikctl
