// Line settings as the far end of a pseudo-terminal sees them: both ends share one termios, so the
// peer reads back what the provider set, through the kernel's own termios2 interface.
#include "line_settings.h"

#include <asm/termbits.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <string>
#include <vector>

#include "d2xx_api.h"
#include "pty_peer.h"
#include "termios2_line.h"

namespace tarvik::test {
namespace {

// Opens the provider on a new pseudo-terminal for each test, so the settings of one test do not
// carry over to the next.
class LineSettings : public ::testing::Test {
 protected:
  termios2 peer_view() const {
    termios2 t{};
    // This is EXPECT and not ASSERT because ASSERT returns without a value, which a function
    // returning termios2 cannot do. After a failure the caller gets the zeroed structure.
    EXPECT_EQ(ioctl(peer_.master(), TCGETS2, &t), 0);
    return t;
  }

  // Must stay declared before port_, which opens the path this member provides. Members are
  // destroyed in reverse, so the port is closed before its far end goes.
  PtyPeer peer_;
  OpenedPort port_{peer_};
};

TEST_F(LineSettings, TheBoardsLineIsExact18468BaudRaw8N1) {
  const FT_HANDLE h = port_.handle();
  ASSERT_EQ(FT_SetBaudRate(h, 18468), FT_OK);
  ASSERT_EQ(FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE), FT_OK);
  ASSERT_EQ(FT_SetFlowControl(h, FT_FLOW_NONE, 0, 0), FT_OK);

  const termios2 t = peer_view();
  // 18468 has no fixed B constant. BOTHER tells the kernel to take the speed from c_ospeed and
  // c_ispeed as a plain number.
  EXPECT_EQ(t.c_cflag & CBAUD, tcflag_t{BOTHER});
  EXPECT_EQ(t.c_ospeed, 18468u);
  EXPECT_EQ(t.c_ispeed, 18468u);
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t{CS8});
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  // These flags would change or swallow received bytes: ICRNL turns 0x0D into 0x0A, ISTRIP clears
  // the top bit, and IXON takes the stop and start characters out of the data.
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | PARMRK), 0u);
  // CREAD turns the receiver on, and CLOCAL keeps a missing carrier signal from blocking or ending
  // the line.
  EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), tcflag_t{CREAD | CLOCAL});
}

// Calls the encoder on a plain structure, without a port, because a pseudo-terminal would not keep
// the word length and parity enable bits.
TEST(LineEncoding, DataFormatsMapToTheirFlagsWhateverThePortHadBefore) {
  struct Case {
    uint8_t word, stop, parity;
    tcflag_t flags;
  };
  // Mark and space parity both use CMSPAR; PARODD selects mark, and its absence selects space.
  const Case cases[] = {
      {FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE, CS8},
      {FT_BITS_7, FT_STOP_BITS_2, FT_PARITY_EVEN, CS7 | CSTOPB | PARENB},
      {FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_ODD, CS8 | PARENB | PARODD},
      {FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_MARK, CS8 | PARENB | CMSPAR | PARODD},
      {FT_BITS_7, FT_STOP_BITS_1, FT_PARITY_SPACE, CS7 | PARENB | CMSPAR},
  };
  constexpr tcflag_t kFormat = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.word) + " bits, stop " + std::to_string(c.stop) + ", parity " +
                 std::to_string(c.parity));
    // The second start value has every format bit set, so an encoder that only adds flags fails.
    // For 7 bits, even parity, PARODD has to be cleared and CSIZE has to go from CS8 to CS7.
    for (const tcflag_t before : {tcflag_t{0}, tcflag_t{kFormat | CRTSCTS | CBAUD}}) {
      termios2 t{};
      // HUPCL stands for the flags that the encoder must leave alone.
      t.c_cflag = before | HUPCL;
      tarvik::provider::LineSettings settings;
      settings.word_length = c.word;
      settings.stop_bits = c.stop;
      settings.parity = c.parity;
      tarvik::provider::encode_line_settings(settings, t);
      EXPECT_EQ(t.c_cflag & kFormat, c.flags);
      EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
      EXPECT_EQ(t.c_cflag & CBAUD, tcflag_t{BOTHER});
      EXPECT_NE(t.c_cflag & HUPCL, 0u) << "flags outside the line settings stay";
    }
  }
}

// A pseudo-terminal always reports 8 bits without parity, but keeps the stop bits and the parity kind.
TEST_F(LineSettings, ChangingTheFormatKeepsTheSpeed) {
  // The speed is set first on purpose: a format change that wrote a whole new set of line settings
  // would lose it.
  ASSERT_EQ(FT_SetBaudRate(port_.handle(), 18468), FT_OK);
  ASSERT_EQ(FT_SetDataCharacteristics(port_.handle(), FT_BITS_7, FT_STOP_BITS_2, FT_PARITY_MARK), FT_OK);
  const termios2 t = peer_view();
  EXPECT_EQ(t.c_cflag & (CSTOPB | PARODD | CMSPAR), tcflag_t{CSTOPB | PARODD | CMSPAR});
  EXPECT_EQ(t.c_ospeed, 18468u);
}

