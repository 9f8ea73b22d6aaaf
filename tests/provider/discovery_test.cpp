// Finding a port by the name D2XX knows it by, in a fake sysfs tree, and FT_OpenEx on top of it.
#include "discovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d2xx_api.h"
#include "fake_sysfs.h"
#include "pty_peer.h"

namespace fs = std::filesystem;
using tarvik::provider::MatchBy;
namespace tarvik::test {
namespace {

// The fields are bus path, product, serial number and interface count. With a single interface the
// names carry no channel letter, so "TarvikDevice A" finds nothing.
const FakeUsbDevice kBoard{"1-1", "TarvikDevice", "TV0001", 1};
// With two interfaces a channel is named by the string plus a letter, A for interface 0 and B for
// interface 1. "FT77ABB" is therefore serial FT77AB, channel B, which is ttyUSB2.
const FakeUsbDevice kDualChip{"1-2", "Dual RS232-HS", "FT77AB", 2};
const FakeUsbDevice kCdcDevice{"1-3", "Tarvik CDC", "CDC42", 2};
// add_port writes no product or serial file for empty strings. This gives the search for "" a port
// that it could match by mistake.
const FakeUsbDevice kNameless{"1-4", "", "", 1};
// The product starts with the whole of kBoard's, so a prefix match for "TarvikDevice" would return
// ttyUSB4 as well.
const FakeUsbDevice kLongerName{"1-5", "TarvikDevice2", "TV0002", 1};

// gtest builds a new fixture for each test, so a port or latency value that one test adds is gone
// in the next.
class Discovery : public ::testing::Test {
 protected:
  void SetUp() override {
    board_port_ = sysfs_.add_port("ttyUSB0", kBoard, 0);
    // Both channels sit under the same USB device directory; only the interface number and the tty
    // name tell them apart.
    sysfs_.add_port("ttyUSB1", kDualChip, 0);
    sysfs_.add_port("ttyUSB2", kDualChip, 1);
    sysfs_.add_port("ttyACM0", kCdcDevice, 0);
    sysfs_.add_port("ttyUSB3", kNameless, 0);
    sysfs_.add_port("ttyUSB4", kLongerName, 0);
    sysfs_.add_platform_port("ttyS0");
  }

  // Keeps the order in which find_ports returns the ports, so comparing with an expected list
  // checks the order too.
  std::vector<std::string> found(MatchBy by, const std::string& wanted) const {
    std::vector<std::string> names;
    for (const auto& port : tarvik::provider::find_ports(sysfs_.root(), by, wanted)) names.push_back(port.tty_name);
    return names;
  }

