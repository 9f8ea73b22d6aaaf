// Claiming a port for one user at a time, the library version, and handles that are not open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "d2xx_api.h"
#include "pty_peer.h"

namespace tarvik::test {
namespace {

// The version holds one part per byte: 0x00030200 is 3.02.00, and the lower bound 0x00030112 is
// 3.01.12.
TEST(LibraryVersion, Is3_02_00AndAboveWhatTheLibraryNeeds) {
  uint32_t version = 0;
  ASSERT_EQ(FT_GetLibraryVersion(&version), FT_OK);
  EXPECT_EQ(version, 0x00030200u);
  EXPECT_GE(version, 0x00030112u);
  EXPECT_EQ(FT_GetLibraryVersion(nullptr), FT_INVALID_PARAMETER);
}

TEST(ExclusiveOpen, APortInUseIsNotOpenedTwiceAndIsFreeAgainAfterClose) {
  PtyPeer peer;
  // Stays set for the whole test, so each open below goes to the same port.
  ScopedEnv port("TARVIK_D2XX_PORT", peer.port_path());
  char description[] = "TarvikDevice";
  FT_HANDLE first = nullptr;
  ASSERT_EQ(FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &first), FT_OK);
  FT_HANDLE second = nullptr;
  // The port exists but is taken, so the status differs from the one for a port that cannot be
  // found.
  EXPECT_EQ(FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &second), FT_DEVICE_NOT_OPENED);
  EXPECT_EQ(second, nullptr);

  ASSERT_EQ(FT_Close(first), FT_OK);
  // Exclusive mode is lifted on close, or only a privileged user could open the port again.
  const int fd = open(peer.port_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Starts at -1 so that the 0 expected below must have come from the kernel.
  int exclusive = -1;
  EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  close(fd);

  ASSERT_EQ(FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &second), FT_OK);
  EXPECT_EQ(FT_Close(second), FT_OK);
}

TEST(ExclusiveOpen, WhatIsNotASerialPortIsNotOpened) {
  // /dev/null exists and opens without error, so being able to open the path is not enough; the
  // provider has to notice that it is not a terminal.
  ScopedEnv port("TARVIK_D2XX_PORT", "/dev/null");
  char description[] = "TarvikDevice";
  FT_HANDLE handle = nullptr;
  EXPECT_EQ(FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &handle), FT_DEVICE_NOT_OPENED);
  EXPECT_EQ(FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, nullptr), FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_OpenEx(nullptr, FT_OPEN_BY_DESCRIPTION, &handle), FT_INVALID_PARAMETER);
}

TEST(PortTable, OpenBeyondSixteenPortsIsRefusedAndLeavesThePortFree) {
  // Neither type can be copied or moved, so the vectors hold pointers. The ports are declared
  // after their peers and are therefore closed before the far ends go.
  std::vector<std::unique_ptr<PtyPeer>> peers;
  std::vector<std::unique_ptr<OpenedPort>> ports;
  for (int k = 0; k < 16; ++k) {
    peers.push_back(std::make_unique<PtyPeer>());
    ports.push_back(std::make_unique<OpenedPort>(*peers.back()));
    // ASSERT stops at the first failed open, because the refusal below means nothing unless all
    // sixteen slots are taken.
    ASSERT_EQ(ports.back()->status(), FT_OK) << "port " << k;
  }
  PtyPeer extra;
  ScopedEnv port("TARVIK_D2XX_PORT", extra.port_path());
  char description[] = "TarvikDevice";
  FT_HANDLE handle = nullptr;
  EXPECT_EQ(FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &handle), FT_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(handle, nullptr);

  // A freed slot takes the refused port: it was closed again, or its lock would still hold it.
  ASSERT_EQ(ports.front()->close(), FT_OK);
  // The variable still names the extra port, so this is the same port that was refused a moment
  // ago.
  ASSERT_EQ(FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &handle), FT_OK);
  EXPECT_EQ(FT_Close(handle), FT_OK);
}

TEST(InvalidHandles, EveryCallRefusesAHandleThatIsNotOpen) {
  FT_HANDLE closed = nullptr;
  {
    PtyPeer peer;
    OpenedPort port(peer);
    // Copied out before the block ends, where OpenedPort closes the port and the value becomes
    // stale.
    closed = port.handle();
  }
  int local = 0;
  struct Handle {
    const char* name;
    FT_HANDLE value;
  };
  // Adding 0x100 keeps the low byte of the closed handle and changes the bits above it, so a
  // handle that was never issued is tried beside one that was. The last row is a valid address
  // that is not a handle.
  const Handle handles[] = {
      {"null", nullptr},
      {"closed", closed},
      {"closed, next generation", reinterpret_cast<FT_HANDLE>(reinterpret_cast<uintptr_t>(closed) + 0x100)},
      {"small number", reinterpret_cast<FT_HANDLE>(uintptr_t{1})},
      {"all ones", reinterpret_cast<FT_HANDLE>(~uintptr_t{0})},
      {"pointer to a local", &local},
  };
  uint8_t buffer[4] = {};
  uint32_t count = 0;
  // The other arguments are ones that an open port accepts, so the refusal has to come from the
  // handle.
  for (const Handle& h : handles) {
    SCOPED_TRACE(h.name);
    EXPECT_EQ(FT_Close(h.value), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_Purge(h.value, FT_PURGE_RX), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_SetBaudRate(h.value, 18468), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_SetTimeouts(h.value, 750, 750), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_SetDataCharacteristics(h.value, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_SetFlowControl(h.value, FT_FLOW_NONE, 0, 0), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_SetRts(h.value), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_ClrRts(h.value), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_Write(h.value, buffer, sizeof buffer, &count), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_Read(h.value, buffer, sizeof buffer, &count), FT_INVALID_HANDLE);
  }
  // The local's address was passed as a handle; a provider that treated handles as pointers and
  // wrote through them could have changed it.
  EXPECT_EQ(local, 0);
}

// Closing the first port frees its slot for the second. A handle made from the slot alone would
// then be equal to the old one, and a late call by its former user would act on the wrong port.
TEST(InvalidHandles, AStaleHandleDoesNotReachTheNextPortInItsSlot) {
  PtyPeer first_peer;
  FT_HANDLE stale = nullptr;
  {
    OpenedPort first(first_peer);
    stale = first.handle();
  }
  PtyPeer second_peer;
  OpenedPort second(second_peer);
  ASSERT_EQ(second.status(), FT_OK);
  EXPECT_NE(second.handle(), stale);
  EXPECT_EQ(FT_SetRts(stale), FT_INVALID_HANDLE);
  EXPECT_EQ(FT_Close(stale), FT_INVALID_HANDLE);
  // Runs after the stale close to show that it did not close the second port.
  EXPECT_EQ(FT_SetRts(second.handle()), FT_OK);
}

}  // namespace
}  // namespace tarvik::test
