/*
 * Tries two routes to the timer: first the exact value through sysfs, then, if any step of that
 * fails, a flag on the tty that only knows low or not low. An error on the first route is dropped,
 * and only the second can report an errno. Nothing is remembered between calls.
 */
#include "latency_timer.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "interrupted.h"

namespace tarvik::provider {

namespace {

// The chip's own default, which the FTDI driver goes back to when the low-latency flag is cleared.
constexpr uint8_t kChipDefaultMs = 16;

// The path comes from the node's device number: 188:0 leads to
// /dev/char/188:0/device/latency_timer. Anything but a character device has no such entry.
bool write_latency_file(int fd, const std::string& sysfs_root, uint8_t ms) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const std::string path = sysfs_root + "/dev/char/" + std::to_string(major(info.st_rdev)) + ":" +
                           std::to_string(minor(info.st_rdev)) + "/device/latency_timer";
  const int file = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (file < 0) return false;
  const std::string text = std::to_string(ms) + "\n";
  // A short write counts as failure too, so the caller falls back to the flag.
  const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(file);
  return written;
}

int set_low_latency_flag(int fd, bool low) {
  serial_struct serial{};
  if (again_while_interrupted([&] { return ioctl(fd, TIOCGSERIAL, &serial); }) != 0) {
    return errno == ENOTTY || errno == EINVAL ? 0 : errno;
  }
  // ASYNC_LOW_LATENCY is an unsigned constant; serial_struct keeps its flags in an int.
  constexpr int kLowLatency = static_cast<int>(ASYNC_LOW_LATENCY);
  const int flags = low ? serial.flags | kLowLatency : serial.flags & ~kLowLatency;
  // With the flag already right, no TIOCSSERIAL is made that the driver could refuse.
  if (flags == serial.flags) return 0;
  serial.flags = flags;
  return again_while_interrupted([&] { return ioctl(fd, TIOCSSERIAL, &serial); }) == 0 ? 0 : errno;
}

}  // namespace

int set_latency_timer(int fd, const std::string& sysfs_root, uint8_t ms) {
  if (write_latency_file(fd, sysfs_root, ms)) return 0;
  return set_low_latency_flag(fd, ms < kChipDefaultMs);
}

void request_low_latency(int fd, const std::string& sysfs_root) {
  set_latency_timer(fd, sysfs_root, 1);
}

}  // namespace tarvik::provider