  FakeSysfs sysfs_;
  fs::path board_port_;
};

// An expected empty list means no match. The cases cover a prefix, a change of case and a product
// string looked up as a serial number, and a two-channel chip asked for without its letter returns
// both ports.
TEST_F(Discovery, MatchesProductStringsAndChannelNamesExactly) {
  struct Case {
    MatchBy by;
    std::string wanted;
    std::vector<std::string> ports;
  };
  const Case cases[] = {
      {MatchBy::Description, "TarvikDevice", {"ttyUSB0"}},
      {MatchBy::Description, "TarvikDevice2", {"ttyUSB4"}},
      {MatchBy::Description, "Tarvik", {}},
      {MatchBy::Description, "tarvikdevice", {}},
      {MatchBy::Description, "Dual RS232-HS A", {"ttyUSB1"}},
      {MatchBy::Description, "Dual RS232-HS B", {"ttyUSB2"}},
      {MatchBy::Description, "Dual RS232-HS", {"ttyUSB1", "ttyUSB2"}},
      {MatchBy::Description, "TarvikDevice A", {}},
      {MatchBy::Description, "Tarvik CDC", {"ttyACM0"}},
      {MatchBy::Description, "", {}},
      {MatchBy::Description, "No Such Board", {}},
      {MatchBy::SerialNumber, "TV0001", {"ttyUSB0"}},
      {MatchBy::SerialNumber, "FT77ABB", {"ttyUSB2"}},
      {MatchBy::SerialNumber, "TarvikDevice", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.by == MatchBy::Description ? "description \"" : "serial \"") + c.wanted + "\"");
    EXPECT_EQ(found(c.by, c.wanted), c.ports);
  }
}

TEST_F(Discovery, ListsOnlyUsbPortsWithTheirInterfaces) {
  const auto ports = tarvik::provider::list_usb_serial_ports(sysfs_.root());
  std::vector<std::string> names;
  for (const auto& port : ports) names.push_back(port.tty_name);
  // The fixture adds ttyACM0 after three ttyUSB ports, yet it is expected first: the list is
  // sorted by name, not by order of creation. The platform port ttyS0 is absent.
  EXPECT_EQ(names, (std::vector<std::string>{"ttyACM0", "ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3", "ttyUSB4"}));
  ASSERT_EQ(ports.size(), 6u);
  // In the sorted list index 2 is ttyUSB1 and index 3 is ttyUSB2, the two channels of kDualChip,
  // so they share one USB device path.
  EXPECT_EQ(ports[3].interface_number, 1);
  EXPECT_EQ(ports[3].interface_count, 2);
  EXPECT_EQ(ports[3].usb_device_path, ports[2].usb_device_path);
  // ttyUSB3 has no product file; the port is still listed, with an empty string.
  EXPECT_EQ(ports[4].product, "");
}

// A root that does not exist gives an empty list, not an exception.
TEST_F(Discovery, MissingSysfsFindsNothing) {
  EXPECT_TRUE(tarvik::provider::list_usb_serial_ports(sysfs_.root() + "/absent").empty());
}

// FT_OpenEx searches the tree that TARVIK_D2XX_SYSFS_ROOT names and opens the node under TARVIK_D2XX_DEV_ROOT.
class OpenByName : public Discovery {
 protected:
  void SetUp() override {
    // The ports must exist first: add_device_node resolves ttyUSB0 through its class/tty link and
    // throws if the link is missing.
    Discovery::SetUp();
    sysfs_.add_device_node("ttyUSB0", peer_.port_path());
  }

  // The name is a copy: FT_OpenEx takes a buffer it may write.
  // cppcheck-suppress passedByValue
  FT_STATUS open_by(uint32_t flags, std::string name, FT_HANDLE* handle) {
    return FT_OpenEx(name.data(), flags, handle);
  }

