/*
 * Writes text to the standard output descriptor through write_all and turns a non-zero error
 * number into an OutputError carrying the system's message for it.
 */
#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "write_all.h"

namespace tarvik::tarvikctl {
namespace {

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
