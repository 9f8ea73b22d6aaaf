// Fuzzes the simulator's state file reader: any text as the file. It must never throw; a file
// it refuses gives the defaults; one it takes is written back and read again unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "model/state_file.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "state file oracle: %s\n", what);
  std::abort();
}

const std::string& scratch_file() {
  static const std::string path = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/tarvik-state-fuzz-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) fail("no scratch file");
    close(fd);
    return pattern;
  }();
  // Registered once the path is complete, so it runs before the path is destroyed at exit.
  static const bool cleaned = [] {
    std::atexit([] {
      std::remove(path.c_str());
      std::remove((path + ".new").c_str());
    });
    return true;
  }();
  (void)cleaned;
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string& path = scratch_file();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const tarvik::sim::LoadedSettings loaded = tarvik::sim::load_settings(path);
  if (!loaded.problem.empty()) {
    if (!(loaded.settings == tarvik::sim::NvSettings{})) fail("a refused file did not give the defaults");
    return 0;
  }
  if (!tarvik::sim::save_settings(path, loaded.settings).empty()) fail("settings that were read cannot be written");
  const tarvik::sim::LoadedSettings again = tarvik::sim::load_settings(path);
  if (!again.problem.empty()) fail("a file the simulator wrote is refused");
  if (!(again.settings == loaded.settings)) fail("settings changed on the way through the file");
  return 0;
}