  PtyPeer peer_;
  // sysfs_ belongs to the base class, so it is built before these members read its paths. On the
  // way out the variables are put back before the tree is deleted.
  ScopedEnv sys_{"TARVIK_D2XX_SYSFS_ROOT", sysfs_.root()};
  ScopedEnv dev_{"TARVIK_D2XX_DEV_ROOT", sysfs_.dev_root()};
  // A port named in the caller's own environment would bypass the search, so the variable is
  // cleared for these tests.
  ScopedEnv no_override_{"TARVIK_D2XX_PORT", std::nullopt};
};

TEST_F(OpenByName, OpensTheMatchingPortAndLowersItsLatencyTimer) {
  FT_HANDLE handle = nullptr;
  ASSERT_EQ(open_by(FT_OPEN_BY_DESCRIPTION, "TarvikDevice", &handle), FT_OK);
  // add_port starts the timer file at 16, so 1 can only have been written by the open.
  EXPECT_EQ(read_file(board_port_ / "latency_timer"), "1\n");

  // The handle reaches the port behind the node: what the peer sends arrives.
  ASSERT_EQ(FT_SetTimeouts(handle, 1000, 1000), FT_OK);
  peer_.send({0x5A});
  uint8_t byte = 0;
  uint32_t received = 0;
  EXPECT_EQ(FT_Read(handle, &byte, 1, &received), FT_OK);
  EXPECT_EQ(received, 1u);
  EXPECT_EQ(byte, 0x5A);
  EXPECT_EQ(FT_Close(handle), FT_OK);
}

TEST_F(OpenByName, LatencyTimerIsSetToWhatTheHostAsksWithinD2xxRange) {
  FT_HANDLE handle = nullptr;
  ASSERT_EQ(open_by(FT_OPEN_BY_DESCRIPTION, "TarvikDevice", &handle), FT_OK);
  for (const uint8_t ms : {uint8_t{2}, uint8_t{16}, uint8_t{255}}) {
    SCOPED_TRACE(std::to_string(ms) + " ms");
    EXPECT_EQ(FT_SetLatencyTimer(handle, ms), FT_OK);
    EXPECT_EQ(read_file(board_port_ / "latency_timer"), std::to_string(ms) + "\n");
  }
  // D2XX takes 2 to 255 ms; what the host may not ask for leaves the timer as it was.
  for (const uint8_t ms : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(std::to_string(ms) + " ms");
    EXPECT_EQ(FT_SetLatencyTimer(handle, ms), FT_INVALID_PARAMETER);
    // 255 is the last value that the loop above set, so a refused call that wrote anything would
    // show here.
    EXPECT_EQ(read_file(board_port_ / "latency_timer"), "255\n");
  }
  EXPECT_EQ(FT_Close(handle), FT_OK);
  // 2 was accepted while the port was open, so this refusal comes from the closed handle and not
  // from the value.
  EXPECT_EQ(FT_SetLatencyTimer(handle, 2), FT_INVALID_HANDLE);
}

// Flags of 8 come with a name that does match a port, so that refusal is due to the flags alone.
TEST_F(OpenByName, RefusesWhatFindsNoneOrSeveralPorts) {
  struct Case {
    uint32_t flags;
    std::string name;
    FT_STATUS status;
  };
  const Case cases[] = {
      {FT_OPEN_BY_DESCRIPTION, "No Such Board", FT_DEVICE_NOT_FOUND},
      {FT_OPEN_BY_DESCRIPTION, "Dual RS232-HS", FT_INVALID_PARAMETER},  // two channels: which is meant?
      {FT_OPEN_BY_SERIAL_NUMBER, "NOSERIAL", FT_DEVICE_NOT_FOUND},
      {FT_OPEN_BY_LOCATION, "", FT_NOT_SUPPORTED},
      {8, "TarvikDevice", FT_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags) + " \"" + c.name + "\"");
    FT_HANDLE handle = nullptr;
    EXPECT_EQ(open_by(c.flags, c.name, &handle), c.status);
    // A caller that looks at the handle instead of the status must also see that nothing was
    // opened.
    EXPECT_EQ(handle, nullptr);
  }
}

// Two boards share the product string; the user has to name one, and can only with the list.
TEST_F(OpenByName, SeveralBoardsAreListedWithTheirSerialNumbersWithoutTheDebugVariable) {
  sysfs_.add_port("ttyUSB5", {"1-6", "TarvikDevice", "TV0003", 1}, 0);
  // The list has to appear without debug output being asked for, so a setting inherited from the
  // environment is removed.
  ScopedEnv no_debug("TARVIK_D2XX_DEBUG", std::nullopt);
  FT_HANDLE handle = nullptr;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(open_by(FT_OPEN_BY_DESCRIPTION, "TarvikDevice", &handle), FT_INVALID_PARAMETER);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(handle, nullptr);
  const std::string dev = sysfs_.dev_root();
  // The whole of stderr is compared, so an extra line, another order of the ports or a changed
  // word fails the test.
  EXPECT_EQ(said, "libftd2xx: 2 ports fit the description \"TarvikDevice\": " + dev + "/ttyUSB0 (serial TV0001), " +
                      dev + "/ttyUSB5 (serial TV0003); name one in TARVIK_D2XX_PORT\n");
}

TEST_F(OpenByName, PortNamedInTheEnvironmentIsOpenedWithoutSearching) {
  FT_HANDLE handle = nullptr;
  {
    ScopedEnv port("TARVIK_D2XX_PORT", peer_.port_path());
    // No port has this description, so success shows that the variable replaced the search. The
    // handle stays usable after the variable is put back.
    ASSERT_EQ(open_by(FT_OPEN_BY_DESCRIPTION, "No Such Board", &handle), FT_OK);
  }
  EXPECT_EQ(FT_Close(handle), FT_OK);

  ScopedEnv missing("TARVIK_D2XX_PORT", sysfs_.dev_root() + "/ttyUSB99");
  // ttyUSB0 would match this description, but a named port that does not exist is an error and
  // does not fall back to the search.
  EXPECT_EQ(open_by(FT_OPEN_BY_DESCRIPTION, "TarvikDevice", &handle), FT_DEVICE_NOT_FOUND);
}

}  // namespace
}  // namespace tarvik::test
