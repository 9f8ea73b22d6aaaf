// The advice for a port this user may not open: join its group only where that would help.
#include "permission_hint.h"

#include <gtest/gtest.h>

namespace tarvik::test::tool {
namespace {

using tarvikctl::permission_hint;
using tarvikctl::PortPermissions;

TEST(PermissionHint, AdvisesTheGroupOnlyWhenItMayUseThePort) {
  const struct {
    PortPermissions port;
    bool advises_group;
  } cases[] = {
      {{"/dev/ttyUSB0", "root", "dialout", 20, 0660}, true},
      // Root's group, or a group without read and write, gives nothing to join.
      {{"/dev/ttyUSB0", "root", "root", 0, 0600}, false},
      {{"/dev/ttyUSB0", "root", "root", 0, 0660}, false},
      {{"/dev/ttyUSB0", "root", "dialout", 20, 0600}, false},
      {{"/dev/ttyUSB0", "root", "dialout", 20, 0640}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port.group + " " + std::to_string(c.port.mode));
    const std::string hint = permission_hint(c.port);
    EXPECT_TRUE(hint.starts_with("this user may not open /dev/ttyUSB0 (owner root, group " + c.port.group)) << hint;
    EXPECT_EQ(hint.find("usermod -aG " + c.port.group) != std::string::npos, c.advises_group) << hint;
    EXPECT_NE(hint.find("udev rule 60-tarvik.rules"), std::string::npos) << hint;
  }
  EXPECT_NE(permission_hint({"/dev/ttyUSB0", "root", "root", 0, 0600}).find("mode 0600"), std::string::npos);
}

}  // namespace
}  // namespace tarvik::test::tool
