// Fuzzes the library through all 27 exports against the fake driver.
//
// The input is a program of steps, one after the other. A step byte below 0x80 tells the fake
// driver how to misbehave: fail a call with a status (once or from now on), queue a reply
// (well formed for some command, bent, or raw bytes), deliver late bytes, or a late reply that
// comes just after the next purge, cut reads short,
// misreport a count, report another driver version, hide the board, hand out a chosen handle.
// A step byte of 0x80 and above calls an export, with its arguments read from the input. The
// oracle checks every call; see library_oracle.h.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "command_models.h"
#include "d2xx_api.h"
#include "fake_d2xx.h"
#include "input_reader.h"
#include "library_oracle.h"
#include "library_steps.h"

namespace tarvik::fuzz {
namespace {

constexpr int kMostSteps = 64;

uint32_t driver_status(InputReader& in) {
  const uint8_t pick = in.byte() % 24;
  if (pick <= 18) return pick;
  if (pick == 19) return 0x12345678u;
  if (pick == 20) return 0xFFFFFFFFu;
  if (pick == 21) return 0x80000000u;
  return in.u32();
}

// A reply frame of command `model`: data from the input, then perhaps bent.
std::vector<uint8_t> command_reply(const CommandModel& model, InputReader& in) {
  std::vector<uint8_t> frame(model.r + 3u);
  frame[0] = 0x01;
  frame[1] = model.r;
  frame[2] = 0x00;
  in.bytes(frame.data() + 3, model.r - 1u);
  frame.back() = line_checksum(frame.data() + 1, frame.size() - 2);
  switch (in.byte() % 5) {
    case 1:  // another status byte, checksum kept right
      frame[2] = in.byte();
      frame.back() = line_checksum(frame.data() + 1, frame.size() - 2);
      break;
    case 2:  // checksum off
      frame.back() = static_cast<uint8_t>(frame.back() + in.byte());
      break;
    case 3:  // cut short
      frame.resize(in.byte() % frame.size());
      break;
    case 4:  // trailing bytes
      for (uint8_t extra = in.byte() % 8; extra > 0; --extra) frame.push_back(in.byte());
      break;
    default:
      break;
  }
  return frame;
}

// Raw bytes (kind bit 7) or a reply of one of the commands.
std::vector<uint8_t> reply_bytes(InputReader& in) {
  const uint8_t kind = in.byte();
  if ((kind & 0x80) == 0) return command_reply(command_models()[kind % command_models().size()], in);
  std::vector<uint8_t> reply(in.byte() % 72);
  in.bytes(reply.data(), reply.size());
  return reply;
}

void driver_step(uint8_t step, InputReader& in, const LibraryOracle& oracle) {
  switch (step % DriverSteps) {
    case FailNext: {
      const uint32_t call = in.byte() % FAKE_D2XX_CALL_COUNT;
      fake_d2xx_fail_next(call, driver_status(in));
      break;
    }
    case FailAlways: {
      const uint32_t call = in.byte() % FAKE_D2XX_CALL_COUNT;
      fake_d2xx_set_status(call, driver_status(in));
      break;
    }
    case QueueReply: {
      const std::vector<uint8_t> reply = reply_bytes(in);
      fake_d2xx_queue_reply(reply.data(), static_cast<uint32_t>(reply.size()));
      break;
    }
    case LateReply: {
      const std::vector<uint8_t> reply = reply_bytes(in);
      fake_d2xx_queue_late_reply(reply.data(), static_cast<uint32_t>(reply.size()));
      break;
    }
    case LateBytes: {
      std::vector<uint8_t> late(in.byte() % 16);
      in.bytes(late.data(), late.size());
      fake_d2xx_inject_received(late.data(), static_cast<uint32_t>(late.size()));
      break;
    }
    case ReadChunk:
      fake_d2xx_set_read_chunk(in.byte() % 70);
      break;
    case MisreportCount: {
      const uint32_t call = (in.byte() & 1) ? FAKE_D2XX_READ : FAKE_D2XX_WRITE;
      const uint8_t small = in.byte();
      fake_d2xx_misreport_next_count(call, (small & 0x80) ? in.u32() : small);
      break;
    }
    case LibraryVersion: {
      const uint8_t pick = in.byte() % 4;
      const uint32_t versions[] = {0x00030111u, 0x00030112u, FAKE_D2XX_DEFAULT_LIBRARY_VERSION, 0};
      fake_d2xx_set_library_version(pick == 3 ? in.u32() : versions[pick]);
      break;
    }
    default: {  // the board and its handles
      const uint8_t pick = in.byte() % 5;
      if (pick == 0) fake_d2xx_set_description(nullptr);
      if (pick == 1) fake_d2xx_set_description("TarvikDevice");
      if (pick == 2) fake_d2xx_set_next_handle(reinterpret_cast<uintptr_t>(oracle.current_handle()));
      if (pick == 3) fake_d2xx_set_next_handle(reinterpret_cast<uintptr_t>(oracle.earlier_handle()));
      if (pick == 4) fake_d2xx_set_next_handle(in.u32());
      break;
    }
  }
}

void export_step(uint8_t step, InputReader& in, LibraryOracle& oracle) {
  const uint32_t which = (step - kFirstExportStep) % kExportCount;
  fake_d2xx_clear_log();
  if (which == kErrorInfoExport) {
    const uint8_t flags = in.byte();
    oracle.error_info(flags & 1, flags & 2, flags & 4);
    return;
  }
  if (which == kDllVersionExport) {
    oracle.dll_version(in.byte() & 1);
    return;
  }
  if (which == kOpenExport) {
    oracle.open((in.byte() & 0x81) == 0x81);
    return;
  }
  const uint8_t choice = in.byte();
  const WD_HANDLE handle = oracle.choose_handle(choice, choice % 4 == 3 ? in.u32() : 0);
  if (which == kCloseExport) {
    oracle.close(handle);
    return;
  }

  const CommandModel& model = command_models()[which - kFirstBoardExport];
  Ints ints = {};
  for (std::size_t k = 0; k < model.int_count; ++k) ints[k] = in.u32();
  const uint8_t flags = in.byte();
  bool nulls[kMaxSlots] = {};
  if (flags & 0x80) {
    for (std::size_t k = 0; k < model.slots.size(); ++k) nulls[k] = (flags >> k) & 1;
  }
  const bool alias = flags & 0x40;

  Canvas canvas;
  std::memset(&canvas, in.byte() ^ 0xA5, sizeof canvas);
  Pointers inputs;
  const bool no_nulls[kMaxSlots] = {};
  resolve(canvas, model, no_nulls, false, inputs);
  for (std::size_t k = 0; k < model.slots.size(); ++k) {
    if (model.slots[k].kind == SlotKind::BytesIn) in.bytes(static_cast<uint8_t*>(inputs[k]), model.slots[k].size);
  }
  oracle.board(model, handle, ints, nulls, alias, canvas);
}

}  // namespace
}  // namespace tarvik::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static tarvik::fuzz::LibraryOracle oracle;
  oracle.start();
  tarvik::fuzz::InputReader in(data, size);
  for (int steps = 0; steps < tarvik::fuzz::kMostSteps && !in.empty(); ++steps) {
    const uint8_t step = in.byte();
    if (step >= tarvik::fuzz::kFirstExportStep) {
      tarvik::fuzz::export_step(step, in, oracle);
    } else {
      tarvik::fuzz::driver_step(step, in, oracle);
    }
  }
  return 0;
}
