/*
 * Builds the command table once, finds rows in it by name or by code, and supplies the memory
 * their pointer arguments point into. A caller fills an ArgumentBlock with one byte value, gets
 * from pointers_for one pointer for each entry in the row's list, and passes that array to the
 * row's `call`. The array carries untyped pointers, so a row's list and the casts in its lambda
 * must agree in order and kind. Comparing the block with another of the same fill then shows
 * whether the call wrote anything.
 */
#include "board_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frames.h"

namespace tarvik::test {

namespace {

// `k` counts the row's pointer arguments from 0. Nothing checks the cast at run time: the entry at
// `k` must be marked kInt, or the call would treat a byte buffer as an integer.
int32_t* i32(void* const* p, int k) {
  return static_cast<int32_t*>(p[k]);
}
// The counterpart for entries marked kBuffer; each such pointer leads to 8 bytes of an
// ArgumentBlock.
uint8_t* bytes(void* const* p, int k) {
  return static_cast<uint8_t*>(p[k]);
}

// Names for PointerArgument::is_byte_buffer, so that a row shows the kind of each argument.
constexpr bool kInt = false;
constexpr bool kBuffer = true;

// A row gives name, code, N, R, pointer list and call. For WD_GetDeviceInfo, N = 1 and R = 61 mean
// a 4-byte request and a 64-byte reply. The lambdas capture nothing, which lets them convert to
// the plain function pointer in BoardCommand; fixed values therefore stand as literals inside
// them. A new row may list at most six integers and three buffers, the room an ArgumentBlock has.
std::vector<BoardCommand> make_commands() {
  return {
      {"WD_GetDeviceInfo",
       0x01,
       1,
       61,
       {{"flagsA", kInt}, {"infoByte", kInt}, {"infoWord", kInt}, {"infoSignedWord", kInt}, {"flagsB", kInt}},
       [](WD_HANDLE h, void* const* p) {
         // Slots 0 to 4 follow the five entries of the list above; a change to one needs the same
         // change to the other.
         return WD_GetDeviceInfo(h, i32(p, 0), i32(p, 1), i32(p, 2), i32(p, 3), i32(p, 4));
       }},
      {"WD_GetMacAddress",
       0x01,
       1,
       61,
       {{"macAddress", kBuffer}},
       [](WD_HANDLE h, void* const* p) { return WD_GetMacAddress(h, bytes(p, 0)); }},
      {"WD_GetTempTickle",
       0x02,
       1,
       5,
       {{"temperature", kInt}, {"tickleFlag", kInt}, {"extraValue", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetTempTickle(h, i32(p, 0), i32(p, 1), i32(p, 2)); }},
      {"WD_GetPowerOnDlyTimes",
       0x03,
       6,
       6,
       {{"delayTime1Out", kInt}, {"delayTime2Out", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetPowerOnDlyTimes(h, i32(p, 0), i32(p, 1)); }},
      {"WD_SetPowerOnDlyTimes",
       0x03,
       6,
       6,
       {{"flagOut", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_SetPowerOnDlyTimes(h, 30, 60, 0, i32(p, 0)); }},
      {"WD_GetWdogTimes",
       0x04,
       6,
       9,
       {{"wdogTime1Out", kInt}, {"wdogTime2Out", kInt}, {"wdogTime3Out", kInt}, {"wdogTime4Out", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetWdogTimes(h, i32(p, 0), i32(p, 1), i32(p, 2), i32(p, 3)); }},
      {"WD_SetWdogTimes", 0x04, 6, 9, {}, [](WD_HANDLE h, void* const*) { return WD_SetWdogTimes(h, 120, 30, 0); }},
      {"WD_GetAnalogDigitalIn",
       0x05,
       2,
       3,
       {{"analogIn", kInt}, {"digitalIn", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetAnalogDigitalIn(h, i32(p, 0), i32(p, 1), 0); }},
      {"WD_GetSetAuxRelay",
       0x06,
       2,
       2,
       {{"relayReply", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetSetAuxRelay(h, 0, i32(p, 0)); }},
      {"WD_EnableDisable", 0x07, 2, 1, {}, [](WD_HANDLE h, void* const*) { return WD_EnableDisable(h, 0); }},
      {"WD_GetResetCount",
       0x08,
       2,
       2,
       {{"resetCountOut", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetResetCount(h, 0, i32(p, 0)); }},
      {"WD_GetSetNvTempOffset",
       0x09,
       3,
       2,
       {{"offset", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetSetNvTempOffset(h, 0, 0, i32(p, 0)); }},
      {"WD_GetBuzzer",
       0x0A,
       4,
       3,
       {{"buzzerReply0", kInt}, {"buzzerReply1", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetBuzzer(h, i32(p, 0), i32(p, 1)); }},
      {"WD_SetBuzzer", 0x0A, 4, 3, {}, [](WD_HANDLE h, void* const*) { return WD_SetBuzzer(h, 0, 0, 0); }},
      {"WD_GetSetNvRelayPulse",
       0x0B,
       3,
       2,
       {{"pulse", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetSetNvRelayPulse(h, 0, 0, i32(p, 0)); }},
      {"WD_GetSetNvUsbUserCode",
       0x0C,
       10,
       9,
       {{"newCode", kBuffer}, {"code", kBuffer}},
       [](WD_HANDLE h, void* const* p) { return WD_GetSetNvUsbUserCode(h, 0, bytes(p, 0), bytes(p, 1)); }},
      {"WD_EnableDisablePcReset",
       0x0D,
       4,
       3,
       {{"valueOut", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_EnableDisablePcReset(h, 0, 0, i32(p, 0)); }},
      {"WD_GetSetEtherAllowed",
       0x80,
       10,
       9,
       {{"newAllowed", kBuffer}, {"allowed", kBuffer}},
       [](WD_HANDLE h, void* const* p) { return WD_GetSetEtherAllowed(h, 0, bytes(p, 0), bytes(p, 1)); }},
      {"WD_GetIpAddresses",
       0x81,
       18,
       33,
       {{"address1", kBuffer}, {"address2", kBuffer}, {"address3", kBuffer}},
       [](WD_HANDLE h, void* const* p) { return WD_GetIpAddresses(h, 1, bytes(p, 0), bytes(p, 1), bytes(p, 2), 0); }},
      {"WD_SetIpAddresses",
       0x81,
       18,
       33,
       {{"address1", kBuffer}, {"address2", kBuffer}, {"address3", kBuffer}},
       [](WD_HANDLE h, void* const* p) { return WD_SetIpAddresses(h, 1, bytes(p, 0), bytes(p, 1), bytes(p, 2), 0); }},
      {"WD_GetSetNvUdpPortNum",
       0x82,
       4,
       3,
       {{"port", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetSetNvUdpPortNum(h, 0, 0, i32(p, 0)); }},
      {"WD_ResetRebootEthernet",
       0x83,
       4,
       1,
       {},
       [](WD_HANDLE h, void* const*) { return WD_ResetRebootEthernet(h, 0); }},
      {"WD_GetSetUsbSuspendMode",
       0x84,
       3,
       3,
       {{"modeReply0", kInt}, {"modeReply1", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetSetUsbSuspendMode(h, 0, 0, i32(p, 0), i32(p, 1)); }},
  };
}

}  // namespace

// The table is built on the first call, once even if threads race for it, and is const afterwards.
// References and pointers to its rows therefore stay valid until the program's static objects are
// destroyed.
const std::vector<BoardCommand>& board_commands() {
  static const std::vector<BoardCommand> commands = make_commands();
  return commands;
}

// The comparison is by content and exact, including case. A returned reference cannot say "not
// found", so a wrong name ends the program.
const BoardCommand& board_command(std::string_view name) {
  for (const BoardCommand& command : board_commands())
    if (command.name == name) return command;
  // A string_view need not end in a NUL, so the length is passed along with the pointer.
  std::fprintf(stderr, "no board command %.*s in the test table\n", static_cast<int>(name.size()), name.data());
  std::abort();
}

// Where two functions share a code, the second cannot be reached this way: 0x01 gives
// WD_GetDeviceInfo, not WD_GetMacAddress. Such pairs have equal frame lengths, so the lengths
// found hold for both.
const BoardCommand* find_board_command_by_code(uint8_t code) {
  for (const BoardCommand& command : board_commands())
    if (command.code == code) return &command;
  return nullptr;
}

std::ostream& operator<<(std::ostream& out, const BoardCommand& command) {
  return out << command.name;
}

// The fill goes into every byte, not every element: 0xFF makes each integer -1, and 0x01 makes it
// 0x01010101.
ArgumentBlock::ArgumentBlock(uint8_t fill) {
  std::memset(ints, fill, sizeof ints);
  std::memset(buffers, fill, sizeof buffers);
  std::memset(tail, fill, sizeof tail);
}

// Integers and buffers are counted separately, each kind from its first element. WD_GetDeviceInfo
// gets ints[0] to ints[4], so ints[5] and all buffers should keep their fill. The pointers lead
// into this block, which must outlive the call; a copy of the block needs pointers of its own. A
// command without pointer arguments gets an empty vector, and its lambda reads no slot.
std::vector<void*> ArgumentBlock::pointers_for(const BoardCommand& command) {
  std::vector<void*> pointers;
  int next_int = 0, next_buffer = 0;
  for (const PointerArgument& argument : command.pointers) {
    if (argument.is_byte_buffer)
      pointers.push_back(buffers[next_buffer++]);
    else
      pointers.push_back(&ints[next_int++]);
  }
  return pointers;
}

// Compares raw bytes, `tail` included, so a write beyond the last buffer into `tail` also makes
// two blocks differ.
bool ArgumentBlock::operator==(const ArgumentBlock& other) const {
  return std::memcmp(ints, other.ints, sizeof ints) == 0 && std::memcmp(buffers, other.buffers, sizeof buffers) == 0 &&
         std::memcmp(tail, other.tail, sizeof tail) == 0;
}

std::ostream& operator<<(std::ostream& out, const ArgumentBlock& block) {
  // The integers are shown as bytes in memory order, so on a little-endian machine the lowest byte
  // of each comes first.
  out << "ints [" << hex(reinterpret_cast<const uint8_t*>(block.ints), sizeof block.ints) << "] buffers [";
  return out << hex(&block.buffers[0][0], sizeof block.buffers) << "]";
}

}  // namespace tarvik::test
