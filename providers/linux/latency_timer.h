// Keeps the USB latency timer of an FTDI bridge low. The chip holds a short reply back until its
// latency timer expires, 16 ms by default; at 1 ms a request and its reply take a few milliseconds.
#pragma once

#include <string>

namespace tarvik::provider {

// Best effort, every failure ignored: writes 1 to the port's latency_timer file in sysfs (found
// through the device number, so a symbolic link to the port works too); where that file is missing
// or not writable, asks the driver for low-latency mode instead. Ports without either, such as
// pseudo-terminals, keep what they have.
void request_low_latency(int fd, const std::string& sysfs_root);

}  // namespace tarvik::provider
