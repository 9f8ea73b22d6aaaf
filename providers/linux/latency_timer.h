// The USB latency timer of an FTDI bridge. The chip holds a short reply back until its latency timer
// expires, 16 ms by default; at 1 or 2 ms a request and its reply take a few milliseconds.
#ifndef TARVIK_PROVIDERS_LINUX_LATENCY_TIMER_H
#define TARVIK_PROVIDERS_LINUX_LATENCY_TIMER_H

#include <cstdint>
#include <string>

namespace tarvik::provider {

// Writes `ms` to the port's latency_timer file in sysfs (found through the device number, so a
// symbolic link to the port works too). Where that file is missing or not writable, sets the
// driver's low-latency flag instead for anything under the chip's default of 16 ms (the FTDI driver
// then uses 1 ms) and clears it otherwise. 0 when done, and also for a port that has neither, such
// as a pseudo-terminal: it has no timer to hold bytes back. Otherwise the errno of the refused ioctl.
int set_latency_timer(int fd, const std::string& sysfs_root, uint8_t ms);

// Right after opening: 1 ms, best effort, every failure ignored, so that a host that never sets the
// timer still gets short replies at once.
void request_low_latency(int fd, const std::string& sysfs_root);

}  // namespace tarvik::provider

#endif
