// Where the tool's own output goes: standard output, or a file replaced in one step
// (tools/shared/replace_file.h).
#ifndef TARVIKCTL_OUTPUT_H
#define TARVIKCTL_OUTPUT_H

#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvik::tarvikctl {

/// The tool's output could not be written: the tool exits with status 3.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Writes all of text to standard output; throws OutputError with the system's reason.
void write_standard_output(std::string_view text);

}  // namespace tarvik::tarvikctl

#endif
