// The hints of failure_hints.cpp for Windows, where the board is reached through FTDI's
// FTD2XX.dll and its driver rather than a serial port of the kernel.
#include <string>

#include "failure_hints.h"

namespace tarvik::tarvikctl {

// The scene tells of the simulator, which --simulate does not start on Windows.
std::vector<std::string> failure_hints(const BoardError& error, const FailureScene& /*scene*/) {
  std::vector<std::string> hints;
  if (error.function() != "WD_Open") {
    if (error.status() == WD_ERR_READ && error.texts().error.find("RxCount = 0") != std::string::npos) {
      hints.push_back("the board did not answer: check that it is plugged in and powered");
    }
    return hints;
  }
  switch (error.status()) {
    case WD_ERR_NO_DRIVER:
    case WD_ERR_DRIVER_TOO_OLD:
      hints.push_back(
          "FTD2XX.dll is missing or older than 03.01.12: install FTDI's D2XX driver, or put an FTD2XX.dll of the "
          "same bitness as tarvikctl.exe beside it");
      break;
    case WD_ERR_NOT_FOUND:
      hints.push_back(
          "no FTDI device with the description TarvikDevice: is the board plugged in, and does Device Manager "
          "list it under USB Serial Converters?");
      break;
    case WD_ERR_OPEN_FAILED:
      hints.push_back("the board would not open: another program may have it open; close that program first");
      break;
    default:
      break;
  }
  return hints;
}

}  // namespace tarvik::tarvikctl
