#include "server/host_departures.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tarvik::sim {

HostDepartures::HostDepartures(const std::string& far_end) {
  struct stat info {};
  if (::stat(far_end.c_str(), &info) == 0) {
    device_ = info.st_dev;
    inode_ = info.st_ino;
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && ::inotify_add_watch(fd_, far_end.c_str(), IN_CLOSE) >= 0) return;
  }
  problem_ = "cannot watch " + far_end + " for hosts that leave (" + std::strerror(errno) + ")";
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

HostDepartures::~HostDepartures() {
  if (fd_ >= 0) ::close(fd_);
}

bool HostDepartures::last_host_left() {
  if (fd_ < 0) return false;
  // Closes in a row may come as one event; what counts is that there was one.
  bool closed = false;
  alignas(inotify_event) std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    closed = true;
  }
  return closed && !far_end_locked();
}

// A line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 4242 00:18:3 0 EOF", a waiting lock with
// "->" after the number; the file system's major and minor in hex, then the inode in decimal.
bool HostDepartures::far_end_locked() const {
  std::array<char, 64> where{};
  std::snprintf(where.data(), where.size(), "%02x:%02x:%llu", ::major(device_), ::minor(device_),
                static_cast<unsigned long long>(inode_));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number;
    std::string type;
    fields >> number >> type;
    if (type == "->") fields >> type;
    if (type != "FLOCK") continue;
    std::string mode;
    std::string access;
    std::string pid;
    std::string file;
    fields >> mode >> access >> pid >> file;
    if (file == where.data()) return true;
  }
  return false;
}

}  // namespace tarvik::sim
