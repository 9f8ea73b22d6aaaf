#include "latency_timer.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tarvik::provider {

namespace {

bool write_latency_file(int fd, const std::string& sysfs_root) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const std::string path = sysfs_root + "/dev/char/" + std::to_string(major(info.st_rdev)) + ":" +
                           std::to_string(minor(info.st_rdev)) + "/device/latency_timer";
  const int file = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (file < 0) return false;
  const bool written = write(file, "1\n", 2) == 2;
  close(file);
  return written;
}

void set_low_latency_flag(int fd) {
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) != 0) return;
  serial.flags |= ASYNC_LOW_LATENCY;
  ioctl(fd, TIOCSSERIAL, &serial);
}

}  // namespace

void request_low_latency(int fd, const std::string& sysfs_root) {
  if (!write_latency_file(fd, sysfs_root)) set_low_latency_flag(fd);
}

}  // namespace tarvik::provider
