#include "termios2_line.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "interrupted.h"

namespace tarvik::provider {

namespace {

int ioctl_retrying(int fd, unsigned long request, termios2* settings) {
  return again_while_interrupted([&] { return ioctl(fd, request, settings); });
}

tcflag_t parity_flags(uint8_t parity) {
  switch (parity) {
    case FT_PARITY_ODD:
      return PARENB | PARODD;
    case FT_PARITY_EVEN:
      return PARENB;
    // Mark and space are "sticky" parity: CMSPAR with PARODD sends a 1, without it a 0.
    case FT_PARITY_MARK:
      return PARENB | CMSPAR | PARODD;
    case FT_PARITY_SPACE:
      return PARENB | CMSPAR;
    default:
      return 0;
  }
}

}  // namespace

void encode_line_settings(const LineSettings& settings, termios2& t) {
  // Raw: every byte passes unchanged, no echo, no signals, no line editing, no CR/LF translation.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY |
                                      IUCLC | IMAXBEL | INPCK);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
  // CLOCAL: a missing carrier (no DCD on these adapters) must neither block nor hang up the port.
  t.c_cflag |= CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
  t.c_cflag |= settings.word_length == FT_BITS_7 ? CS7 : CS8;
  t.c_cflag |= parity_flags(settings.parity);
  if (settings.stop_bits == FT_STOP_BITS_2) t.c_cflag |= CSTOPB;
  if (settings.flow == FT_FLOW_RTS_CTS) t.c_cflag |= CRTSCTS;
  if (settings.flow == FT_FLOW_XON_XOFF) {
    t.c_iflag |= IXON | IXOFF;
    t.c_cc[VSTART] = settings.xon;
    t.c_cc[VSTOP] = settings.xoff;
  }
  t.c_ispeed = settings.baud;
  t.c_ospeed = settings.baud;
  // VMIN 1: with O_NONBLOCK an empty queue then reads as EAGAIN, so a read of 0 can only mean
  // hang-up, and a wait wakes at the first byte that comes.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

LineApplied apply_line_settings(int fd, const LineSettings& settings) {
  termios2 t{};
  if (ioctl_retrying(fd, TCGETS2, &t) < 0) return LineApplied{errno, 0};
  encode_line_settings(settings, t);
  if (ioctl_retrying(fd, TCSETS2, &t) < 0) return LineApplied{errno, 0};
  // A driver may round the rate or keep its old one without saying so; only the read-back tells.
  termios2 back{};
  if (ioctl_retrying(fd, TCGETS2, &back) < 0) return LineApplied{errno, 0};
  return LineApplied{0, back.c_ospeed};
}

}  // namespace tarvik::provider
