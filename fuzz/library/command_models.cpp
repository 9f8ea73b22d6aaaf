/*
 * Builds the table the fuzzer judges board calls by: one row a command, holding its frame lengths,
 * its pointer arguments and three functions that make the call, lay out its parameters and decode
 * its reply. For a call, resolve() gives the pointer slots their places in a canvas,
 * expected_request() turns the arguments into the frame due on the wire, and the row's decode
 * writes the outputs a good reply should leave. Integers and pointers are numbered separately, in
 * Ints and Pointers, and the functions of a row share that numbering. The table is built once and
 * is constant afterwards.
 */
#include "command_models.h"

#include <cstring>

namespace tarvik::fuzz {
namespace {

using Bytes = std::vector<uint8_t>;

uint8_t lo(uint32_t v) {
  return static_cast<uint8_t>(v & 0xFFu);
}
uint8_t hi(uint32_t v) {
  return static_cast<uint8_t>((v >> 8) & 0xFFu);
}
// Fuzzed integers are kept unsigned so that shifts and masks are plain; the library takes them
// signed, so 0xFFFFFFFF goes in as -1.
int32_t i(uint32_t v) {
  return static_cast<int32_t>(v);
}
// k counts slots, not integer outputs. A slot chosen null comes back as nullptr, and the decoders
// write through it unchecked, so a decode needs its output slots non-null.
int32_t* out(const Pointers& p, std::size_t k) {
  return static_cast<int32_t*>(p[k]);
}
uint8_t* bytes(const Pointers& p, std::size_t k) {
  return static_cast<uint8_t*>(p[k]);
}
// High byte first and never negative: 01 2C gives 300, FF FF gives 65535.
int32_t word(const uint8_t* d) {
  return d[0] * 256 + d[1];
}
bool bit(uint8_t value, int n) {
  return ((value >> n) & 1) != 0;
}

// No parameters of its own: expected_request() fills the N - 1 places with zeros, so a command
// with N = 6 still sends five zero bytes.
Bytes none(const Ints&, const Pointers&) {
  return {};
}
// For commands without outputs: the reply data is ignored and the canvas stays as it was.
WD_STATUS nothing(const Ints&, const uint8_t*, const Pointers&) {
  return WD_OK;
}
// The times keep their low 16 bits, high byte first, and the flags their low 8. Arguments 300,
// 70000 and 1 become 01 2C 11 70 01, as 70000 is 0x11170 and loses its top digit.
Bytes two_times_and_flags(const Ints& a, const Pointers&) {
  return {hi(a[0]), lo(a[0]), hi(a[1]), lo(a[1]), lo(a[2])};
}

Slot int_out(const char* name) {
  return {name, SlotKind::IntOut, 4};
}

// The record check comes before any write, so a refused record leaves all five outputs alone. The
// two flag words are ORed into what the outputs already hold, while the other three are
// overwritten: with d[1] = 0x90 and d[3] = 0, bits 7 and 4 give 0x05, and an output that held
// 0x100 ends as 0x105. Bit 7 of d[1] always yields one of 0x01 and 0x02, never both.
WD_STATUS decode_device_info(const Ints&, const uint8_t* d, const Pointers& p) {
  if (d[0] != 0x01) return WD_ERR_INFO_FORMAT;
  int32_t a = bit(d[1], 7) ? 0x01 : 0x02;
  if (bit(d[1], 4)) a |= 0x04;
  if (bit(d[1], 5)) a |= 0x08;
  if (bit(d[1], 6)) a |= 0x10;
  if (bit(d[3], 7)) a |= 0x20;
  if (bit(d[3], 6)) a |= 0x40;
  // The bits do not keep their order: bit 4 of d[2] becomes 0x04 and bit 5 becomes 0x08, while bit
  // 3 becomes 0x20. d[3] feeds both words, its top two bits the first and its bottom two this one.
  int32_t b = 0;
  if (bit(d[2], 7)) b |= 0x01;
  if (bit(d[2], 6)) b |= 0x02;
  if (bit(d[2], 4)) b |= 0x04;
  if (bit(d[2], 5)) b |= 0x08;
  if (bit(d[3], 0)) b |= 0x10;
  if (bit(d[2], 3)) b |= 0x20;
  if (bit(d[3], 1)) b |= 0x40;
  *out(p, 0) |= a;
  *out(p, 1) = d[7];
  *out(p, 2) = word(d + 9);
  *out(p, 3) = static_cast<int16_t>(static_cast<uint16_t>(word(d + 22)));
  *out(p, 4) |= b;
  return WD_OK;
}

// Reads the same record as decode_device_info, so the same check applies; D38 to D43 are copied in
// reply order.
WD_STATUS decode_mac(const Ints&, const uint8_t* d, const Pointers& p) {
  if (d[0] != 0x01) return WD_ERR_INFO_FORMAT;
  std::memcpy(bytes(p, 0), d + 38, 6);
  return WD_OK;
}

// Outputs that take reply bytes D0, D1, ... one each, zero-extended.
template <std::size_t Count>
WD_STATUS decode_bytes(const Ints&, const uint8_t* d, const Pointers& p) {
  // Count may exceed neither the row's slots nor its R - 1 data bytes.
  for (std::size_t k = 0; k < Count; ++k) *out(p, k) = d[k];
  return WD_OK;
}

// Outputs that take 16-bit words D0 D1, D2 D3, ...
template <std::size_t Count>
WD_STATUS decode_words(const Ints&, const uint8_t* d, const Pointers& p) {
  // Needs 2 * Count data bytes: four words use up all eight that R = 9 brings.
  for (std::size_t k = 0; k < Count; ++k) *out(p, k) = word(d + 2 * k);
  return WD_OK;
}

// One row a command, in one table: its length is the command set's.
std::vector<CommandModel> build_models() {  // NOLINT(readability-function-size)
  // Row order matters: the fuzzer picks a row by export number less kFirstBoardExport, so the rows
  // must stand in step with that numbering. The fields are positional: name, code, N, R, integer
  // count, slots, aliasable, invoke, parameters, decode.
  std::vector<CommandModel> m;
  m.push_back(
      {"WD_GetDeviceInfo",
       0x01,
       1,
       61,
       0,
       {int_out("flagsA"), int_out("infoByte"), int_out("infoWord"), int_out("infoSignedWord"), int_out("flagsB")},
       false,
       [](WD_HANDLE h, const Ints&, const Pointers& p) {
         return WD_GetDeviceInfo(h, out(p, 0), out(p, 1), out(p, 2), out(p, 3), out(p, 4));
       },
       none,
       decode_device_info});
  // Same code and lengths as WD_GetDeviceInfo, so both send the frame 01 01 01 69 and differ just
  // in what they take from the reply.
  m.push_back({"WD_GetMacAddress",
               0x01,
               1,
               61,
               0,
               {{"macAddress", SlotKind::BytesOut, 6}},
               false,
               [](WD_HANDLE h, const Ints&, const Pointers& p) { return WD_GetMacAddress(h, bytes(p, 0)); },
               none,
               decode_mac});
  // The temperature is a signed byte, so F6 reads as -10, and any non-zero D1 counts as 1.
  m.push_back(
      {"WD_GetTempTickle",
       0x02,
       1,
       5,
       0,
       {int_out("temperature"), int_out("tickleFlag"), int_out("extraValue")},
       false,
       [](WD_HANDLE h, const Ints&, const Pointers& p) { return WD_GetTempTickle(h, out(p, 0), out(p, 1), out(p, 2)); },
       none,
       [](const Ints&, const uint8_t* d, const Pointers& p) {
         *out(p, 0) = static_cast<int8_t>(d[0]);
         *out(p, 1) = d[1] != 0 ? 1 : 0;
         *out(p, 2) = word(d + 2);
         // The type is spelled out because a lambda's return type is deduced, and it must be
         // exactly WD_STATUS to convert to the decode pointer.
         return WD_STATUS{WD_OK};
       }});
  m.push_back({"WD_SetPowerOnDlyTimes",
               0x03,
               6,
               6,
               3,
               {int_out("flagOut")},
               false,
               [](WD_HANDLE h, const Ints& a, const Pointers& p) {
                 return WD_SetPowerOnDlyTimes(h, i(a[0]), i(a[1]), i(a[2]), out(p, 0));
               },
               two_times_and_flags,
               [](const Ints& a, const uint8_t* d, const Pointers& p) {
                 // Written when bit 0 is set both in the flags sent and in D4; otherwise the
                 // output keeps its old value rather than becoming 0. Flags 1 with D4 = 3 write 1,
                 // flags 2 write nothing.
                 if ((a[2] & 1) != 0 && (d[4] & 1) != 0) *out(p, 0) = 1;
                 return WD_STATUS{WD_OK};
               }});
  // Shares code 0x03 with the set call but sends all zeros. The two words take D0 to D3, and D4 is
  // left unread.
  m.push_back(
      {"WD_GetPowerOnDlyTimes",
       0x03,
       6,
       6,
       0,
       {int_out("delayTime1Out"), int_out("delayTime2Out")},
       false,
       [](WD_HANDLE h, const Ints&, const Pointers& p) { return WD_GetPowerOnDlyTimes(h, out(p, 0), out(p, 1)); },
       none,
       decode_words<2>});
  m.push_back(
      {"WD_SetWdogTimes",
       0x04,
       6,
       9,
       3,
       {},
       false,
       [](WD_HANDLE h, const Ints& a, const Pointers&) { return WD_SetWdogTimes(h, i(a[0]), i(a[1]), i(a[2])); },
       two_times_and_flags,
       nothing});
  m.push_back({"WD_GetWdogTimes",
               0x04,
               6,
               9,
               0,
               {int_out("wdogTime1Out"), int_out("wdogTime2Out"), int_out("wdogTime3Out"), int_out("wdogTime4Out")},
               false,
               [](WD_HANDLE h, const Ints&, const Pointers& p) {
                 return WD_GetWdogTimes(h, out(p, 0), out(p, 1), out(p, 2), out(p, 3));
               },
               none,
               decode_words<4>});
  m.push_back({"WD_EnableDisable",
               0x07,
               2,
               1,
               1,
               {},
               false,
               [](WD_HANDLE h, const Ints& a, const Pointers&) { return WD_EnableDisable(h, i(a[0])); },
               [](const Ints& a, const Pointers&) { return Bytes{lo(a[0])}; },
               nothing});
  m.push_back({"WD_GetResetCount",
               0x08,
               2,
               2,
               1,
               {int_out("resetCountOut")},
               false,
               [](WD_HANDLE h, const Ints& a, const Pointers& p) { return WD_GetResetCount(h, i(a[0]), out(p, 0)); },
               [](const Ints& a, const Pointers&) { return Bytes{lo(a[0])}; },
               decode_bytes<1>});
  m.push_back({"WD_EnableDisablePcReset",
               0x0D,
               4,
               3,
               2,
               {int_out("valueOut")},
               false,
               [](WD_HANDLE h, const Ints& a, const Pointers& p) {
                 return WD_EnableDisablePcReset(h, i(a[0]), i(a[1]), out(p, 0));
               },
               [](const Ints& a, const Pointers&) {
                 return Bytes{lo(a[0]), hi(a[1]), lo(a[1])};
               },
               decode_words<1>});
  m.push_back({"WD_GetAnalogDigitalIn",
               0x05,
               2,
               3,
               1,
               {int_out("analogIn"), int_out("digitalIn")},
               false,
               [](WD_HANDLE h, const Ints& a, const Pointers& p) {
                 // The integer comes last in this call, after both pointers, yet is still a[0].
                 return WD_GetAnalogDigitalIn(h, out(p, 0), out(p, 1), i(a[0]));
               },
               [](const Ints& a, const Pointers&) { return Bytes{lo(a[0])}; },
               decode_bytes<2>});
  m.push_back({"WD_GetSetAuxRelay",
               0x06,
               2,
               2,
               1,
               {int_out("relayReply")},
               false,
               [](WD_HANDLE h, const Ints& a, const Pointers& p) { return WD_GetSetAuxRelay(h, i(a[0]), out(p, 0)); },
               [](const Ints& a, const Pointers&) { return Bytes{lo(a[0])}; },
               decode_bytes<1>});
  m.push_back({"WD_GetSetNvTempOffset",
               0x09,
               3,
               2,
               2,
               {int_out("offset")},
               false,
               [](WD_HANDLE h, const Ints& a, const Pointers& p) {
                 return WD_GetSetNvTempOffset(h, i(a[0]), i(a[1]), out(p, 0));
               },
               [](const Ints& a, const Pointers&) {
                 // The parameters go out in the reverse of argument order, and the second argument
                 // keeps five bits: arguments 1 and 0x25 are sent as 05 01.
                 return Bytes{static_cast<uint8_t>(a[1] & 0x1Fu), lo(a[0])};
               },
               decode_bytes<1>});
  m.push_back({"WD_SetBuzzer",
               0x0A,
               4,
               3,
               3,
               {},
               false,
               [](WD_HANDLE h, const Ints& a, const Pointers&) { return WD_SetBuzzer(h, i(a[0]), i(a[1]), i(a[2])); },
               [](const Ints& a, const Pointers&) {
                 return Bytes{lo(a[0]), lo(a[1]), lo(a[2])};
               },
               nothing});
  m.push_back({"WD_GetBuzzer",
               0x0A,
               4,
               3,
               0,
               {int_out("buzzerReply0"), int_out("buzzerReply1")},
               false,
               [](WD_HANDLE h, const Ints&, const Pointers& p) { return WD_GetBuzzer(h, out(p, 0), out(p, 1)); },
               none,
               decode_bytes<2>});
  m.push_back({"WD_GetSetNvRelayPulse",
               0x0B,
               3,
               2,
               2,
               {int_out("pulse")},
               false,
               [](WD_HANDLE h, const Ints& a, const Pointers& p) {
                 return WD_GetSetNvRelayPulse(h, i(a[0]), i(a[1]), out(p, 0));
               },
               [](const Ints& a, const Pointers&) {
                 // Reversed as for the temperature offset, but with the whole low byte of each
                 // argument.
                 return Bytes{lo(a[1]), lo(a[0])};
               },
               decode_bytes<1>});
  m.push_back({"WD_GetSetNvUsbUserCode",
               0x0C,
               10,
               9,
               1,
               {{"newCode", SlotKind::BytesIn, 8}, {"code", SlotKind::BytesOut, 8}},
               true,
               [](WD_HANDLE h, const Ints& a, const Pointers& p) {
                 return WD_GetSetNvUsbUserCode(h, i(a[0]), bytes(p, 0), bytes(p, 1));
               },
               [](const Ints& a, const Pointers& p) {
                 Bytes params{lo(a[0])};
                 // Reads the input buffer whatever a[0] says, so slot 0 must not be null here.
                 params.insert(params.end(), bytes(p, 0), bytes(p, 0) + 8);
                 return params;
               },
               [](const Ints&, const uint8_t* d, const Pointers& p) {
                 // When the buffers are aliased this overwrites the input, so the expected request
                 // has to be worked out before the decode.
                 std::memcpy(bytes(p, 1), d, 8);
                 return WD_STATUS{WD_OK};
               }});
  m.push_back({"WD_GetSetUsbSuspendMode",
               0x84,
               3,
               3,
               2,
               {int_out("modeReply0"), int_out("modeReply1")},
               false,
               [](WD_HANDLE h, const Ints& a, const Pointers& p) {
                 return WD_GetSetUsbSuspendMode(h, i(a[0]), i(a[1]), out(p, 0), out(p, 1));
               },
               [](const Ints& a, const Pointers&) {
                 return Bytes{lo(a[0]), lo(a[1])};
               },
               decode_bytes<2>});
  m.push_back({"WD_GetSetEtherAllowed",
               0x80,
               10,
               9,
               1,
               {{"newAllowed", SlotKind::BytesIn, 8}, {"allowed", SlotKind::BytesOut, 8}},
               true,
               [](WD_HANDLE h, const Ints& a, const Pointers& p) {
                 return WD_GetSetEtherAllowed(h, i(a[0]), bytes(p, 0), bytes(p, 1));
               },
               [](const Ints& a, const Pointers& p) {
                 Bytes params{lo(a[0])};
                 // The eight bytes travel last first: a buffer of 1 to 8 is sent as 8 to 1.
                 for (int k = 7; k >= 0; --k) params.push_back(bytes(p, 0)[k]);
                 return params;
               },
               [](const Ints&, const uint8_t* d, const Pointers& p) {
                 // Undoes the same reversal, so D0 lands in the last byte of the buffer.
                 for (int k = 0; k < 8; ++k) bytes(p, 1)[7 - k] = d[k];
                 return WD_STATUS{WD_OK};
               }});
  m.push_back(
      {"WD_SetIpAddresses",
       0x81,
       18,
       33,
       2,
       {{"address1", SlotKind::BytesIn, 4}, {"address2", SlotKind::BytesIn, 4}, {"address3", SlotKind::BytesIn, 4}},
       false,
       [](WD_HANDLE h, const Ints& a, const Pointers& p) {
         // a[1] is passed to the call but has no place in the expected frame, so its value must
         // not change what is sent.
         return WD_SetIpAddresses(h, i(a[0]), bytes(p, 0), bytes(p, 1), bytes(p, 2), i(a[1]));
       },
       [](const Ints& a, const Pointers& p) {
         // One byte and three addresses make 13 of the 17 parameter bytes; padding supplies the
         // last four.
         Bytes params{lo(a[0])};
         for (std::size_t k = 0; k < 3; ++k) params.insert(params.end(), bytes(p, k), bytes(p, k) + 4);
         return params;
       },
       nothing});
  m.push_back(
      {"WD_GetIpAddresses",
       0x81,
       18,
       33,
       2,
       {{"address1", SlotKind::BytesOut, 4}, {"address2", SlotKind::BytesOut, 4}, {"address3", SlotKind::BytesOut, 4}},
       false,
       [](WD_HANDLE h, const Ints& a, const Pointers& p) {
         return WD_GetIpAddresses(h, i(a[0]), bytes(p, 0), bytes(p, 1), bytes(p, 2), i(a[1]));
       },
       [](const Ints& a, const Pointers&) { return Bytes{static_cast<uint8_t>(lo(a[0]) | 0x80u)}; },
       [](const Ints& a, const uint8_t* d, const Pointers& p) {
         // The 32 data bytes are two halves of 16, and bit 0 of a[0] picks the first when set.
         // With a[0] = 2 the second address comes from D20 to D23. The last four bytes of a half
         // are not used.
         const uint8_t* half = d + ((a[0] & 1u) != 0 ? 0 : 16);
         for (std::size_t k = 0; k < 3; ++k) std::memcpy(bytes(p, k), half + 4 * k, 4);
         return WD_STATUS{WD_OK};
       }});
  m.push_back({"WD_GetSetNvUdpPortNum",
               0x82,
               4,
               3,
               2,
               {int_out("port")},
               false,
               [](WD_HANDLE h, const Ints& a, const Pointers& p) {
                 return WD_GetSetNvUdpPortNum(h, i(a[0]), i(a[1]), out(p, 0));
               },
               [](const Ints& a, const Pointers&) {
                 // The second argument keeps 16 bits, high byte first: 5000 is sent as 13 88.
                 return Bytes{lo(a[0]), hi(a[1]), lo(a[1])};
               },
               decode_words<1>});
  m.push_back({"WD_ResetRebootEthernet",
               0x83,
               4,
               1,
               1,
               {},
               false,
               [](WD_HANDLE h, const Ints& a, const Pointers&) { return WD_ResetRebootEthernet(h, i(a[0])); },
               [](const Ints& a, const Pointers&) { return Bytes{lo(a[0])}; },
               nothing});
  return m;
}

}  // namespace

// Built on the first call and kept for the life of the process, so references to rows stay valid.
const std::vector<CommandModel>& command_models() {
  static const std::vector<CommandModel> models = build_models();
  return models;
}

// The sum wraps at 256. For 01 02 it is 1 + 0x34 + 0x37 = 0x6C, which ends the frame 01 01 02 6C.
uint8_t line_checksum(const uint8_t* bytes, std::size_t count) {
  uint8_t sum = 1;
  for (std::size_t k = 0; k < count; ++k) sum = static_cast<uint8_t>(sum + (bytes[k] ^ 0x35));
  return sum;
}

std::vector<uint8_t> expected_request(const CommandModel& model, const Ints& ints, const Pointers& p) {
  std::vector<uint8_t> frame{0x01, model.n, model.code};
  std::vector<uint8_t> params = model.parameters(ints, p);
  // Pads with zeros and would also cut a longer list. N must be at least 1, as the unsigned N - 1
  // would wrap for 0.
  params.resize(model.n - 1u, 0);
  frame.insert(frame.end(), params.begin(), params.end());
  // Taken after the padding, since the zeros count too, and from the length byte on, leaving out
  // the leading 01. The finished frame has N + 3 bytes.
  frame.push_back(line_checksum(frame.data() + 1, frame.size() - 1));
  return frame;
}

// Places depend on the row alone: the counters advance for null slots too, so a null never moves
// its neighbours. That lets the fuzzer fill the input buffers through a first resolve without
// nulls and find them in the same place under any other choice. nulls needs an entry for each slot
// of the row.
void resolve(Canvas& canvas, const CommandModel& model, const bool* nulls, bool alias, Pointers& out) {
  std::size_t values = 0;
  std::size_t buffers = 0;
  // Slots past the row's own stay null.
  for (std::size_t k = 0; k < kMaxSlots; ++k) out[k] = nullptr;
  for (std::size_t k = 0; k < model.slots.size(); ++k) {
    void* where = model.slots[k].kind == SlotKind::IntOut ? static_cast<void*>(&canvas.values[values++])
                                                          : static_cast<void*>(canvas.buffers[buffers++]);
    // Relies on the input being the first byte buffer of an aliasable row, which both such rows
    // observe; a new one must too.
    if (alias && model.aliasable && model.slots[k].kind == SlotKind::BytesOut) where = canvas.buffers[0];
    out[k] = nulls[k] ? nullptr : where;
  }
}

}  // namespace tarvik::fuzz
