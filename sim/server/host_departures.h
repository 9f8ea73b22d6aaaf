// Notices when a host has closed the far end and none holds its lock any more, however it went:
// a host killed while it held the port exclusively (TIOCEXCL) leaves the mode set on the terminal,
// for the terminal outlives its descriptors while the simulator's own one is open, and every later
// unprivileged open would be refused as busy.
#ifndef TARVIK_SIM_SERVER_HOST_DEPARTURES_H
#define TARVIK_SIM_SERVER_HOST_DEPARTURES_H

#include <sys/types.h>

#include <string>

namespace tarvik::sim {

class HostDepartures {
 public:
  // Watches closes of `far_end` from now on (inotify). When the watch cannot be set up, fd() is -1,
  // problem() says why, and no departure is ever noticed.
  explicit HostDepartures(const std::string& far_end);
  ~HostDepartures();
  HostDepartures(const HostDepartures&) = delete;
  HostDepartures& operator=(const HostDepartures&) = delete;

  int fd() const { return fd_; }  // readable when closes are to be taken in
  const std::string& problem() const { return problem_; }

  // Takes in what happened since; true when a host has closed the far end and no process holds a
  // flock lock on it. A host claims the port with the lock before it makes it exclusive, and the
  // lock goes with its last descriptor, so no lock means no host is using the port.
  bool last_host_left();

 private:
  bool far_end_locked() const;

  int fd_ = -1;
  dev_t device_ = 0;  // the far end's file system and inode, as /proc/locks names them
  ino_t inode_ = 0;
  std::string problem_;
};

}  // namespace tarvik::sim

#endif
