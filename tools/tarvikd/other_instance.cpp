/*
 * Looks for a process that already holds this configuration's control socket or port.
 * other_instance() tries the socket first, by connecting to it, then the port, by looking its lock
 * up in /proc/locks, and both ways lead to the holder's PID and name. A lookup that fails reads as
 * not held, so an empty answer means that no holder was found at that moment; nothing is reserved.
 */
#include "other_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tarvik::tarvikd {
namespace {

// The name stays empty when the process has gone meanwhile, and then the PID stands alone; of a
// name with spaces the first word is taken.
std::string process_words(pid_t pid) {
  std::string name;
  std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> name;
  return "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
}

// The process that holds a lock on the port, as the D2XX provider takes one (flock) on every
// port it opens: /proc/locks names it by PID with the device and inode of the file locked.
std::string port_locked_by(const std::string& port) {
  struct stat info {};
  if (::stat(port.c_str(), &info) != 0) return "";
  char file_id[64];
  // Built to match the text of /proc/locks, device numbers in hex and inode in decimal: major 0,
  // minor 5, inode 123 gives 00:05:123.
  std::snprintf(file_id, sizeof file_id, "%02x:%02x:%llu", ::major(info.st_dev), ::minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number;
    std::string kind;
    std::string mode;
    std::string access;
    std::string id;
    long long pid = 0;
    if (!(fields >> number >> kind)) continue;
    if (kind == "->" && !(fields >> kind)) continue;  // a waiter, listed under the holder
    if (!(fields >> mode >> access >> pid >> id)) continue;
    // A lock held by this process itself does not count as another instance.
    if (kind == "FLOCK" && id == file_id && pid != ::getpid()) return process_words(static_cast<pid_t>(pid));
  }
  return "";
}

}  // namespace

std::string socket_answered_by(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating zero must fit in sun_path too, so a path exactly as long as the array is
  // turned away.
  if (path.empty() || path.size() >= sizeof address.sun_path) return "";
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return "";
  std::string holder;
  // A socket file left behind by a dead process refuses the connection, so success means that
  // something listens. If its credentials cannot be read, it is still reported, without a PID.
  if (::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    ucred peer{};
    socklen_t size = sizeof peer;
    holder = ::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 ? process_words(peer.pid)
                                                                             : std::string("a process");
  }
  ::close(probe);
  return holder;
}

std::string other_instance(const Config& config) {
  if (!config.socket.empty()) {
    if (const std::string holder = socket_answered_by(config.socket); !holder.empty()) {
      return "another tarvikd answers on the control socket " + config.socket + ": " + holder;
    }
  }
  if (!config.port.empty()) {
    if (const std::string holder = port_locked_by(config.port); !holder.empty()) {
      return "the port " + config.port + " is held by " + holder;
    }
  }
  return "";
}

}  // namespace tarvik::tarvikd
