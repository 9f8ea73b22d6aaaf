// Writes the seed corpus of the library fuzzer: for every board command an open, a valid reply
// and the call, then the texts and a close; the same with a reply that comes late, after the
// next call's purge; and an open with each driver call failing once.
// Usage: make_library_seeds DIRECTORY
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "command_models.h"
#include "fake_d2xx.h"
#include "library_steps.h"

namespace {

using Program = std::vector<uint8_t>;

void export_step(Program& p, uint32_t which) {
  p.push_back(static_cast<uint8_t>(tarvik::fuzz::kFirstExportStep + which));
}

void u32(Program& p, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) p.push_back(static_cast<uint8_t>(value >> shift));
}

Program open_clean() {
  Program p;
  export_step(p, tarvik::fuzz::kOpenExport);
  p.push_back(0);
  return p;
}

void close_and_texts(Program& p) {
  export_step(p, tarvik::fuzz::kErrorInfoExport);
  p.push_back(0);
  export_step(p, tarvik::fuzz::kCloseExport);
  p.push_back(0);  // the current handle
}

// A reply of the command, queued by `step` (QueueReply or LateReply). Its data: D0 = 1 passes the
// device info record check; the rest counts up from `base`.
void command_reply(Program& p, uint8_t step, std::size_t index, uint8_t base) {
  const tarvik::fuzz::CommandModel& model = tarvik::fuzz::command_models()[index];
  p.push_back(step);
  p.push_back(static_cast<uint8_t>(index));
  for (uint32_t k = 0; k + 1 < model.r; ++k) p.push_back(static_cast<uint8_t>(k == 0 ? 1 : base + k));
  p.push_back(0);  // not bent
}

void call_command(Program& p, std::size_t index) {
  const tarvik::fuzz::CommandModel& model = tarvik::fuzz::command_models()[index];
  export_step(p, tarvik::fuzz::kFirstBoardExport + static_cast<uint32_t>(index));
  p.push_back(0);  // the current handle
  for (std::size_t k = 0; k < model.int_count; ++k) u32(p, 0x00010203u * static_cast<uint32_t>(k + 1));
  p.push_back(0);  // no null pointer
  p.push_back(0);  // canary
  for (const tarvik::fuzz::Slot& slot : model.slots) {
    if (slot.kind == tarvik::fuzz::SlotKind::BytesIn) {
      for (std::size_t k = 0; k < slot.size; ++k) p.push_back(static_cast<uint8_t>(0x40 + k));
    }
  }
}

Program command_seed(std::size_t index) {
  Program p = open_clean();
  command_reply(p, tarvik::fuzz::QueueReply, index, 0x10);
  call_command(p, index);
  close_and_texts(p);
  return p;
}

// The board does not answer in time; its reply comes after the next call's purge, and that
// call's own reply after its request.
Program late_reply_seed(std::size_t index) {
  Program p = open_clean();
  call_command(p, index);
  command_reply(p, tarvik::fuzz::LateReply, index, 0x60);
  command_reply(p, tarvik::fuzz::QueueReply, index, 0x10);
  call_command(p, index);
  close_and_texts(p);
  return p;
}

Program failing_open_seed(uint32_t call, uint8_t status) {
  Program p;
  p.push_back(tarvik::fuzz::FailNext);
  p.push_back(static_cast<uint8_t>(call));
  p.push_back(status);
  Program open = open_clean();
  p.insert(p.end(), open.begin(), open.end());
  close_and_texts(p);
  return p;
}

bool write(const std::string& path, const Program& p) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  for (std::size_t k = 0; k < tarvik::fuzz::command_models().size(); ++k) {
    ok &= write(dir + "/seed-" + tarvik::fuzz::command_models()[k].name, command_seed(k));
    ok &= write(dir + "/seed-late-" + tarvik::fuzz::command_models()[k].name, late_reply_seed(k));
  }
  for (uint32_t call = 0; call < FAKE_D2XX_CALL_COUNT; ++call) {
    ok &= write(dir + "/seed-open-" + fake_d2xx_call_name(call) + "-fails", failing_open_seed(call, 4));
  }
  ok &= write(dir + "/seed-open-not-found", failing_open_seed(FAKE_D2XX_OPEN_EX, 2));
  return ok ? 0 : 1;
}
