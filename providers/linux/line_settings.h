// The serial line as D2XX describes it, before it is turned into kernel terms.
#ifndef TARVIK_PROVIDERS_LINUX_LINE_SETTINGS_H
#define TARVIK_PROVIDERS_LINUX_LINE_SETTINGS_H

#include <cstdint>

#include "d2xx_api.h"

namespace tarvik::provider {

// What a port is set to right after it is opened: the D2XX defaults, 9600 baud 8N1, no flow control.
struct LineSettings {
  uint32_t baud = 9600;
  uint8_t word_length = FT_BITS_8;
  uint8_t stop_bits = FT_STOP_BITS_1;
  uint8_t parity = FT_PARITY_NONE;
  uint16_t flow = FT_FLOW_NONE;
  uint8_t xon = 0x11;
  uint8_t xoff = 0x13;
};

// FT_OK, or FT_INVALID_PARAMETER for a word length, stop bit or parity value D2XX does not define.
FT_STATUS check_data_characteristics(uint8_t word_length, uint8_t stop_bits, uint8_t parity);

// FT_OK for no flow control, RTS/CTS and XON/XOFF. The kernel serial driver has no DTR/DSR handshake:
// FT_NOT_SUPPORTED, rather than a line that silently ignores the peer's DSR. Anything else, including
// a combination of modes, is FT_INVALID_PARAMETER.
FT_STATUS check_flow_control(uint16_t flow);

// A UART receiver copes with a clock a few percent off, so the driver may round a rate by up to 3 %;
// further than that the peer sees garbage and the rate counts as refused.
bool baud_close_enough(uint32_t requested, uint32_t actual);

// How long one character takes on the wire: its start bit, data bits, parity bit and stop bits.
int64_t character_time_ns(const LineSettings& settings);

}  // namespace tarvik::provider

#endif
