// Writes the seed corpus of the library fuzzer: for every board command an open, a valid reply
// and the call, then the texts and a close; and an open with each driver call failing once.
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

void exportStep(Program& p, uint32_t which) {
  p.push_back(static_cast<uint8_t>(fuzz::kFirstExportStep + which));
}

void u32(Program& p, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) p.push_back(static_cast<uint8_t>(value >> shift));
}

Program openClean() {
  Program p;
  exportStep(p, fuzz::kOpenExport);
  p.push_back(0);
  return p;
}

void closeAndTexts(Program& p) {
  exportStep(p, fuzz::kErrorInfoExport);
  p.push_back(0);
  exportStep(p, fuzz::kCloseExport);
  p.push_back(0);  // the current handle
}

Program commandSeed(std::size_t index) {
  const fuzz::CommandModel& model = fuzz::commandModels()[index];
  Program p = openClean();
  p.push_back(fuzz::kQueueReply);
  p.push_back(static_cast<uint8_t>(index));
  // Reply data: D0 = 1 passes the device info record check; the rest counts up.
  for (uint32_t k = 0; k + 1 < model.r; ++k) p.push_back(static_cast<uint8_t>(k == 0 ? 1 : 0x10 + k));
  p.push_back(0);  // not bent
  exportStep(p, fuzz::kFirstBoardExport + static_cast<uint32_t>(index));
  p.push_back(0);  // the current handle
  for (std::size_t k = 0; k < model.intCount; ++k) u32(p, 0x00010203u * static_cast<uint32_t>(k + 1));
  p.push_back(0);  // no null pointer
  p.push_back(0);  // canary
  for (const fuzz::Slot& slot : model.slots) {
    if (slot.kind == fuzz::SlotKind::BytesIn) {
      for (std::size_t k = 0; k < slot.size; ++k) p.push_back(static_cast<uint8_t>(0x40 + k));
    }
  }
  closeAndTexts(p);
  return p;
}

Program failingOpenSeed(uint32_t call, uint8_t status) {
  Program p;
  p.push_back(fuzz::kFailNext);
  p.push_back(static_cast<uint8_t>(call));
  p.push_back(status);
  Program open = openClean();
  p.insert(p.end(), open.begin(), open.end());
  closeAndTexts(p);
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
  for (std::size_t k = 0; k < fuzz::commandModels().size(); ++k) {
    ok &= write(dir + "/seed-" + fuzz::commandModels()[k].name, commandSeed(k));
  }
  for (uint32_t call = 0; call < FAKE_D2XX_CALL_COUNT; ++call) {
    ok &= write(dir + "/seed-open-" + fake_d2xx_call_name(call) + "-fails", failingOpenSeed(call, 4));
  }
  ok &= write(dir + "/seed-open-not-found", failingOpenSeed(FAKE_D2XX_OPEN_EX, 2));
  return ok ? 0 : 1;
}
