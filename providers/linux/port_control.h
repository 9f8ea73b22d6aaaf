// The calls that set a port up: line speed, data format, flow control, time-outs, purge, RTS.
#ifndef TARVIK_PROVIDERS_LINUX_PORT_CONTROL_H
#define TARVIK_PROVIDERS_LINUX_PORT_CONTROL_H

#include <cstdint>

#include "d2xx_api.h"
#include "port.h"

namespace tarvik::provider {

// Each line setting is applied together with all the others, and kept only once the driver has
// taken it, so a refused value never lingers to spoil the next call.
FT_STATUS set_baud_rate(Port& port, uint32_t baud);
FT_STATUS set_data_characteristics(Port& port, uint8_t word_length, uint8_t stop_bits, uint8_t parity);
FT_STATUS set_flow_control(Port& port, uint16_t flow, uint8_t xon, uint8_t xoff);

// mask: FT_PURGE_RX and/or FT_PURGE_TX; any other bit is FT_INVALID_PARAMETER.
FT_STATUS purge(Port& port, uint32_t mask);

// ms: 2 to 255, what D2XX accepts, else FT_INVALID_PARAMETER. A port without a latency timer (a
// pseudo-terminal) has none to set: that is not an error.
FT_STATUS set_latency_timer(Port& port, uint8_t ms);

// A port without modem lines (a pseudo-terminal) has no RTS to drive: that is not an error.
FT_STATUS set_rts(Port& port, bool asserted);

}  // namespace tarvik::provider

#endif
