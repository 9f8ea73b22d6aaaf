// Every WD_ function through the real stack: what a Set or GetSet writes, its Get reads back.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "open_board.h"

namespace tarvik::test::e2e {
namespace {

TEST(EndToEnd, ReadsTheBoardsIdentityAndStatus) {
  OpenBoard board;
  ASSERT_EQ(board.status, WD_OK) << error_text();
  char error[WD_MESSAGE_SIZE] = {};
  char info[WD_MESSAGE_SIZE] = {};
  ASSERT_EQ(WD_GetErrorInfoMsg(error, info), WD_OK);
  EXPECT_STREQ(info, "D2xx Dll Version = 0x00030200 - 03.02.00");  // our Linux provider, not the fake
  std::uint32_t version = 0;
  ASSERT_EQ(WD_GetDllVersion(&version), WD_OK);
  EXPECT_EQ(version, WD_DLL_VERSION);

  // Where a variable starts at -1 or 0, the expected value differs from it, so an output the call
  // never wrote is noticed.
  std::int32_t flagsA = 0, infoByte = -1, infoWord = -1, infoSignedWord = 0, flagsB = 0;
  ASSERT_EQ(WD_GetDeviceInfo(board.handle, &flagsA, &infoByte, &infoWord, &infoSignedWord, &flagsB), WD_OK)
      << error_text();
  EXPECT_EQ(flagsA, 0x25);
  EXPECT_EQ(flagsB, 0x62);  // fixed 0x22, PC reset enabled 0x40, watchdog off
  EXPECT_EQ(infoByte, 5);
  EXPECT_EQ(infoWord, 1234);
  EXPECT_EQ(infoSignedWord, -200);

  // The address has six bytes. The seventh, 0xEE, is a guard that must come back unchanged, which
  // shows that the call writes no further than its six.
  std::array<std::uint8_t, 7> mac{0, 0, 0, 0, 0, 0, 0xEE};
  ASSERT_EQ(WD_GetMacAddress(board.handle, mac.data()), WD_OK);
  EXPECT_EQ(mac, (std::array<std::uint8_t, 7>{0x02, 0x54, 0x52, 0x56, 0x4B, 0x01, 0xEE}));

  std::int32_t temperature = 0, tickle = -1, since_tickle = -1;
  ASSERT_EQ(WD_GetTempTickle(board.handle, &temperature, &tickle, &since_tickle), WD_OK);
  EXPECT_GE(temperature, 28);
  EXPECT_LE(temperature, 32);
  EXPECT_EQ(tickle, 1);  // the requests just before came well within a second
  EXPECT_LT(since_tickle, 1000);
}

using EightBytes = std::array<std::uint8_t, 8>;
using EightByteSetting = WD_STATUS(WD_CALL*)(WD_HANDLE, std::int32_t getSet, const std::uint8_t* new_bytes,
                                             std::uint8_t* bytes);

// A stored 8-byte setting: the write's reply holds what is now stored, and a read (getSet 0,
// its new bytes ignored) gives it back.
void write_and_read_back(WD_HANDLE h, EightByteSetting getSet, const EightBytes& value) {
  // Passing 1 writes and 0 reads. An ASSERT that fails here returns from this helper only, not
  // from the test.
  EightBytes got{};
  ASSERT_EQ(getSet(h, 1, value.data(), got.data()), WD_OK);
  EXPECT_EQ(got, value);
  const EightBytes none{};
  // Cleared so that the bytes of the write's reply cannot pass for those of the read. The new
  // bytes are zeros, so a read that stored them by mistake would show up too.
  got = {};
  ASSERT_EQ(getSet(h, 0, none.data(), got.data()), WD_OK);
  EXPECT_EQ(got, value);
}

// One row of the table: a name for the failure trace and the calls to make. The function returns
// void because gtest's ASSERT macros require it.
struct RoundTrip {
  const char* what;
  std::function<void(WD_HANDLE)> check;
};

// The entries run in this order on one board, so whatever one leaves set is still set for the
// next.
const RoundTrip kRoundTrips[] = {
    {"power-on delays",
     [](WD_HANDLE h) {
       std::int32_t confirmed = 0, d1 = 0, d2 = 0;
       // The two bytes of each value differ, so swapped bytes would show: 0x0102 would come back
       // as 0x0201.
       ASSERT_EQ(WD_SetPowerOnDlyTimes(h, 0x0102, 0x0304, 1, &confirmed), WD_OK);
       EXPECT_EQ(confirmed, 1);
       ASSERT_EQ(WD_GetPowerOnDlyTimes(h, &d1, &d2), WD_OK);
       EXPECT_EQ(d1, 0x0102);
       EXPECT_EQ(d2, 0x0304);
     }},
    {"watchdog times",
     [](WD_HANDLE h) {
       std::int32_t t1 = 0, t2 = 0, left = -1, uptime = -1;
       // 300 is 0x012C and needs both bytes. 0xFFFF must come back as 65535; read as a signed
       // 16-bit number it would be -1.
       ASSERT_EQ(WD_SetWdogTimes(h, 300, 0xFFFF, 0), WD_OK);
       ASSERT_EQ(WD_GetWdogTimes(h, &t1, &t2, &left, &uptime), WD_OK);
       EXPECT_EQ(t1, 300);
       EXPECT_EQ(t2, 65535);
       EXPECT_EQ(left, 0);  // the watchdog is off
       EXPECT_GE(uptime, 0);
     }},
    {"watchdog and PC reset enables",
     [](WD_HANDLE h) {
       std::int32_t flagsA = 0, b = 0, w = 0, s = 0, flagsB = 0, pulse = 0;
       ASSERT_EQ(WD_EnableDisable(h, 1), WD_OK);
       ASSERT_EQ(WD_EnableDisablePcReset(h, 0, 500, &pulse), WD_OK);
       EXPECT_EQ(pulse, 500);
       ASSERT_EQ(WD_GetDeviceInfo(h, &flagsA, &b, &w, &s, &flagsB), WD_OK);
       // The mask picks the watchdog bit 0x10 and the PC reset bit 0x40. With the first turned on
       // and the second off, 0x10 is left.
       EXPECT_EQ(flagsB & 0x50, 0x10);
       // Turned off again so that the watchdog does not run during the entries that follow.
       ASSERT_EQ(WD_EnableDisable(h, 0), WD_OK);
       ASSERT_EQ(WD_EnableDisablePcReset(h, 0xFF, 0, &pulse), WD_OK);  // reads
       EXPECT_EQ(pulse, 500);
       std::int32_t count = -1;
       ASSERT_EQ(WD_GetResetCount(h, 0, &count), WD_OK);
       EXPECT_EQ(count, 0);
     }},
    {"inputs and relay",
     [](WD_HANDLE h) {
       std::int32_t analog = -1, digital = -1, relay = -1;
       ASSERT_EQ(WD_GetSetAuxRelay(h, 1, &relay), WD_OK);
       EXPECT_EQ(relay, 1);
       ASSERT_EQ(WD_GetAnalogDigitalIn(h, &analog, &digital, 2), WD_OK);
       EXPECT_EQ(analog, 0xC8);
       EXPECT_EQ(digital & 0x01, 1);
       // 0xFF asks for the relay's state without changing it, so the 1 written above must still be
       // there.
       ASSERT_EQ(WD_GetSetAuxRelay(h, 0xFF, &relay), WD_OK);
       EXPECT_EQ(relay, 1);
       ASSERT_EQ(WD_GetSetAuxRelay(h, 0, &relay), WD_OK);
       EXPECT_EQ(relay, 0);
     }},
    {"buzzer",
     [](WD_HANDLE h) {
       std::int32_t mode = 0, on_time = 0;
       // WD_GetBuzzer has no output for the third value, 9, so only the first two can be compared.
       ASSERT_EQ(WD_SetBuzzer(h, 3, 7, 9), WD_OK);
       ASSERT_EQ(WD_GetBuzzer(h, &mode, &on_time), WD_OK);
       EXPECT_EQ(mode, 3);
       EXPECT_EQ(on_time, 7);
     }},
    {"temperature offset",
     [](WD_HANDLE h) {
       std::int32_t offset = -1;
       // 0x25 is 100101 in binary; its low five bits are 00101, which is 5.
       ASSERT_EQ(WD_GetSetNvTempOffset(h, 1, 0x25, &offset), WD_OK);  // travels as its low 5 bits
       EXPECT_EQ(offset, 0x05);
       ASSERT_EQ(WD_GetSetNvTempOffset(h, 0, 0, &offset), WD_OK);
       EXPECT_EQ(offset, 0x05);
     }},
    {"relay pulse",
     [](WD_HANDLE h) {
       std::int32_t pulse = -1;
       ASSERT_EQ(WD_GetSetNvRelayPulse(h, 1, 200, &pulse), WD_OK);
       ASSERT_EQ(WD_GetSetNvRelayPulse(h, 0, 0, &pulse), WD_OK);
       EXPECT_EQ(pulse, 200);
     }},
    {"USB user code",
     [](WD_HANDLE h) {
       // The bytes include 0x00 and 0xFF: code that treated them as a C string would stop after
       // "user".
       write_and_read_back(h, WD_GetSetNvUsbUserCode, {'u', 's', 'e', 'r', 0x00, 0xFF, 0x01, 0x7F});
     }},
    {"USB suspend mode",
     [](WD_HANDLE h) {
       std::int32_t mode = -1, before = -1;
       ASSERT_EQ(WD_GetSetUsbSuspendMode(h, 1, 2, &mode, &before), WD_OK);
       ASSERT_EQ(WD_GetSetUsbSuspendMode(h, 0, 0, &mode, &before), WD_OK);
       EXPECT_EQ(mode, 2);
     }},
    {"Ethernet allowed",
     [](WD_HANDLE h) {
       write_and_read_back(h, WD_GetSetEtherAllowed, {0, 1, 2, 3, 4, 5, 6, 7});
     }},
    {"IP addresses, both sets",
     [](WD_HANDLE h) {
       using Ip = std::array<std::uint8_t, 4>;
       const Ip a{10, 0, 0, 2}, b{255, 255, 0, 0}, c{10, 0, 0, 1}, d{172, 16, 5, 9}, e{1, 2, 3, 4}, f{0, 0, 0, 0};
       // Both sets are written before either is read, so a write to set 1 that landed in set 0
       // would be caught.
       ASSERT_EQ(WD_SetIpAddresses(h, 0, a.data(), b.data(), c.data(), 0), WD_OK);
       ASSERT_EQ(WD_SetIpAddresses(h, 1, d.data(), e.data(), f.data(), 12345), WD_OK);
       Ip x{}, y{}, z{};
       ASSERT_EQ(WD_GetIpAddresses(h, 0, x.data(), y.data(), z.data(), 0), WD_OK);
       EXPECT_EQ(x, a);
       EXPECT_EQ(y, b);
       EXPECT_EQ(z, c);
       // x, y and z still hold set 0 here. All three values of set 1 differ from those, so
       // leftovers cannot pass.
       ASSERT_EQ(WD_GetIpAddresses(h, 1, x.data(), y.data(), z.data(), 0), WD_OK);
       EXPECT_EQ(x, d);
       EXPECT_EQ(y, e);
       EXPECT_EQ(z, f);
     }},
    {"UDP port",
     [](WD_HANDLE h) {
       std::int32_t port = -1;
       // 0xFFFE lies above the signed 16-bit range; a sign error would turn 65534 into -2.
       ASSERT_EQ(WD_GetSetNvUdpPortNum(h, 1, 0xFFFE, &port), WD_OK);
       ASSERT_EQ(WD_GetSetNvUdpPortNum(h, 0, 0, &port), WD_OK);
       EXPECT_EQ(port, 65534);
     }},
    {"Ethernet reset", [](WD_HANDLE h) { EXPECT_EQ(WD_ResetRebootEthernet(h, 1), WD_OK); }},
};

TEST(EndToEnd, EverySetIsReadBackByItsGet) {
  OpenBoard board;
  ASSERT_EQ(board.status, WD_OK) << error_text();
  for (const RoundTrip& rt : kRoundTrips) {
    SCOPED_TRACE(rt.what);
    rt.check(board.handle);
    // A failed ASSERT ends only the lambda it is in and the loop goes on, so the library's message
    // is added here, before later calls can replace it.
    if (HasFatalFailure()) ADD_FAILURE() << error_text();
  }
}

TEST(EndToEnd, NonVolatileSettingsSurviveARestartOfTheBoard) {
  // The process id in the name keeps test runs at the same time from sharing a state file.
  const auto state = std::filesystem::temp_directory_path() / ("tarvik-e2e-" + std::to_string(::getpid()) + ".json");
  std::int32_t port = -1;
  {
    // The end of this block closes the connection and then ends the simulator. The second board is
    // a new process that shares only the state file with it, so the port can only have come from
    // there.
    OpenBoard board({"--state", state.string()});
    ASSERT_EQ(board.status, WD_OK) << error_text();
    ASSERT_EQ(WD_GetSetNvUdpPortNum(board.handle, 1, 8000, &port), WD_OK);
  }
  {
    OpenBoard board({"--state", state.string()});
    ASSERT_EQ(board.status, WD_OK) << error_text();
    ASSERT_EQ(WD_GetSetNvUdpPortNum(board.handle, 0, 0, &port), WD_OK);
    EXPECT_EQ(port, 8000);
  }
  std::filesystem::remove(state);
}

}  // namespace
}  // namespace tarvik::test::e2e
