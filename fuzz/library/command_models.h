// What each board command must send and write, worked out here again from the board's command
// table and byte layouts, apart from the library's own code, so the fuzzer can judge it.
#ifndef TARVIK_FUZZ_LIBRARY_COMMAND_MODELS_H
#define TARVIK_FUZZ_LIBRARY_COMMAND_MODELS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarvik_int.h"

namespace tarvik::fuzz {

// Every output and input buffer of one call lives in one canvas, so any stray write shows.
struct Canvas {
  int32_t values[6];
  uint8_t buffers[6][8];
  uint8_t guard[16];  // never an argument
};

enum class SlotKind { IntOut, BytesIn, BytesOut };

// One pointer argument, in argument order.
struct Slot {
  const char* name;
  SlotKind kind;
  std::size_t size;  // bytes, for the byte buffers
};

inline constexpr std::size_t kMaxSlots = 6;
inline constexpr std::size_t kMaxInts = 4;

// The pointers of one call, resolved into a canvas; nullptr where the fuzzer chose a null one.
using Pointers = void* [kMaxSlots];
using Ints = uint32_t[kMaxInts];

struct CommandModel {
  const char* name;
  uint8_t code;
  uint8_t n;  // request length byte
  uint8_t r;  // reply length byte
  std::size_t int_count;
  std::vector<Slot> slots;
  // True when the in and out buffers may be the same one (the call reads all of it first).
  bool aliasable;
  WD_STATUS (*invoke)(WD_HANDLE handle, const Ints& ints, const Pointers& p);
  // P0 onwards, from the arguments; shorter than N - 1 means the rest is 0.
  std::vector<uint8_t> (*parameters)(const Ints& ints, const Pointers& p);
  // Writes the outputs of a successful exchange from the reply data D0..; returns the status
  // (WD_ERR_INFO_FORMAT for a device info record that fails its check, writing nothing).
  WD_STATUS (*decode)(const Ints& ints, const uint8_t* data, const Pointers& p);
};

const std::vector<CommandModel>& command_models();

// The whole request frame: 01, N, code, parameters padded to N - 1 bytes, checksum.
std::vector<uint8_t> expected_request(const CommandModel& model, const Ints& ints, const Pointers& p);

// Checksum as the board computes it: from 1, adding each byte XOR 0x35.
uint8_t line_checksum(const uint8_t* bytes, std::size_t count);

// Where each slot lives in a canvas. With `alias`, an aliasable command's output buffer is
// its input buffer.
void resolve(Canvas& canvas, const CommandModel& model, const bool* nulls, bool alias, Pointers& out);

}  // namespace tarvik::fuzz

#endif
