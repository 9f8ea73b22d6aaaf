// Device info record, MAC address, temperature and tickle state.
#include <bit>
#include <cstddef>
#include <iterator>
#include <utility>

#include "commands/command_table.h"
#include "commands/wire_values.h"
#include "link/board_call.h"

using tarvik::BoardCall;
using tarvik::commands::copy_bytes;
using tarvik::commands::kDeviceInfo;
using tarvik::commands::kTempTickle;
using tarvik::commands::unsigned_word;

namespace {

constexpr std::size_t kRecordSize = 60;
constexpr uint8_t kRecordFormat = 0x01;
constexpr std::size_t kMacOffset = 38;
constexpr std::size_t kMacSize = 6;
// The reply's data bytes are the record.
static_assert(kRecordSize == kDeviceInfo.reply_length - 1u);

// One output bit, set when a bit of the record is set. The masks are not a shift of the
// record's bits: each row stands as the board defines it.
struct FlagBit {
  uint8_t record_byte;
  uint8_t record_bit;
  uint8_t mask;
};

constexpr FlagBit kFlagsABits[] = {
    {1, 0x10, 0x04}, {1, 0x20, 0x08}, {1, 0x40, 0x10}, {3, 0x80, 0x20}, {3, 0x40, 0x40},
};

constexpr FlagBit kFlagsBBits[] = {
    {2, 0x80, 0x01}, {2, 0x40, 0x02}, {2, 0x10, 0x04}, {2, 0x20, 0x08},
    {3, 0x01, 0x10}, {2, 0x08, 0x20}, {3, 0x02, 0x40},
};

// A row's record bit moved to the place of its output bit by a shift known when compiling, with
// no test: rows of one record byte that move by the same shift can then share one AND and one
// shift.
template <FlagBit Bit>
uint32_t moved_bit(const uint8_t* record) {
  static_assert(std::has_single_bit(Bit.record_bit) && std::has_single_bit(Bit.mask));
  constexpr int kShift = std::countr_zero(Bit.mask) - std::countr_zero(Bit.record_bit);
  const uint32_t bit = record[Bit.record_byte] & Bit.record_bit;
  if constexpr (kShift >= 0) {
    return bit << kShift;
  } else {
    return bit >> -kShift;
  }
}

template <const auto& Bits, std::size_t... Row>
int32_t collect_flags(const uint8_t* record, std::index_sequence<Row...>) {
  return static_cast<int32_t>((moved_bit<Bits[Row]>(record) | ...));
}

template <const auto& Bits>
int32_t collect_flags(const uint8_t* record) {
  return collect_flags<Bits>(record, std::make_index_sequence<std::size(Bits)>());
}

// Asks for the record and checks its first byte; the record check sets no text. On WD_OK the
// record is call.reply(), its kRecordSize bytes.
[[gnu::always_inline]] inline WD_STATUS read_device_info(BoardCall<kDeviceInfo>& call) {
  if (call.exchange() != WD_OK) return call.status();
  return call.reply()[0] == kRecordFormat ? WD_OK : WD_ERR_INFO_FORMAT;
}

}  // namespace

extern "C" {

WD_STATUS WD_CALL WD_GetDeviceInfo(WD_HANDLE handle, int32_t* flagsA, int32_t* infoByte, int32_t* infoWord,
                                   int32_t* infoSignedWord, int32_t* flagsB) {
  BoardCall<kDeviceInfo> call(handle, {{flagsA, "flagsA"},
                                       {infoByte, "infoByte"},
                                       {infoWord, "infoWord"},
                                       {infoSignedWord, "infoSignedWord"},
                                       {flagsB, "flagsB"}});
  if (call.refused()) return call.status();
  const WD_STATUS status = read_device_info(call);
  if (status != WD_OK) return status;

  const uint8_t* record = call.reply();

  // Exactly one of 0x01 and 0x02 comes from bit 7 of record byte 1.
  *flagsA |= ((record[1] & 0x80) ? 0x01 : 0x02) | collect_flags<kFlagsABits>(record);
  *infoByte = record[7];
  *infoWord = unsigned_word(record + 9);
  *infoSignedWord = static_cast<int16_t>(unsigned_word(record + 22));
  *flagsB |= collect_flags<kFlagsBBits>(record);
  return WD_OK;
}

WD_STATUS WD_CALL WD_GetMacAddress(WD_HANDLE handle, uint8_t* macAddress) {
  BoardCall<kDeviceInfo> call(handle, {{macAddress, "macAddress"}});
  if (call.refused()) return call.status();
  const WD_STATUS status = read_device_info(call);
  if (status != WD_OK) return status;
  copy_bytes(macAddress, call.reply() + kMacOffset, kMacSize);
  return WD_OK;
}

WD_STATUS WD_CALL WD_GetTempTickle(WD_HANDLE handle, int32_t* temperature, int32_t* tickleFlag, int32_t* extraValue) {
  BoardCall<kTempTickle> call(handle,
                              {{temperature, "temperature"}, {tickleFlag, "tickleFlag"}, {extraValue, "extraValue"}});
  if (call.refused()) return call.status();
  if (call.exchange() != WD_OK) return call.status();

  const uint8_t* data = call.reply();
  *temperature = static_cast<int8_t>(data[0]);
  *tickleFlag = data[1] != 0 ? 1 : 0;
  *extraValue = unsigned_word(data + 2);
  return WD_OK;
}

}  // extern "C"
