// Puts a serial line into raw mode with the given settings, the speed as an exact number of baud.
//
// The kernel's termios2 interface takes any rate (18468 as well as 19200); glibc's termios only
// the fixed Bnnn rates. Its header and <termios.h> cannot be included together, so this is the
// one file that speaks termios2; its interface names the kernel's type only by declaration.
#ifndef TARVIK_PROVIDERS_LINUX_TERMIOS2_LINE_H
#define TARVIK_PROVIDERS_LINUX_TERMIOS2_LINE_H

#include <cstdint>

#include "line_settings.h"

struct termios2;

namespace tarvik::provider {

struct LineApplied {
  int error = 0;             // 0, or the errno of the ioctl that failed
  uint32_t actual_baud = 0;  // the output rate the driver reports back after the change
};

LineApplied apply_line_settings(int fd, const LineSettings& settings);

// The change apply_line_settings makes to the port's current termios: raw mode, the data format, the
// flow control and the exact speed; every other flag stays as the driver had it.
void encode_line_settings(const LineSettings& settings, termios2& t);

}  // namespace tarvik::provider

#endif
