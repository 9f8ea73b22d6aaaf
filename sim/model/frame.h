// Frames on the board's serial line: the checksum and the reply frames the board sends.
#ifndef TARVIK_SIM_MODEL_FRAME_H
#define TARVIK_SIM_MODEL_FRAME_H

#include <cstdint>
#include <span>
#include <vector>

namespace tarvik::sim {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kStartByte = 0x01;
inline constexpr std::uint8_t kStatusOk = 0x00;
inline constexpr std::uint8_t kStatusBadChecksum = 0xF0;
inline constexpr std::uint8_t kStatusUnknownCommand = 0xF1;

// The line's 8-bit checksum: starts at 1 and adds each covered byte XOR 0x35. A frame covers
// everything after its start byte except the checksum itself.
std::uint8_t checksum(std::span<const std::uint8_t> covered);

// True when the frame (start byte to checksum) ends in the checksum of its covered bytes.
bool has_valid_checksum(std::span<const std::uint8_t> frame);

// A reply frame: 01, R = 1 + data size, status, data, checksum.
Bytes make_reply(std::uint8_t status, std::span<const std::uint8_t> data);

// The board's short 4-byte error reply (01 01 status checksum): the host recognises 0xF0 and
// 0xF1 by the status byte whatever the frame's length.
Bytes make_error_reply(std::uint8_t status);

}  // namespace tarvik::sim

#endif
