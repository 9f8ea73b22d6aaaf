// The advice for a port this user may not open, from its owner, group and mode alone.
#ifndef TARVIKCTL_PERMISSION_HINT_H
#define TARVIKCTL_PERMISSION_HINT_H

#include <sys/types.h>

#include <string>

namespace tarvik::tarvikctl {

struct PortPermissions {
  std::string path;
  std::string owner;  // a name, or the number when it has none
  std::string group;
  gid_t group_id = 0;
  mode_t mode = 0;  // the permission bits
};

/// Joining the port's group helps only when the group may read and write it and is not root's;
/// otherwise the udev rule, which hands the board to a group of its own, is the way.
std::string permission_hint(const PortPermissions& port);

}  // namespace tarvik::tarvikctl

#endif