TEST_F(LineSettings, FlowControlModes) {
  const FT_HANDLE h = port_.handle();
  ASSERT_EQ(FT_SetFlowControl(h, FT_FLOW_RTS_CTS, 0, 0), FT_OK);
  EXPECT_NE(peer_view().c_cflag & CRTSCTS, 0u);

  // 0x21 and 0x23 are not the usual 0x11 and 0x13, so a provider that ignored its arguments and
  // used the defaults would fail.
  ASSERT_EQ(FT_SetFlowControl(h, FT_FLOW_XON_XOFF, 0x21, 0x23), FT_OK);
  termios2 t = peer_view();
  // The line had RTS/CTS before; choosing another mode has to switch the old one off.
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t{IXON | IXOFF});
  EXPECT_EQ(t.c_cc[VSTART], 0x21);
  EXPECT_EQ(t.c_cc[VSTOP], 0x23);

  // No DTR/DSR handshake in the kernel driver: refused, and the line keeps what it had.
  EXPECT_EQ(FT_SetFlowControl(h, FT_FLOW_DTR_DSR, 0, 0), FT_NOT_SUPPORTED);
  EXPECT_EQ(peer_view().c_iflag & (IXON | IXOFF), tcflag_t{IXON | IXOFF});

  ASSERT_EQ(FT_SetFlowControl(h, FT_FLOW_NONE, 0, 0), FT_OK);
  t = peer_view();
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
}

// Each refused call has one bad argument. Stop bits of 1 look plausible, but the D2XX codes are 0
// for one stop bit and 2 for two. The flow control call joins two modes that are valid on their
// own.
TEST_F(LineSettings, ValuesD2xxDoesNotDefineAreRefusedAndChangeNothing) {
  const FT_HANDLE h = port_.handle();
  ASSERT_EQ(FT_SetBaudRate(h, 18468), FT_OK);
  const termios2 before = peer_view();
  EXPECT_EQ(FT_SetBaudRate(h, 0), FT_INVALID_BAUD_RATE);
  EXPECT_EQ(FT_SetDataCharacteristics(h, 5, FT_STOP_BITS_1, FT_PARITY_NONE), FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_SetDataCharacteristics(h, FT_BITS_8, 1, FT_PARITY_NONE), FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_1, 5), FT_INVALID_PARAMETER);
  EXPECT_EQ(FT_SetFlowControl(h, FT_FLOW_RTS_CTS | FT_FLOW_XON_XOFF, 0, 0), FT_INVALID_PARAMETER);
  const termios2 after = peer_view();
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_ospeed, 18468u);
}

TEST_F(LineSettings, RtsOnAPortWithoutModemLinesIsNoError) {
  // A pseudo-terminal has no RTS line to drive, and callers that set it as part of their usual
  // start-up must still get through.
  EXPECT_EQ(FT_SetRts(port_.handle()), FT_OK);
  EXPECT_EQ(FT_ClrRts(port_.handle()), FT_OK);
}

// A pseudo-terminal has no bridge holding bytes back: nothing to set, and no error.
TEST_F(LineSettings, LatencyTimerOnAPortWithoutOneIsNoError) {
  EXPECT_EQ(FT_SetLatencyTimer(port_.handle(), 2), FT_OK);
  // The range is checked even where there is no timer to set.
  EXPECT_EQ(FT_SetLatencyTimer(port_.handle(), 1), FT_INVALID_PARAMETER);
}

// A read raises VMIN to wait for its whole length; a change of the line settings puts it back to 1,
// and the next read must still wait for its whole length and no more.
TEST_F(LineSettings, ReadsWaitForTheirWholeLengthAcrossChangesOfTheLine) {
  const FT_HANDLE h = port_.handle();
  ASSERT_EQ(FT_SetTimeouts(h, 2000, 2000), FT_OK);
  // 3 after 8 catches a threshold left too high by the longer read. 300 is more than VMIN can
  // hold, since it is one byte with a maximum of 255, so that read needs more than one threshold.
  for (const uint32_t length : {8u, 3u, 300u}) {
    SCOPED_TRACE(std::to_string(length) + " bytes");
    ASSERT_EQ(FT_SetBaudRate(h, 18468), FT_OK);
    std::vector<uint8_t> sent(length);
    // The values wrap after 255, so byte 256 of the longest message is 0 again.
    for (uint32_t i = 0; i < length; ++i) sent[i] = static_cast<uint8_t>(i);
    peer_.send(sent);
    peer_.send({0xEE});  // the start of whatever comes next stays queued
    // The spare byte gives a read that takes too much a place to put it, so the mistake shows up
    // in the count and not as an overrun.
    std::vector<uint8_t> buffer(length + 1, 0);
    uint32_t received = 0;
    EXPECT_EQ(FT_Read(h, buffer.data(), length, &received), FT_OK);
    EXPECT_EQ(received, length);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + length), sent);
    uint8_t next = 0;
    EXPECT_EQ(FT_Read(h, &next, 1, &received), FT_OK);
    EXPECT_EQ(received, 1u);
    EXPECT_EQ(next, 0xEE);
  }
}

TEST(BaudTolerance, DriverMayRoundByThreePercentAtMost) {
  struct Case {
    uint32_t requested, actual;
    bool accepted;
  };
  // Three percent of 9600 is 288, so 9888 is accepted and 9889 is not. From 19200 to 18468 is 732,
  // more than the 576 allowed. The last case is 100,000,000 off with 120,000,000 allowed; three
  // times 4,000,000,000 does not fit in 32 bits, so it also catches arithmetic that is too narrow.
  const Case cases[] = {
      {18468, 18468, true},   {18468, 18461, true},
      {19200, 18468, false},  {9600, 9888, true},
      {9600, 9889, false},    {12'000'000, 12'000'000, true},
      {12'000'000, 0, false}, {4'000'000'000, 3'900'000'000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.requested) + " -> " + std::to_string(c.actual));
    EXPECT_EQ(tarvik::provider::baud_close_enough(c.requested, c.actual), c.accepted);
  }
}

}  // namespace
}  // namespace tarvik::test
