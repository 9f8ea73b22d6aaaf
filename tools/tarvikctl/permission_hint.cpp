/*
 * Chooses between two pieces of advice for a port that could not be opened, using nothing but the
 * fields the caller has already filled in.
 */
#include "permission_hint.h"

#include <sys/stat.h>

#include <cstdio>

namespace tarvik::tarvikctl {

std::string permission_hint(const PortPermissions& port) {
  char mode[8];
  // The mask drops any file type bits, so 020660 prints as 0660; four octal digits and the end
  // byte fit in mode.
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(port.mode & 07777));
  const std::string denied = "this user may not open " + port.path + " (owner " + port.owner + ", group " + port.group +
                             ", mode " + mode + ")";
  const std::string udev_rule =
      "install the udev rule 60-tarvik.rules, which gives the board's port to a group of "
      "its own (see packaging/udev/README.md, installed in share/doc/tarvik-int/udev/)";
  // Both bits are needed: with 0620 the group can write but not read, so joining it is not
  // advised.
  const bool group_may_use = (port.mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  if (port.group_id == 0 || !group_may_use) {
    return denied + "; joining its group would not help: " + udev_rule;
  }
  return denied + ": add yourself to the group with `sudo usermod -aG " + port.group + " $USER` and log in again, or " +
         udev_rule;
}

}  // namespace tarvik::tarvikctl
