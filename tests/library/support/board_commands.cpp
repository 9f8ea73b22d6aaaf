/*
 * Builds a table in which each board command is a name, a reply length, a list of pointer
 * arguments and a lambda that calls it, so a test can loop over commands without knowing their
 * signatures. A test takes an entry, has an ArgumentBlock supply storage through pointersFor(),
 * and passes the resulting array to the entry's lambda, which casts each slot back to its real
 * type. The pointer list and the lambda must therefore agree on order and kind. The table is built
 * once and shared read-only, while each test owns its ArgumentBlock, which must outlive the
 * pointers taken from it.
 */
#include "board_commands.h"

#include <cstring>

#include "frames.h"

namespace tarvik_test {

namespace {

// The cast is valid only for a slot listed as kInt, where pointersFor() stored the address of an
// int32_t. A null slot stays null, which lets tests pass null arguments through the same lambdas.
int32_t* i32(void* const* p, int k) {
  return static_cast<int32_t*>(p[k]);
}
// The counterpart for slots listed as kBuffer, which point to the first byte of a row in
// ArgumentBlock::buffers.
uint8_t* bytes(void* const* p, int k) {
  return static_cast<uint8_t*>(p[k]);
}

// Names for the isByteBuffer flag, so that the entries below do not read as bare true and false.
constexpr bool kInt = false;
constexpr bool kBuffer = true;

// To add a command, keep its pointer list in argument order, because tests look up the name of
// slot k there. The reply length counts the status byte: WD_GetTempTickle has 5, one status byte
// and four parameters, in a frame of 8 bytes. A length of 1 means a reply with the status alone.
std::vector<BoardCommand> makeCommands() {
  return {
      {"WD_GetDeviceInfo",
       61,
       {{"flagsA", kInt}, {"infoByte", kInt}, {"infoWord", kInt}, {"infoSignedWord", kInt}, {"flagsB", kInt}},
       [](WD_HANDLE h, void* const* p) {
         // Slot numbers follow the list above: flagsA is slot 0 and flagsB slot 4. Swapping two
         // integer slots would still compile, but null pointer messages would then be checked
         // against the wrong name.
         return WD_GetDeviceInfo(h, i32(p, 0), i32(p, 1), i32(p, 2), i32(p, 3), i32(p, 4));
       }},
      {"WD_GetMacAddress",
       61,
       {{"macAddress", kBuffer}},
       [](WD_HANDLE h, void* const* p) { return WD_GetMacAddress(h, bytes(p, 0)); }},
      {"WD_GetTempTickle",
       5,
       {{"temperature", kInt}, {"tickleFlag", kInt}, {"extraValue", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetTempTickle(h, i32(p, 0), i32(p, 1), i32(p, 2)); }},
      {"WD_SetPowerOnDlyTimes",
       6,
       {{"flagOut", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_SetPowerOnDlyTimes(h, 0x0102, 0x0304, 1, i32(p, 0)); }},
      {"WD_GetPowerOnDlyTimes",
       6,
       {{"delayTime1Out", kInt}, {"delayTime2Out", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetPowerOnDlyTimes(h, i32(p, 0), i32(p, 1)); }},
      {"WD_SetWdogTimes", 9, {}, [](WD_HANDLE h, void* const*) { return WD_SetWdogTimes(h, 0x0102, 0x0304, 5); }},
      {"WD_GetWdogTimes",
       9,
       {{"wdogTime1Out", kInt}, {"wdogTime2Out", kInt}, {"wdogTime3Out", kInt}, {"wdogTime4Out", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetWdogTimes(h, i32(p, 0), i32(p, 1), i32(p, 2), i32(p, 3)); }},
      {"WD_EnableDisable", 1, {}, [](WD_HANDLE h, void* const*) { return WD_EnableDisable(h, 1); }},
      {"WD_GetResetCount",
       2,
       {{"resetCountOut", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetResetCount(h, 0, i32(p, 0)); }},
      {"WD_EnableDisablePcReset",
       3,
       {{"valueOut", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_EnableDisablePcReset(h, 1, 0x1234, i32(p, 0)); }},
      {"WD_GetAnalogDigitalIn",
       3,
       {{"analogIn", kInt}, {"digitalIn", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetAnalogDigitalIn(h, i32(p, 0), i32(p, 1), 1); }},
      {"WD_GetSetAuxRelay",
       2,
       {{"relayReply", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetSetAuxRelay(h, 1, i32(p, 0)); }},
      {"WD_GetSetNvTempOffset",
       2,
       {{"offset", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetSetNvTempOffset(h, 1, 0x05, i32(p, 0)); }},
      {"WD_SetBuzzer", 3, {}, [](WD_HANDLE h, void* const*) { return WD_SetBuzzer(h, 1, 2, 3); }},
      {"WD_GetBuzzer",
       3,
       {{"buzzerReply0", kInt}, {"buzzerReply1", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetBuzzer(h, i32(p, 0), i32(p, 1)); }},
      {"WD_GetSetNvRelayPulse",
       2,
       {{"pulse", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetSetNvRelayPulse(h, 1, 10, i32(p, 0)); }},
      {"WD_GetSetNvUsbUserCode",
       9,
       {{"newCode", kBuffer}, {"code", kBuffer}},
       [](WD_HANDLE h, void* const* p) { return WD_GetSetNvUsbUserCode(h, 1, bytes(p, 0), bytes(p, 1)); }},
      {"WD_GetSetUsbSuspendMode",
       3,
       {{"modeReply0", kInt}, {"modeReply1", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetSetUsbSuspendMode(h, 1, 2, i32(p, 0), i32(p, 1)); }},
      {"WD_GetSetEtherAllowed",
       9,
       {{"newAllowed", kBuffer}, {"allowed", kBuffer}},
       [](WD_HANDLE h, void* const* p) { return WD_GetSetEtherAllowed(h, 1, bytes(p, 0), bytes(p, 1)); }},
      {"WD_SetIpAddresses",
       33,
       {{"address1", kBuffer}, {"address2", kBuffer}, {"address3", kBuffer}},
       [](WD_HANDLE h, void* const* p) { return WD_SetIpAddresses(h, 0, bytes(p, 0), bytes(p, 1), bytes(p, 2), 0); }},
      {"WD_GetIpAddresses",
       33,
       {{"address1", kBuffer}, {"address2", kBuffer}, {"address3", kBuffer}},
       [](WD_HANDLE h, void* const* p) { return WD_GetIpAddresses(h, 1, bytes(p, 0), bytes(p, 1), bytes(p, 2), 0); }},
      {"WD_GetSetNvUdpPortNum",
       3,
       {{"port", kInt}},
       [](WD_HANDLE h, void* const* p) { return WD_GetSetNvUdpPortNum(h, 1, 8000, i32(p, 0)); }},
      {"WD_ResetRebootEthernet", 1, {}, [](WD_HANDLE h, void* const*) { return WD_ResetRebootEthernet(h, 1); }},
  };
}

}  // namespace

// The table is built on the first call, so this can be used while globals in other files are still
// being initialised. The reference stays valid until the program exits.
const std::vector<BoardCommand>& boardCommands() {
  static const std::vector<BoardCommand> commands = makeCommands();
  return commands;
}

// Test parameters of this type are printed by GoogleTest through this operator, as the command's
// name.
std::ostream& operator<<(std::ostream& out, const BoardCommand& command) {
  return out << command.name;
}

// Fills bytes, not integers: 0xFF makes every int -1, and 0x01 would make each 0x01010101.
ArgumentBlock::ArgumentBlock(uint8_t fill) {
  std::memset(ints, fill, sizeof ints);
  std::memset(buffers, fill, sizeof buffers);
}

// Integers and buffers are counted separately, so each argument gets storage of its own and no two
// overlap. Nothing checks the counts against the arrays: WD_GetDeviceInfo uses five of the six
// ints and WD_SetIpAddresses all three buffers, so a command with more needs larger arrays. The
// pointers refer to this block, not to copies made of it.
std::vector<void*> ArgumentBlock::pointersFor(const BoardCommand& command) {
  std::vector<void*> pointers;
  int nextInt = 0, nextBuffer = 0;
  for (const PointerArgument& argument : command.pointers) {
    if (argument.isByteBuffer)
      pointers.push_back(buffers[nextBuffer++]);
    else
      pointers.push_back(&ints[nextInt++]);
  }
  return pointers;
}

// Compares the whole storage, including ints and buffers the command was not given, so a write
// through a wrong slot or past a buffer's length also counts as a change.
bool ArgumentBlock::operator==(const ArgumentBlock& other) const {
  return std::memcmp(ints, other.ints, sizeof ints) == 0 && std::memcmp(buffers, other.buffers, sizeof buffers) == 0;
}

std::ostream& operator<<(std::ostream& out, const ArgumentBlock& block) {
  // The ints appear as bytes in memory order, so on a little-endian machine the value 1 reads 01
  // 00 00 00.
  out << "ints [" << hex(reinterpret_cast<const uint8_t*>(block.ints), sizeof block.ints) << "] buffers [";
  // The rows lie back to back, so one dump of 24 bytes shows all three buffers, with row n
  // starting at byte 8 * n.
  return out << hex(&block.buffers[0][0], sizeof block.buffers) << "]";
}

}  // namespace tarvik_test
