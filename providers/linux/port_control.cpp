/*
 * Changes the settings of an open port and turns each kernel error into a status. The three line
 * setters copy port.line, alter their own fields and pass the copy to change_line, which stores it
 * only after the driver has accepted it. Failures that are not a plain refusal go through
 * io_failure, which may mark the port gone.
 */
#include "port_control.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

#include "exchange_path.h"
#include "interrupted.h"
#include "latency_timer.h"
#include "termios2_line.h"

namespace tarvik::provider {

namespace {

// `refused` is the status for EINVAL, so each setter can name its own kind of bad value.
FT_STATUS change_line(Port& port, const LineSettings& wanted, FT_STATUS refused) {
  const LineApplied applied = apply_line_settings(port.fd, wanted);
  if (applied.error == EINVAL) return refused;
  if (applied.error != 0) return io_failure(port, applied.error);
  // A driver can succeed at another rate: 921600 for a requested 1000000 is 7.84 % off and is
  // turned down here, after the port has already switched.
  if (!baud_close_enough(wanted.baud, applied.actual_baud)) {
    apply_line_settings(port.fd, port.line);  // back to what the port had; the call fails either way
    return FT_INVALID_BAUD_RATE;
  }
  port.line = wanted;
  return FT_OK;
}

}  // namespace

FT_STATUS set_baud_rate(Port& port, uint32_t baud) {
  // 0 baud would be B0, which hangs the line up instead of setting a speed.
  if (baud == 0) return FT_INVALID_BAUD_RATE;
  LineSettings wanted = port.line;
  wanted.baud = baud;
  return change_line(port, wanted, FT_INVALID_BAUD_RATE);
}

FT_STATUS set_data_characteristics(Port& port, uint8_t word_length, uint8_t stop_bits, uint8_t parity) {
  if (const FT_STATUS status = check_data_characteristics(word_length, stop_bits, parity); status != FT_OK) {
    return status;
  }
  LineSettings wanted = port.line;
  wanted.word_length = word_length;
  wanted.stop_bits = stop_bits;
  wanted.parity = parity;
  return change_line(port, wanted, FT_INVALID_PARAMETER);
}

FT_STATUS set_flow_control(Port& port, uint16_t flow, uint8_t xon, uint8_t xoff) {
  if (const FT_STATUS status = check_flow_control(flow); status != FT_OK) return status;
  LineSettings wanted = port.line;
  wanted.flow = flow;
  wanted.xon = xon;
  wanted.xoff = xoff;
  return change_line(port, wanted, FT_INVALID_PARAMETER);
}

EXCHANGE_PATH FT_STATUS purge(Port& port, uint32_t mask) {
  if ((mask & ~uint32_t{FT_PURGE_RX | FT_PURGE_TX}) != 0) return FT_INVALID_PARAMETER;
  if (mask == 0) return FT_OK;
  // Stray bits and 0 have returned by now, so a mask that neither test below matches has both bits
  // set.
  int queues = TCIOFLUSH;
  if (mask == FT_PURGE_RX) queues = TCIFLUSH;
  if (mask == FT_PURGE_TX) queues = TCOFLUSH;
  if (again_while_interrupted([&] { return tcflush(port.fd, queues); }) < 0) return io_failure(port, errno);
  return FT_OK;
}

FT_STATUS set_latency_timer(Port& port, uint8_t ms) {
  constexpr uint8_t kShortestMs = 2;
  if (ms < kShortestMs) return FT_INVALID_PARAMETER;
  // The descriptor as first argument selects the overload from latency_timer.h, not this function.
  // That one has no lower limit, which is how opening can ask for 1 ms.
  if (const int error = set_latency_timer(port.fd, port.sysfs_root, ms); error != 0) return io_failure(port, error);
  return FT_OK;
}

FT_STATUS set_rts(Port& port, bool asserted) {
  const int lines = TIOCM_RTS;
  const int result = again_while_interrupted([&] { return ioctl(port.fd, asserted ? TIOCMBIS : TIOCMBIC, &lines); });
  if (result == 0 || errno == ENOTTY || errno == EINVAL) return FT_OK;
  return io_failure(port, errno);
}

}  // namespace tarvik::provider
