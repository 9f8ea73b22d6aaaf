/*
 * Checks line values before they reach a port, and works out how far a baud rate is off and how
 * long a character lasts. The functions use only their arguments, so they can run in any order and
 * without an open port.
 */
#include "line_settings.h"

#include "exchange_path.h"

namespace tarvik::provider {

FT_STATUS check_data_characteristics(uint8_t word_length, uint8_t stop_bits, uint8_t parity) {
  const bool word_ok = word_length == FT_BITS_7 || word_length == FT_BITS_8;
  const bool stop_ok = stop_bits == FT_STOP_BITS_1 || stop_bits == FT_STOP_BITS_2;
  const bool parity_ok = parity <= FT_PARITY_SPACE;
  return word_ok && stop_ok && parity_ok ? FT_OK : FT_INVALID_PARAMETER;
}

FT_STATUS check_flow_control(uint16_t flow) {
  switch (flow) {
    case FT_FLOW_NONE:
    case FT_FLOW_RTS_CTS:
    case FT_FLOW_XON_XOFF:
      return FT_OK;
    case FT_FLOW_DTR_DSR:
      return FT_NOT_SUPPORTED;
    default:
      return FT_INVALID_PARAMETER;
  }
}

bool baud_close_enough(uint32_t requested, uint32_t actual) {
  // 64-bit products: 12 Mbaud times 100 does not fit in 32 bits.
  const uint64_t difference = requested > actual ? requested - actual : actual - requested;
  // Kept in whole numbers: 115200 baud allows 345600, so a difference of up to 3456 passes and
  // 3457 does not.
  const uint64_t allowed = static_cast<uint64_t>(requested) * 3;
  return difference * 100 <= allowed;
}

EXCHANGE_PATH int64_t character_time_ns(const LineSettings& settings) {
  const int64_t bits = 1 + (settings.word_length == FT_BITS_7 ? 7 : 8) + (settings.parity == FT_PARITY_NONE ? 0 : 1) +
                       (settings.stop_bits == FT_STOP_BITS_2 ? 2 : 1);
  constexpr int64_t kNsPerSecond = 1'000'000'000;
  // 9600 baud 8N1 is 10 bits, or 1041666 ns rounded down. A baud of 0 counts as 1 to avoid
  // dividing by zero.
  return bits * kNsPerSecond / (settings.baud == 0 ? 1 : settings.baud);
}

}  // namespace tarvik::provider
