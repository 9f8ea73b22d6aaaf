// The board's 60-byte device info record, the reply data of command 0x01.
#ifndef TARVIK_SIM_MODEL_DEVICE_INFO_H
#define TARVIK_SIM_MODEL_DEVICE_INFO_H

#include <array>
#include <cstdint>

#include "model/board_state.h"

namespace tarvik::sim {

using DeviceInfoRecord = std::array<std::uint8_t, 60>;

inline constexpr std::array<std::uint8_t, 6> kMacAddress{0x02, 0x54, 0x52, 0x56, 0x4B, 0x01};

DeviceInfoRecord device_info_record(const BoardState& state);

}  // namespace tarvik::sim

#endif
